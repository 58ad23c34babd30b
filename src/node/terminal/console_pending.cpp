/*
** console_pending.cpp -- a headless local console until the cell model and
** its terminal backend land: plain writes go to standard output, there is
** no keyboard.
*/
#include <cstdio>

#include "terminal/console.h"

void VideoInit() {}
void LocalWrite(const std::string &text) { LocalPlainWrite(text); }
void LocalChar(char ch) { LocalPlainWrite(std::string(1, ch)); }
void LocalPlainWrite(const std::string &text) {
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}
void LocalGotoXY(int, int) {}
void LocalClearScreen() {}
void LocalClearWindow() {}
void LocalCursorShape(int) {}
void SetLocalForeground(int) {}
void SetLocalBackground(int) {}
void SetLocalBlink(int) {}
void SaveScreen(int) {}
void RestoreScreen(int) {}
void DrawStatusLines() {}
bool LocalKeyWaiting() { return false; }
int ReadLocalRawKey() { return 0; }
void VideoShutdown() {}

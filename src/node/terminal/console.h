/*
** console.h -- the sysop's local screen: the 80x25 cell model with its
** 23-line window and two status rows, the ANSI subset that mirrors the
** caller's output, the status lines, screen save slots, and the local
** keyboard.
**
** The cells are drawn on a backend chosen at start-up (the sysop's
** terminal, headless, or the test fake); this header is what the rest of
** the node may use.
*/
#ifndef TARN_NODE_TERMINAL_CONSOLE_H
#define TARN_NODE_TERMINAL_CONSOLE_H

#include <string>

/* Check that the local display can show 80x25 and prepare it.  An
** unsupported display prints "Video Mode Not Supported!  Use 80x25 Color or
** B&W" and ends the run with exit code 3. */
void VideoInit();

/* Write text (code page 437, with ANSI sequences) through the interpreter. */
void LocalWrite(const std::string &text);
void LocalChar(char ch);

/* Plain output as DOS would write it before or outside the screen layout
** (fatal messages, the countdown, the idle beep): written at the cursor
** without the ANSI interpreter's colours. */
void LocalPlainWrite(const std::string &text);

void LocalGotoXY(int row, int column);
void LocalClearScreen();
void LocalClearWindow();
void LocalCursorShape(int on);

void SetLocalForeground(int colour);
void SetLocalBackground(int colour);
void SetLocalBlink(int on);

void SaveScreen(int slot);
void RestoreScreen(int slot);

void DrawStatusLines();

/* The raw local keyboard: true when a key waits; ReadLocalRawKey returns
** one byte (an extended key arrives as 0 followed by its scan code). */
bool LocalKeyWaiting();
int ReadLocalRawKey();

/* Put the local display back as the sysop's terminal had it (end of run). */
void VideoShutdown();

#endif

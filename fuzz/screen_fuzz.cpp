/*
** screen_fuzz.cpp -- the ANSI interpreter of the local screen: any bytes,
** written in two pieces (a sequence may be cut between texts), keep the
** cursor on the screen (or the one place past its edge that a write
** leaves before the next wraps or scrolls) and the colours in range.
*/
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  ScreenModel m;
  ScreenReset(&m);
  size_t cut = n == 0 ? 0 : data[0] % (n + 1);
  std::string text(reinterpret_cast<const char *>(data), n);
  ScreenWrite(&m, text.substr(0, cut));
  ScreenWrite(&m, text.substr(cut));
  const ConsoleScreen &s = m.screen;
  if (s.cursorRow < 1 || s.cursorRow > SCREEN_ROWS + 1 || s.cursorColumn < 1 || s.cursorColumn > SCREEN_COLUMNS + 1)
    abort();
  if (m.foreground < 0 || m.foreground > 15 || m.background < 0 || m.background > 7) abort();
  ScreenDump(&m);
  return 0;
}

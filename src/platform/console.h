/*
** console.h -- the local display and keyboard: what the node's 80x25 cell
** screen is drawn on and where the sysop's keys come from, over
** interchangeable backends.
**
**   - the sysop's terminal (ncursesw): cells drawn in their colours, code
**     page 437 glyphs shown as Unicode, terminal keys decoded to the PC's
**     codes (console_keys.h);
**   - headless: no terminal at all; nothing is drawn, no key ever comes;
**   - the monitor: a Unix socket the sysop's watchers attach to (tarnmon);
**   - the fake: remembers what it was shown and plays scripted keys (tests).
**
** The node keeps the screen itself (node/terminal/screen.h); a backend only
** shows the cells it is handed.
**
** Invariants:
**   1. Present may be called at any time after Open and shows exactly the
**      cells and cursor given (the last of those given, once due); a backend keeps no screen state the node
**      relies on.  The screen handed over stays valid and holds what is
**      to be shown until the next Present or Close (the node's screen is
**      one object for the whole run): the terminal and the monitor show
**      it at the pace of platform/pace.h, and at the latest when asked
**      for their WaitDescriptors (before every wait), by Flush, or on
**      Close.
**   2. ReadKey yields the PC's key bytes: an ordinary key as its code page
**      437 byte, an extended key as 0 followed by its scan code (the two
**      bytes are always available together).  -1 when no key waits.
**   3. WaitDescriptors names the descriptors that become readable when a
**      key arrives, for the waits between polling passes (platform/wait.h).
*/
#ifndef TARN_PLATFORM_CONSOLE_H
#define TARN_PLATFORM_CONSOLE_H

#include <cstdint>
#include <string>
#include <vector>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;

/* One character cell in the PC text-mode layout: a code page 437 byte and
** an attribute (bit 7 blink, bits 4-6 background, bits 0-3 foreground). */
struct ConsoleCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

/* Cursor shapes: hidden, the normal underline, the taller insert form. */
enum CursorShape { CURSOR_HIDDEN = 0, CURSOR_NORMAL = 1, CURSOR_INSERT = 2 };

/* What a backend shows: the cells and the cursor (1-based). */
struct ConsoleScreen {
  ConsoleCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  int cursorRow = 1;
  int cursorColumn = 1;
  int cursorShape = CURSOR_NORMAL;
};

struct ConsoleBackend {
  const char *name;
  /* Take over the display; 0, or -1 with the reason in *error when it
  ** cannot show 80x25. */
  int (*Open)(std::string *error);
  void (*Close)(); /* give the display back */
  void (*Present)(const ConsoleScreen *screen);
  int (*KeyWaiting)();          /* 1 when ReadKey has a byte */
  int (*ReadKey)();             /* next key byte, or -1 */
  void (*Beep)(int hz, int ms); /* the speaker, or what stands in */
  int (*WaitDescriptors)(int *fds, int max);
  void (*Flush)(); /* show now what the last Present handed over */
};

const ConsoleBackend *TerminalConsoleBackend();
const ConsoleBackend *HeadlessConsoleBackend();
const ConsoleBackend *FakeConsoleBackend();
/* The screen served to the sysop's watchers on the Unix socket that
** TARN_MONITOR names (console_monitor.cpp). */
const ConsoleBackend *MonitorConsoleBackend();

/* The backend a LocalConsole setting asks for: "terminal", "none", "monitor", or
** "auto" (the terminal when standard input and output are a terminal and
** the caller is not on them). */
const ConsoleBackend *ChooseConsoleBackend(const std::string &setting, bool callerOnStdio);

/* ----------------------------------------------------------- the fake */

void FakeConsoleReset();                        /* no keys, nothing shown */
void FakeConsoleFeedKeys(const std::string &k); /* key bytes, as ReadKey gives them */
/* Key bytes that become readable once the monotonic clock reaches atMs. */
void FakeConsoleFeedKeysAt(int64_t atMs, const std::string &k);
void FakeConsoleSetOpenError(const std::string &error); /* Open fails (empty: works) */
int FakeConsoleIsOpen();
int FakeConsolePresents();                          /* Present calls so far */
const ConsoleScreen &FakeConsoleShown();            /* the last screen presented */
const std::vector<int64_t> &FakeConsoleBeepTimes(); /* monotonic ms of each beep */
int FakeConsolePendingKeys();
/* Whether a row ever showed exactly this text (ASCII as itself, other
** bytes as '?', trailing blanks cut) in any screen presented. */
bool FakeConsoleEverShowed(const std::string &rowText);

#endif

/*
** console_fake.cpp -- the headless display, the test fake, and the choice
** of backend.  See console.h.
*/
#include <unistd.h>

#include <deque>
#include <set>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text.h"

/* ------------------------------------------------------------ headless */

static int HeadlessOpen(std::string *) { return 0; }
static void HeadlessClose() {}
static void HeadlessPresent(const ConsoleScreen *) {}
static int HeadlessKeyWaiting() { return 0; }
static int HeadlessReadKey() { return -1; }
static void HeadlessBeep(int, int) {}
static int HeadlessWaitDescriptors(int *, int) { return 0; }
static void HeadlessFlush() {}

// The entries are matched to ConsoleBackend by position. KeyWaiting and ReadKey have the same
// type, as do Close and Flush, so swapping either pair would still compile.
static const ConsoleBackend headlessBackend = {
    "none",          HeadlessOpen, HeadlessClose,           HeadlessPresent, HeadlessKeyWaiting,
    HeadlessReadKey, HeadlessBeep, HeadlessWaitDescriptors, HeadlessFlush,
};

const ConsoleBackend *HeadlessConsoleBackend() { return &headlessBackend; }

/* ------------------------------------------------------------ the fake */

struct TimedKey {
  int64_t atMs;
  // Unsigned, so that code page 437 bytes from 80h up are read as 128-255 and cannot be taken for
  // the -1 of "no key".
  unsigned char key;
};

struct FakeConsoleState {
  std::deque<TimedKey> keys;
  std::string openError;
  int open = 0;
  int presents = 0;
  ConsoleScreen shown;
  std::vector<int64_t> beeps;
  std::set<std::string> rowsSeen;
};
static FakeConsoleState fake;

// Replaces the whole state, so a set open error, the beeps and the rows seen go too.
void FakeConsoleReset() { fake = FakeConsoleState(); }

void FakeConsoleFeedKeys(const std::string &k) { FakeConsoleFeedKeysAt(0, k); }

// Keys stay in the order they were fed, not sorted by time: a key for 0 fed after one for 500
// comes out only once 500 is reached.
void FakeConsoleFeedKeysAt(int64_t atMs, const std::string &k) {
  for (unsigned char c : k) fake.keys.push_back({atMs, c});
}

void FakeConsoleSetOpenError(const std::string &error) { fake.openError = error; }
int FakeConsoleIsOpen() { return fake.open; }
int FakeConsolePresents() { return fake.presents; }
const ConsoleScreen &FakeConsoleShown() { return fake.shown; }
const std::vector<int64_t> &FakeConsoleBeepTimes() { return fake.beeps; }
int FakeConsolePendingKeys() { return static_cast<int>(fake.keys.size()); }

static int FakeOpen(std::string *error) {
  // A refused open leaves the open flag as it was.
  if (!fake.openError.empty()) {
    *error = fake.openError;
    return -1;
  }
  fake.open = 1;
  return 0;
}

static void FakeClose() { fake.open = 0; }

static void FakePresent(const ConsoleScreen *s) {
  // Copied, because the caller goes on changing its one screen object.
  fake.shown = *s;
  fake.presents++;
  for (int r = 0; r < SCREEN_ROWS; r++) {
    std::string text;
    for (int c = 0; c < SCREEN_COLUMNS; c++) {
      uint8_t ch = s->cells[r][c].ch;
      // A cell holding 0 becomes '?' as well, so it does not count as a blank at the row's end.
      text.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
    }
    text = WithoutTrailingBlanks(text);
    // Blank rows are not kept, so asking FakeConsoleEverShowed for an empty text gives false.
    if (!text.empty()) fake.rowsSeen.insert(text);
  }
}

// The whole row must match, leading blanks included: "OK" does not find a row showing "  OK".
bool FakeConsoleEverShowed(const std::string &rowText) { return fake.rowsSeen.count(rowText) != 0; }

static int FakeKeyWaiting() { return !fake.keys.empty() && fake.keys.front().atMs <= MonotonicMs() ? 1 : 0; }

// With 0 fed for 100 ms and 3Bh for 500, taking the 0 at 100 makes the 3Bh due at once.
static int FakeReadKey() {
  if (!FakeKeyWaiting()) return -1;
  int k = fake.keys.front().key;
  fake.keys.pop_front();
  /* The two bytes of an extended key are read together. */
  if (k == 0 && !fake.keys.empty()) fake.keys.front().atMs = 0;
  return k;
}

static void FakeBeep(int, int) { fake.beeps.push_back(MonotonicMs()); }

static int FakeWaitDescriptors(int *, int) { return 0; }

/* The fake shows each Present as it comes: nothing waits to be shown. */
static const ConsoleBackend fakeBackend = {
    "fake", FakeOpen, FakeClose, FakePresent, FakeKeyWaiting, FakeReadKey, FakeBeep, FakeWaitDescriptors, HeadlessFlush,
};

const ConsoleBackend *FakeConsoleBackend() { return &fakeBackend; }

/* ---------------------------------------------------------- the choice */

const ConsoleBackend *ChooseConsoleBackend(const std::string &setting, bool callerOnStdio) {
  if (setting == "terminal") return TerminalConsoleBackend();
  if (setting == "none") return HeadlessConsoleBackend();
  if (setting == "monitor") return MonitorConsoleBackend();
  // Any setting not matched above lands here, not just "auto". Redirecting either input or output
  // is enough to choose headless.
  bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !callerOnStdio;
  return terminal ? TerminalConsoleBackend() : HeadlessConsoleBackend();
}

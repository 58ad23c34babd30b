/*
** output.cpp -- Print and the small output operations.  See output.h.
**
** Invariants:
**   1. Nothing reaches the serial line in a local log-on.
**   2. A text without '$' is shown as it is, without a copy; the passes
**      work on a copy and never on the caller's text.
**   3. The carrier check after sending stands down once the call is
**      ending, so that the farewell cannot end the call a second time.
**   4. The status lines are redrawn from here at most every 5 seconds.
*/
#include "terminal/output.h"

#include "call/fatal.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/callwatch.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

static const int STATUS_REFRESH_SECONDS = 5;

/* Seconds of the program's millisecond clock. */
static int64_t ClockSecond() { return MonotonicMs() / 1000; }

void RingBell() {
  if (!Connection.LocalLogon) SendRemoteChar('\a');
  if (Node.BeepsOn) LocalPlainWrite("\a");
}

void SendBoth(const std::string &text) {
  if (!Connection.LocalLogon) SendRemote(text);
  LocalWrite(text);
}

static const int NARROWEST_WINDOW = 40, WIDEST_WINDOW = 255;

int CallerScreenWidth() {
  if (Connection.LocalLogon) return SCREEN_COLUMNS;
  int columns = CurrentCallerInfo().columns;
  return columns >= NARROWEST_WINDOW && columns <= WIDEST_WINDOW ? columns : SCREEN_COLUMNS;
}

/* ------------------------------------------------------- ANSI music */

static const char MUSIC_START[] = "\x1b[M";
static const char MUSIC_END = 14; /* SO */

/* The console's half of a text: in a local log-on with beeps on, ANSI
** music in it is played instead of written. */
static void WriteToConsole(const std::string &text) {
  if (!Connection.LocalLogon || !Node.BeepsOn) {
    LocalWrite(text);
    return;
  }
  size_t from = 0;
  for (;;) {
    size_t start = text.find(MUSIC_START, from);
    if (start == std::string::npos) break;
    size_t end = text.find(MUSIC_END, start + 3);
    if (end == std::string::npos) break;
    LocalWrite(text.substr(from, start - from));
    std::string music = text.substr(start + 3, end - start - 3);
    if (!music.empty() && (music[0] == 'F' || music[0] == 'B')) music.erase(0, 1);
    CallWatch.TunePlayer(music);
    from = end + 1;
  }
  LocalWrite(from == 0 ? text : text.substr(from));
}

/* ------------------------------------------------------------- Print */

/* Print and the forms that substitute nothing.  Whether the text is substituted is decided before
** the time and notice checks run: they may print themselves (the time-bank
** question), and must not take a RawNextPrint meant for this text. */
static void PrintText(int newlines, const std::string &given, bool substitute) {
  /* Texts are NUL-terminated: nothing after a NUL is part of them. */
  size_t nul = given.find('\0');
  const std::string cut = nul == std::string::npos ? std::string() : given.substr(0, nul);
  const std::string &text = nul == std::string::npos ? given : cut;

  RunTimeCheck();
  WatchNodeNotices();

  std::string work;
  const std::string *shown = &text;
  if (substitute && text.find('$') != std::string::npos) {
    work = text;
    CallWatch.RunSubstitutionPasses(&work);
    shown = &work;
  }

  if (!Connection.LocalLogon) {
    SendRemote(*shown);
    if (!Connection.EndingCall && CarrierLost()) {
      WatchedCloseOutAndEnd(END_CARRIER_LOST);
    }
  }
  WriteToConsole(*shown);
  if (newlines > 0) PrintNewlines(newlines);

  int key = PollLocalKey();
  if (key) AppendTypeAhead(key);

  if (ClockSecond() - Term.LastStatusRefresh >= STATUS_REFRESH_SECONDS) {
    DrawStatusLines();
    Term.LastStatusRefresh = ClockSecond();
  }
}

/* --------------------------------------------------- the small ones */

void Print(int newlines, const std::string &text) {
  bool raw = Term.RawNextPrint != 0;
  Term.RawNextPrint = 0;
  PrintText(newlines, text, !raw);
}

void PrintPassingControls(int newlines, const std::string &text) { PrintText(newlines, text, false); }

void PrintBlankingControls(int newlines, const std::string &text) {
  PrintText(newlines, ControlsAsBlanks(text), false);
}

void PrintNewlines(int n) {
  if (n < 1) return;
  std::string ends;
  for (int i = 0; i < n; i++) ends += "\r\n";
  SendBoth(ends);
}

const char *ColorSequence(TextColor colour) {
  switch (colour) {
    case COLOR_RED: return "\x1b[31;1m";
    case COLOR_GREEN: return "\x1b[32;1m";
    case COLOR_YELLOW: return "\x1b[33;1m";
    case COLOR_BLUE: return "\x1b[34;1m";
    case COLOR_MAGENTA: return "\x1b[35;1m";
    case COLOR_CYAN: return "\x1b[36;1m";
    case COLOR_WHITE: return "\x1b[37;1m";
    default: return "\x1b[0m";
  }
}

/* The colour last set, so that a prompt can be shown again in its own. */
static TextColor lastColour = COLOR_NORMAL;

TextColor CurrentColor() { return lastColour; }

void SetColor(TextColor colour) {
  lastColour = colour;
  if (Caller.TerminalType != TerminalKind::AnsiColour) return;
  SendBoth(ColorSequence(colour));
}

void ClearScreen() {
  if (!Connection.LocalLogon) SendRemote("\x0c");
  LocalWrite("\x1b[2J");
}

bool AnsiCaller() { return Caller.TerminalType != TerminalKind::NonAnsi; }

void ClearLine(int width) {
  if (AnsiCaller()) {
    SendBoth("\r\x1b[0K");
    return;
  }
  SendBoth("\r" + std::string(width > 0 ? static_cast<size_t>(width) : 0, ' ') + "\r");
}

void EraseChars(int n) {
  if (n < 1) return;
  std::string s;
  for (int i = 0; i < n; i++) s += "\b \b";
  SendBoth(s);
}

void MakeFill(std::string *dest, int n, char ch) {
  if (n < 0) FatalError("Attempted to Build a Negative String!");
  dest->assign(static_cast<size_t>(n), ch);
}

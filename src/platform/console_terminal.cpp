/*
** console_terminal.cpp -- the sysop's terminal as the local display and
** keyboard, through ncursesw.
**
** Cells are drawn with their PC colours (sixteen foregrounds on eight
** backgrounds where the terminal has them, bold for the bright half where
** it has eight) and their code page 437 glyphs as Unicode.  Keys are read
** from standard input by this file, not by curses, and decoded to the PC's
** codes by console_keys.
**
** Invariants:
**   1. Only cells that changed since the screen was last drawn are drawn
**      again, at the pace of platform/pace.h: a Present is drawn at once
**      when PACE_LOOK_MS have passed since the last draw, else it waits
**      for the next that is due, for the next wait (WaitDescriptors), a
**      Flush, a beep or Close.  A long text thus costs a redraw of the
**      terminal every few milliseconds, not one per piece written.  The
**      terminal is asked whether a key waits at that pace too (and at
**      once after a wait).
**   2. A lone ESC from the terminal waits at most KEY_SEQUENCE_WAIT_MS for the rest
**      of a sequence; that short wait is the only one this backend makes.
**   3. When standard input closes, the keyboard goes quiet for good: it is
**      no longer offered to poll(2), so a vanished terminal cannot make the
**      node's waits spin.
**   4. Keys are taken from the terminal one key at a time, when the node
**      asks for a key: what the sysop typed ahead stays in the terminal's
**      own input queue, as it stayed in the PC's keyboard buffer, for
**      whatever reads the terminal next (the node, the sysop's shell, a
**      door, the node's next run).  While a key taken waits to be read,
**      the terminal is not offered to poll(2): the keys behind it are no
**      news.
*/
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/console.h"
#include "platform/console_cp437.h"
#include "platform/console_keys.h"
#include "platform/pace.h"

static struct {
  SCREEN *screen = nullptr;
  int colourMode = 0;  /* 16: sixteen foregrounds; 8: eight and bold; 0: none */
  ConsoleScreen shown; /* what the terminal shows now */
  bool shownValid = false;
  int shownShape = -1;
  const ConsoleScreen *latest = nullptr; /* the last screen presented */
  bool unsent = false;                   /* latest is not drawn yet, maybe */
  Pace pace, keyPace;
  KeyDecoder decoder;
  std::string keys; /* decoded key bytes not yet read */
  bool inputClosed = false;
} term;

/* PC colour number (0-7) to curses colour. */
static const short CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

/* ------------------------------------------------------------ colours */

static void SetUpColours() {
  term.colourMode = 0;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    for (int bg = 0; bg < 8; bg++)
      for (int fg = 0; fg < 16; fg++)
        init_pair(static_cast<short>(1 + bg * 16 + fg), static_cast<short>(CURSES_COLOUR[fg & 7] + (fg >= 8 ? 8 : 0)),
                  CURSES_COLOUR[bg]);
    term.colourMode = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 2) {
    for (int bg = 0; bg < 8; bg++)
      for (int fg = 0; fg < 8; fg++) {
        int pair = 1 + bg * 8 + fg;
        if (pair < COLOR_PAIRS) init_pair(static_cast<short>(pair), CURSES_COLOUR[fg], CURSES_COLOUR[bg]);
      }
    term.colourMode = 8;
  }
}

/* The curses attributes and colour pair of a PC attribute byte. */
static void CursesAttributes(uint8_t attr, attr_t *attrs, short *pair) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  *attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  *pair = 0;
  if (term.colourMode == 16) {
    *pair = static_cast<short>(1 + bg * 16 + fg);
  } else if (term.colourMode == 8) {
    int p = 1 + bg * 8 + (fg & 7);
    *pair = static_cast<short>(p < COLOR_PAIRS ? p : 0);
    if (fg >= 8) *attrs |= A_BOLD;
  } else {
    if (fg >= 8) *attrs |= A_BOLD;
    if (bg != 0) *attrs |= A_REVERSE;
  }
}

/* --------------------------------------------------------------- keys */

/* The terminal's own key strings, where its description has them. */
static void LearnTerminalKeys() {
  static const struct {
    const char *capability;
    int scan;
  } caps[] = {
      {"kf1", SCAN_F1},   {"kf2", SCAN_F2},     {"kf3", SCAN_F3},      {"kf4", SCAN_F4},     {"kf5", SCAN_F5},
      {"kf6", SCAN_F6},   {"kf7", SCAN_F7},     {"kf8", SCAN_F8},      {"kf9", SCAN_F9},     {"kf10", SCAN_F10},
      {"kcuu1", SCAN_UP}, {"kcud1", SCAN_DOWN}, {"kcuf1", SCAN_RIGHT}, {"kcub1", SCAN_LEFT}, {"khome", SCAN_HOME},
      {"kend", SCAN_END}, {"kpp", SCAN_PGUP},   {"knp", SCAN_PGDN},    {"kich1", SCAN_INS},  {"kdch1", SCAN_DEL},
  };
  for (const auto &c : caps) {
    char *s = tigetstr(const_cast<char *>(c.capability));
    if (s && s != reinterpret_cast<char *>(-1)) KeyDecoderAddSequence(&term.decoder, s, c.scan);
  }
}

static bool InputReadable(int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

/* Take the next key from the terminal, byte by byte, and no more: the
** bytes behind it stay unread (invariant 4).  The rest of a key sequence
** comes at once; a lone ESC does not. */
static void PumpKeys() {
  while (!term.inputClosed && term.keys.empty()) {
    bool holding = KeyDecoderHolding(&term.decoder);
    if (!InputReadable(holding ? KEY_SEQUENCE_WAIT_MS : 0)) {
      if (holding) KeyDecoderFlush(&term.decoder, &term.keys);
      return;
    }
    unsigned char b;
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      term.inputClosed = true;
      return;
    }
    KeyDecoderFeed(&term.decoder, b, &term.keys);
  }
}

/* ---------------------------------------------------------- operations */

static bool LocaleIsUtf8() {
  const char *codeset = nl_langinfo(CODESET);
  return codeset && (strcmp(codeset, "UTF-8") == 0 || strcmp(codeset, "utf8") == 0);
}

static int TerminalOpen(std::string *error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "no terminal";
    return -1;
  }
  /* The glyphs go out as UTF-8; the rest of the node keeps its C locale. */
  setlocale(LC_CTYPE, "");
  if (!LocaleIsUtf8()) setlocale(LC_CTYPE, "C.UTF-8");
  term.screen = newterm(nullptr, stdout, stdin);
  if (!term.screen) {
    *error = "unknown terminal type";
    return -1;
  }
  set_term(term.screen);
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  if (rows < SCREEN_ROWS || cols < SCREEN_COLUMNS) {
    endwin();
    delscreen(term.screen);
    term.screen = nullptr;
    *error = "terminal smaller than 80x25";
    return -1;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  /* Keys are this file's to read, and keys typed ahead wait in the
  ** terminal (invariant 4): curses is not to look for them while it draws,
  ** as it would to cut a refresh short for keys it reads itself. */
  typeahead(-1);
  SetUpColours();
  /* A fresh decoder: this terminal's own keys, nothing held from before.
  ** A key taken before the display closed is still to be read. */
  term.decoder = KeyDecoder();
  LearnTerminalKeys();
  erase();
  refresh();
  term.shownValid = false;
  term.shownShape = -1;
  term.latest = nullptr;
  term.unsent = false;
  term.inputClosed = false;
  return 0;
}

static void DrawCell(int row, int col, const ConsoleCell &cell) {
  attr_t attrs;
  short pair;
  CursesAttributes(cell.attr, &attrs, &pair);
  wchar_t wc[2] = {static_cast<wchar_t>(Cp437Glyph(cell.ch)), 0};
  cchar_t cc;
  setcchar(&cc, wc, attrs, pair, nullptr);
  mvadd_wch(row, col, &cc);
}

/* Draw what changed and refresh the terminal. */
static void Draw(const ConsoleScreen *s) {
  for (int r = 0; r < SCREEN_ROWS; r++)
    for (int c = 0; c < SCREEN_COLUMNS; c++) {
      const ConsoleCell &cell = s->cells[r][c];
      const ConsoleCell &old = term.shown.cells[r][c];
      if (term.shownValid && cell.ch == old.ch && cell.attr == old.attr) continue;
      DrawCell(r, c, cell);
      term.shown.cells[r][c] = cell;
    }
  term.shownValid = true;
  if (s->cursorShape != term.shownShape) {
    curs_set(s->cursorShape == CURSOR_HIDDEN ? 0 : s->cursorShape == CURSOR_INSERT ? 2 : 1);
    term.shownShape = s->cursorShape;
  }
  int row = s->cursorRow < 1 ? 1 : s->cursorRow > SCREEN_ROWS ? SCREEN_ROWS : s->cursorRow;
  int col = s->cursorColumn < 1 ? 1 : s->cursorColumn > SCREEN_COLUMNS ? SCREEN_COLUMNS : s->cursorColumn;
  move(row - 1, col - 1);
  refresh();
}

static void TerminalFlush() {
  if (!term.screen || !term.unsent || !term.latest) return;
  term.unsent = false;
  Draw(term.latest);
}

static void TerminalPresent(const ConsoleScreen *s) {
  if (!term.screen) return;
  term.latest = s;
  term.unsent = true;
  if (PaceLookDue(&term.pace)) TerminalFlush();
}

static void TerminalClose() {
  if (!term.screen) return;
  TerminalFlush();
  curs_set(1);
  endwin();
  delscreen(term.screen);
  term.screen = nullptr;
}

/* Whether a key waits is asked of the terminal at the pace too: the node
** asks on every line it shows. */
static int TerminalKeyWaiting() {
  if (term.keys.empty() && PaceLookDue(&term.keyPace)) PumpKeys();
  return term.keys.empty() ? 0 : 1;
}

static int TerminalReadKey() {
  if (term.keys.empty()) PumpKeys();
  if (term.keys.empty()) return -1;
  int k = static_cast<unsigned char>(term.keys[0]);
  term.keys.erase(0, 1);
  return k;
}

static void TerminalBeep(int, int) {
  if (!term.screen) return;
  TerminalFlush();
  beep();
}

static int TerminalWaitDescriptors(int *fds, int max) {
  TerminalFlush();
  PaceLookSoon(&term.pace);
  PaceLookSoon(&term.keyPace);
  if (term.inputClosed || !term.keys.empty() || max < 1) return 0;
  fds[0] = STDIN_FILENO;
  return 1;
}

static const ConsoleBackend terminalBackend = {
    "terminal",      TerminalOpen, TerminalClose,           TerminalPresent, TerminalKeyWaiting,
    TerminalReadKey, TerminalBeep, TerminalWaitDescriptors, TerminalFlush,
};

const ConsoleBackend *TerminalConsoleBackend() { return &terminalBackend; }

/*
** screen.cpp -- the cell model and its ANSI interpreter.  See screen.h.
**
** The interpreter is a table per state: each lists byte ranges with the
** action to take and the state that follows; the first range that holds
** the byte wins.  The sequences understood are ESC [ parameters and one
** final letter: A B C D (moves, clamped to the window), H and f (position),
** J (clear the window), K (clear to the end of the line), m (colours),
** s and u (save and restore the cursor).
*/
#include "terminal/screen.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

/* ------------------------------------------------------------ helpers */

static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

uint8_t ScreenAttribute(const ScreenModel *m) {
  return static_cast<uint8_t>((m->blink ? 0x80 : 0) | ((m->background & 7) << 4) | (m->foreground & 15));
}

static void BlankRow(ScreenModel *m, int row) {
  for (int c = 0; c < SCREEN_COLUMNS; c++) m->screen.cells[row - 1][c] = ConsoleCell{' ', CLEAR_ATTRIBUTE};
}

/* Rows 1-23 up by one; a blank row 23. */
static void ScrollWindow(ScreenModel *m) {
  memmove(&m->screen.cells[0][0], &m->screen.cells[1][0], sizeof(ConsoleCell) * SCREEN_COLUMNS * (WINDOW_ROWS - 1));
  BlankRow(m, WINDOW_ROWS);
}

/* One character, as the plain-character rules have it.  keepCellAttribute:
** the cell keeps its own attribute (teletype output). */
static void PutCharacter(ScreenModel *m, uint8_t ch, bool keepCellAttribute) {
  ConsoleScreen &s = m->screen;
  if (s.cursorRow > WINDOW_ROWS && !m->statusDrawing) {
    ScrollWindow(m);
    s.cursorRow = WINDOW_ROWS;
  }
  switch (ch) {
    case '\n': s.cursorRow = Clamp(s.cursorRow + 1, 1, SCREEN_ROWS + 1); return;
    case '\r': s.cursorColumn = 1; return;
    case '\b':
      if (s.cursorColumn > 1) s.cursorColumn--;
      return;
    case 0x07: m->beeps++; return;
    default: break;
  }
  if (s.cursorRow >= 1 && s.cursorRow <= SCREEN_ROWS && s.cursorColumn >= 1 && s.cursorColumn <= SCREEN_COLUMNS) {
    ConsoleCell &cell = s.cells[s.cursorRow - 1][s.cursorColumn - 1];
    cell.ch = ch;
    if (!keepCellAttribute) cell.attr = ScreenAttribute(m);
  }
  s.cursorColumn++;
  if (s.cursorColumn > SCREEN_COLUMNS) {
    s.cursorRow = Clamp(s.cursorRow + 1, 1, SCREEN_ROWS + 1);
    s.cursorColumn = 1;
  }
}

/* ------------------------------------------------------ the sequences */

/* The first parameter as a count: missing or below 1 counts as 1. */
static int CountParameter(const ScreenModel *m) {
  int n = m->parameterCount >= 1 ? m->parameters[0] : -1;
  return n < 1 ? 1 : n;
}

/* ESC [ r ; c H: a missing or zero row keeps the row; without ';' the
** column is 1, with an empty or zero column it is kept. */
static void CursorPosition(ScreenModel *m) {
  ConsoleScreen &s = m->screen;
  int r = m->parameterCount >= 1 ? m->parameters[0] : -1;
  if (r >= 1) s.cursorRow = r > WINDOW_ROWS ? WINDOW_ROWS : r;
  if (m->parameterCount < 2) {
    s.cursorColumn = 1;
    return;
  }
  int c = m->parameters[1];
  if (c >= 1) s.cursorColumn = c > SCREEN_COLUMNS ? SCREEN_COLUMNS : c;
}

static void ClearToEndOfLine(ScreenModel *m) {
  const ConsoleScreen &s = m->screen;
  if (s.cursorRow < 1 || s.cursorRow > SCREEN_ROWS) return;
  for (int c = s.cursorColumn; c <= SCREEN_COLUMNS; c++)
    if (c >= 1) m->screen.cells[s.cursorRow - 1][c - 1] = ConsoleCell{' ', CLEAR_ATTRIBUTE};
}

/* ANSI colour order to PC colour numbers. */
static const int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static void GraphicRendition(ScreenModel *m, int v) {
  if (v == 0) {
    m->foreground = 7;
    m->background = 0;
    m->blink = 0;
  } else if (v == 1) {
    if (m->foreground < 8) m->foreground += 8;
  } else if (v == 4) {
    m->foreground = 9;
  } else if (v == 5) {
    m->blink = 1;
  } else if (v == 7) {
    int fg = m->foreground;
    m->foreground = m->background;
    m->background = fg & 7;
  } else if (v == 8) {
    m->foreground = 8;
    m->background = 0;
  } else if (v >= 30 && v <= 37) {
    m->foreground = ANSI_TO_PC[v - 30] + (m->foreground >= 8 ? 8 : 0);
  } else if (v >= 40 && v <= 47) {
    m->background = ANSI_TO_PC[v - 40];
  }
}

static void SelectGraphicRendition(ScreenModel *m) {
  if (m->parameterCount == 0) {
    GraphicRendition(m, 0);
    return;
  }
  for (int i = 0; i < m->parameterCount; i++) GraphicRendition(m, m->parameters[i] < 0 ? 0 : m->parameters[i]);
}

static void PerformSequence(ScreenModel *m, uint8_t final) {
  ConsoleScreen &s = m->screen;
  if (m->unknownSequence) return;
  switch (final) {
    case 'A': s.cursorRow = Clamp(s.cursorRow - CountParameter(m), 1, SCREEN_ROWS); break;
    case 'B': s.cursorRow = Clamp(s.cursorRow + CountParameter(m), 1, WINDOW_ROWS); break;
    case 'C': s.cursorColumn = Clamp(s.cursorColumn + CountParameter(m), 1, SCREEN_COLUMNS); break;
    case 'D': s.cursorColumn = Clamp(s.cursorColumn - CountParameter(m), 1, SCREEN_COLUMNS); break;
    case 'H':
    case 'f': CursorPosition(m); break;
    case 'J': ScreenClearWindow(m); break;
    case 'K': ClearToEndOfLine(m); break;
    case 'm': SelectGraphicRendition(m); break;
    case 's':
      m->savedRow = s.cursorRow;
      m->savedColumn = s.cursorColumn;
      break;
    case 'u':
      s.cursorRow = m->savedRow;
      s.cursorColumn = m->savedColumn;
      break;
    default: break; /* not ours: dropped */
  }
}

/* --------------------------------------------------- the state tables */

typedef void (*ByteAction)(ScreenModel *m, uint8_t b);

struct Transition {
  uint8_t first, last;
  ByteAction action;
  ParseState next;
};

static void WriteCharacter(ScreenModel *m, uint8_t b) { PutCharacter(m, b, false); }

/* TAB is eight blanks, not a move to a tab stop. */
static void WriteTab(ScreenModel *m, uint8_t) {
  for (int i = 0; i < 8; i++) PutCharacter(m, ' ', false);
}

/* An ESC drops whatever sequence was under way and starts another. */
static void BeginSequence(ScreenModel *m, uint8_t) {
  m->parameterCount = 0;
  m->unknownSequence = false;
}

static void BeginParameters(ScreenModel *m, uint8_t) {
  m->parameterCount = 0;
  m->unknownSequence = false;
}

static void OpenParameter(ScreenModel *m) {
  if (m->parameterCount == 0) m->parameters[m->parameterCount++] = -1;
}

static void AddDigit(ScreenModel *m, uint8_t b) {
  OpenParameter(m);
  int &p = m->parameters[m->parameterCount - 1];
  int v = (p < 0 ? 0 : p) * 10 + (b - '0');
  p = v > 9999 ? 9999 : v;
}

static void NextParameter(ScreenModel *m, uint8_t) {
  OpenParameter(m);
  if (m->parameterCount < MAX_SEQUENCE_PARAMETERS) m->parameters[m->parameterCount++] = -1;
}

/* Private markers and intermediates: a sequence of some other terminal. */
static void MarkUnknown(ScreenModel *m, uint8_t) { m->unknownSequence = true; }

static void Dispatch(ScreenModel *m, uint8_t b) { PerformSequence(m, b); }

static const Transition GROUND_TABLE[] = {
    {0x09, 0x09, WriteTab, PARSE_GROUND},
    {0x1B, 0x1B, BeginSequence, PARSE_ESCAPE},
    {0x00, 0xFF, WriteCharacter, PARSE_GROUND},
};

/* ESC not followed by '[' is dropped; what follows is written as usual. */
static const Transition ESCAPE_TABLE[] = {
    {'[', '[', BeginParameters, PARSE_CSI},
    {0x1B, 0x1B, BeginSequence, PARSE_ESCAPE},
    {0x09, 0x09, WriteTab, PARSE_GROUND},
    {0x00, 0xFF, WriteCharacter, PARSE_GROUND},
};

/* A control character or an 8-bit byte cannot belong to a sequence: the
** sequence is dropped and the byte written. */
static const Transition CSI_TABLE[] = {
    {'0', '9', AddDigit, PARSE_CSI},           {';', ';', NextParameter, PARSE_CSI},
    {'A', 'Z', Dispatch, PARSE_GROUND},        {'a', 'z', Dispatch, PARSE_GROUND},
    {0x1B, 0x1B, BeginSequence, PARSE_ESCAPE}, {0x20, 0x7E, MarkUnknown, PARSE_CSI},
    {0x09, 0x09, WriteTab, PARSE_GROUND},      {0x00, 0xFF, WriteCharacter, PARSE_GROUND},
};

struct StateTable {
  const Transition *rows;
  size_t count;
};

static const StateTable STATE_TABLES[] = {
    {GROUND_TABLE, sizeof GROUND_TABLE / sizeof GROUND_TABLE[0]},
    {ESCAPE_TABLE, sizeof ESCAPE_TABLE / sizeof ESCAPE_TABLE[0]},
    {CSI_TABLE, sizeof CSI_TABLE / sizeof CSI_TABLE[0]},
};

static void InterpretByte(ScreenModel *m, uint8_t b) {
  const StateTable &t = STATE_TABLES[m->state];
  for (size_t i = 0; i < t.count; i++) {
    const Transition &tr = t.rows[i];
    if (b < tr.first || b > tr.last) continue;
    tr.action(m, b);
    m->state = tr.next;
    return;
  }
}

/* ---------------------------------------------------------- interface */

void ScreenReset(ScreenModel *m) {
  *m = ScreenModel();
  for (int r = 1; r <= SCREEN_ROWS; r++)
    for (int c = 0; c < SCREEN_COLUMNS; c++) m->screen.cells[r - 1][c] = ConsoleCell{' ', 0x07};
}

void ScreenWrite(ScreenModel *m, const std::string &text) {
  for (unsigned char b : text) InterpretByte(m, b);
}

void ScreenWritePlain(ScreenModel *m, const std::string &text) {
  for (unsigned char b : text) PutCharacter(m, b, true);
}

void ScreenGotoXY(ScreenModel *m, int row, int column) {
  m->screen.cursorRow = Clamp(row, 1, SCREEN_ROWS);
  m->screen.cursorColumn = Clamp(column, 1, SCREEN_COLUMNS);
}

void ScreenClearAll(ScreenModel *m) {
  for (int r = 1; r <= SCREEN_ROWS; r++) BlankRow(m, r);
  m->screen.cursorRow = 1;
  m->screen.cursorColumn = 1;
}

void ScreenClearWindow(ScreenModel *m) {
  for (int r = 1; r <= WINDOW_ROWS; r++) BlankRow(m, r);
  m->screen.cursorRow = 1;
  m->screen.cursorColumn = 1;
}

std::string ScreenRowText(const ScreenModel *m, int row) {
  std::string text;
  if (row < 1 || row > SCREEN_ROWS) return text;
  for (int c = 0; c < SCREEN_COLUMNS; c++) {
    uint8_t ch = m->screen.cells[row - 1][c].ch;
    text.push_back(ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '?');
  }
  return WithoutTrailingBlanks(text);
}

std::string ScreenDump(const ScreenModel *m) {
  std::string out;
  char buf[32];
  for (int r = 1; r <= SCREEN_ROWS; r++) {
    snprintf(buf, sizeof buf, "%02d|", r);
    out += buf + ScreenRowText(m, r) + "\n";
  }
  for (int r = 1; r <= SCREEN_ROWS; r++) {
    snprintf(buf, sizeof buf, "%02d", r);
    out += buf;
    int c = 0;
    while (c < SCREEN_COLUMNS) {
      uint8_t a = m->screen.cells[r - 1][c].attr;
      int run = 1;
      while (c + run < SCREEN_COLUMNS && m->screen.cells[r - 1][c + run].attr == a) run++;
      snprintf(buf, sizeof buf, " %02X*%d", a, run);
      out += buf;
      c += run;
    }
    out += "\n";
  }
  snprintf(buf, sizeof buf, "cursor %d,%d\n", m->screen.cursorRow, m->screen.cursorColumn);
  return out + buf;
}

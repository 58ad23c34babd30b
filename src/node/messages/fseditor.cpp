/*
** fseditor.cpp -- the full-screen editor of a message's text, for ANSI
** callers.  See editor.h.
**
** The screen: the header on rows 1-3 (to, subject, security on the left;
** insert mode, help and done keys on the right), a ruler on row 5 and 18
** text rows (6-23), each "     " and a line of the text, so that column c
** of a line stands in screen column c + 5.  Rows past line 150 show
** "     ***".  Keys come from the caller (control keys, ANSI cursor
** sequences after ESC "[", PC scan codes after a NUL) and from the local
** keyboard (its extended keys).
**
** To spare slow lines the editor redraws as little as it can: a character
** typed at the end of a line is echoed alone, a CR at the end of the text
** only moves the cursor, a wrap at the end of the text rewrites only the
** moved word, and deletions reprint only the rest of the line.  A redraw
** of the window sends its 18 rows.
**
** Invariants:
**   1. 1 <= CursorLine <= 150, TopLine <= CursorLine <= TopLine + 17,
**      1 <= CursorColumn <= length of the cursor line + 1.
**   2. No line holds more than 72 characters; text pushed past line 150
**      is dropped.
**   3. Editor.EditorActive is set from the start until the editor returns
**      (also when the call ends inside it).
*/
#include "messages/editor.h"

#include <algorithm>

#include "call/state.h"
#include "display/prompts.h"
#include "messages/msgplace.h"
#include "platform/clock.h"
#include "platform/console_keys.h"
#include "platform/wait.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static const int LINES = MESSAGE_LINES_MAX;
static const int WIDTH = static_cast<int>(MESSAGE_LINE_MAX);
static const int FIRST_ROW = 6, ROWS = 18;
static const int SCROLL = 9;
static const int TAB_SPACES = 8;

/* Extended keys (PC scan codes, platform/console_keys.h) as keys of the
** loop; Ctrl-Left and Ctrl-Right are the editor's own. */
static const int EXT = 0x100;
static const int SCAN_CTRL_LEFT = 0x73;
static const int SCAN_CTRL_RIGHT = 0x74;

/* What a key does. */
enum EditorAction {
  ACT_NONE,
  ACT_UP,
  ACT_DOWN,
  ACT_LEFT,
  ACT_RIGHT,
  ACT_WORD_LEFT,
  ACT_WORD_RIGHT,
  ACT_HOME,
  ACT_END,
  ACT_PAGE_UP,
  ACT_PAGE_DOWN,
  ACT_INSERT,
  ACT_DELETE,
  ACT_DELETE_JOIN,
  ACT_BACKSPACE,
  ACT_DELETE_WORD,
  ACT_DELETE_LINE,
  ACT_SPLIT,
  ACT_JOIN,
  ACT_TAB,
  ACT_NEW_LINE,
  ACT_REDRAW,
  ACT_QUOTE,
  ACT_HELP,
  ACT_DONE,
  ACT_ESCAPE,
  ACT_TYPE,
};

/* The editor's values while it runs. */
struct FullScreenEditor {
  int CursorLine = 1;
  int CursorColumn = 1;
  int TopLine = 1;
  bool InsertMode = true;
  int PendingSpaces = 0;
  const EditorContext *Context = nullptr;
};

static FullScreenEditor Fse;

static std::string &Line(int n) { return Editor.MessageLines[static_cast<size_t>(n)]; }
static int Length(int n) { return static_cast<int>(Line(n).size()); }

/* ------------------------------------------------------------ drawing */

static void Send(const std::string &text) { SendBoth(text); }

static void GotoRowColumn(int row, int column) {
  Send("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

/* The cursor where the text cursor stands, in white. */
void PositionEditorCursor() {
  GotoRowColumn(Fse.CursorLine - Fse.TopLine + FIRST_ROW, Fse.CursorColumn + 5);
  SetColor(COLOR_WHITE);
}

static void ClearBothScreens() {
  Send("\x1b[2J");
  DrawStatusLines();
}

static void DrawInsertMode() {
  GotoRowColumn(1, 55);
  SetColor(COLOR_CYAN);
  Send("Insert Mode: ");
  SetColor(COLOR_RED);
  Send(Fse.InsertMode ? "On " : "Off");
}

static void DrawHeader() {
  const EditorContext &c = *Fse.Context;
  std::string security = c.HasPassword ? "Password" : c.Private ? "Private" : "Public";
  struct Field {
    int row, column;
    const char *label;
    std::string value;
    TextColor colour;
  } fields[] = {
      {1, 12, "To: ", ShownMessageText(c.To, false), COLOR_WHITE},
      {2, 7, "Subject: ", ShownMessageText(c.Subject, false), COLOR_WHITE},
      {3, 6, "Security: ", security, COLOR_GREEN},
  };
  for (const Field &f : fields) {
    GotoRowColumn(f.row, f.column);
    SetColor(COLOR_CYAN);
    Send(f.label);
    SetColor(f.colour);
    Send(f.value);
  }
  DrawInsertMode();
  SetColor(COLOR_YELLOW);
  GotoRowColumn(2, 55);
  Send("(Ctrl-Z) Help");
  GotoRowColumn(3, 55);
  Send("(Esc) Done With Message");
  GotoRowColumn(5, 1);
  SetColor(COLOR_CYAN);
  Send("    (" + std::string(static_cast<size_t>(WIDTH), '-') + ")");
}

/* Window rows from row on to the last: line text, or "***" past 150. */
static void DrawWindowFrom(int row) {
  for (int r = std::max(row, FIRST_ROW); r < FIRST_ROW + ROWS; r++) {
    int n = Fse.TopLine + r - FIRST_ROW;
    GotoRowColumn(r, 1);
    if (n > LINES) {
      SetColor(COLOR_RED);
      Send("     ***\x1b[K");
    } else {
      SetColor(COLOR_WHITE);
      Send("     " + ShownMessageText(Line(n), false) + "\x1b[K");
    }
  }
  PositionEditorCursor();
}

static void DrawWindow() { DrawWindowFrom(FIRST_ROW); }

static int RowOf(int line) { return line - Fse.TopLine + FIRST_ROW; }

static void DrawWholeScreen() {
  ClearBothScreens();
  DrawHeader();
  DrawWindow();
}

/* The rest of the cursor line from the cursor, then blanks over what was
** there, and the cursor back. */
static void ReprintRest(int blanks) {
  std::string rest = Line(Fse.CursorLine).substr(static_cast<size_t>(Fse.CursorColumn - 1));
  SetColor(COLOR_WHITE);
  Send(ShownMessageText(rest, false) + std::string(static_cast<size_t>(blanks), ' '));
  PositionEditorCursor();
}

/* ----------------------------------------------------- cursor movement */

static void Clamp() { Fse.CursorColumn = std::min(Fse.CursorColumn, Length(Fse.CursorLine) + 1); }

/* After the cursor line changed: scroll by 9 when it left the window. */
static void KeepInWindow() {
  if (Fse.TopLine > Fse.CursorLine) {
    Fse.TopLine = std::max(1, Fse.TopLine - SCROLL);
    DrawWindow();
  } else if (Fse.CursorLine > Fse.TopLine + ROWS - 1) {
    Fse.TopLine = std::min(LINES, Fse.TopLine + SCROLL);
    DrawWindow();
  } else {
    PositionEditorCursor();
  }
}

static void LineUp() {
  if (Fse.CursorLine <= 1) return;
  Fse.CursorLine--;
  Clamp();
  KeepInWindow();
}

static void LineDown() {
  if (Fse.CursorLine >= LINES) return;
  Fse.CursorLine++;
  Clamp();
  KeepInWindow();
}

/* From column 1 to the end of the line above (word left, backspace). */
static void ToEndOfLineAbove() {
  if (Fse.CursorLine == 1) return;
  Fse.CursorLine--;
  Fse.CursorColumn = Length(Fse.CursorLine) + 1;
  KeepInWindow();
}

static void WordLeft() {
  if (Fse.CursorColumn == 1) {
    ToEndOfLineAbove();
    return;
  }
  const std::string &l = Line(Fse.CursorLine);
  int column = 1;
  for (int i = Fse.CursorColumn - 3; i >= 0; i--)
    if (l[static_cast<size_t>(i)] == ' ' && i + 1 < static_cast<int>(l.size()) &&
        l[static_cast<size_t>(i) + 1] != ' ') {
      column = i + 2;
      break;
    }
  Fse.CursorColumn = column;
  PositionEditorCursor();
}

static void WordRight() {
  int length = Length(Fse.CursorLine);
  if (Fse.CursorColumn > length) {
    if (Fse.CursorLine >= LINES) return;
    Fse.CursorLine++;
    Fse.CursorColumn = 1;
    KeepInWindow();
    return;
  }
  size_t blank = Line(Fse.CursorLine).find(' ', static_cast<size_t>(Fse.CursorColumn));
  Fse.CursorColumn = blank == std::string::npos ? length + 1 : std::min(length + 1, static_cast<int>(blank) + 2);
  PositionEditorCursor();
}

static void PageDown() {
  Fse.CursorLine += ROWS;
  Fse.TopLine += ROWS;
  if (Fse.TopLine > LINES) Fse.TopLine = Fse.CursorLine = LINES;
  Fse.CursorLine = std::min(Fse.CursorLine, LINES);
  Fse.CursorColumn = 1;
  DrawWindow();
}

static void PageUp() {
  Fse.CursorLine -= ROWS;
  Fse.TopLine -= ROWS;
  if (Fse.TopLine < 1) Fse.TopLine = Fse.CursorLine = 1;
  Fse.CursorLine = std::max(Fse.CursorLine, 1);
  Fse.CursorColumn = 1;
  DrawWindow();
}

/* ------------------------------------------------------------- editing */

/* Lines from..149 move down one; line 150 is lost. */
static void OpenLineAfter(int line) {
  for (int n = LINES; n > line + 1; n--) Line(n) = Line(n - 1);
  if (line + 1 <= LINES) Line(line + 1).clear();
}

/* Lines below line move up one; line 150 becomes empty. */
static void CloseLineAfter(int line) {
  for (int n = line + 1; n < LINES; n++) Line(n) = Line(n + 1);
  Line(LINES).clear();
}

/* Whether every window row below the cursor line shows an empty line. */
static bool WindowEmptyBelow(int line) {
  for (int n = line + 1; n <= std::min(LINES, Fse.TopLine + ROWS - 1); n++)
    if (!Line(n).empty()) return false;
  return true;
}

static void WrapAtEnd(char c) {
  int at = Fse.CursorLine;
  if (at >= LINES) return; /* the last line stays full */
  bool emptyBelow = WindowEmptyBelow(at);
  OpenLineAfter(at);
  std::string &line = Line(at);
  line.push_back(c);
  size_t blank = line.rfind(' ');
  std::string moved;
  if (blank == std::string::npos) {
    moved = line.substr(static_cast<size_t>(WIDTH));
    line.resize(static_cast<size_t>(WIDTH));
  } else {
    moved = line.substr(blank + 1);
    line.resize(blank + 1);
  }
  Line(at + 1) = moved;
  Fse.CursorLine = at + 1;
  Fse.CursorColumn = static_cast<int>(moved.size()) + 1;
  if (Fse.CursorLine > Fse.TopLine + ROWS - 1) {
    Fse.TopLine = std::min(LINES, Fse.TopLine + SCROLL);
    DrawWindow();
  } else if (emptyBelow) {
    /* The moved word leaves the line it was typed on (the typed character
    ** was never shown) and is written on the next row. */
    std::string erase;
    for (size_t i = 1; i < moved.size(); i++) erase += "\b \b";
    Send(erase);
    GotoRowColumn(RowOf(Fse.CursorLine), 6);
    SetColor(COLOR_WHITE);
    Send(ShownMessageText(moved, false));
  } else {
    DrawWindowFrom(RowOf(at));
  }
}

static void TypeCharacter(char c) {
  std::string &line = Line(Fse.CursorLine);
  int length = static_cast<int>(line.size());
  if (Fse.CursorColumn > length) {
    if (length >= WIDTH) {
      WrapAtEnd(c);
      return;
    }
    line.push_back(c);
    Fse.CursorColumn++;
    Send(ShownMessageText(std::string(1, c), false));
    return;
  }
  size_t at = static_cast<size_t>(Fse.CursorColumn - 1);
  if (!Fse.InsertMode) {
    line[at] = c;
    Fse.CursorColumn++;
    Send(ShownMessageText(std::string(1, c), false));
    return;
  }
  line.insert(at, 1, c);
  if (line.size() > static_cast<size_t>(WIDTH)) line.resize(static_cast<size_t>(WIDTH));
  ReprintRest(0);
  Fse.CursorColumn++;
  PositionEditorCursor();
}

static void DeleteUnderCursor() {
  std::string &line = Line(Fse.CursorLine);
  if (Fse.CursorColumn > static_cast<int>(line.size())) return;
  line.erase(static_cast<size_t>(Fse.CursorColumn - 1), 1);
  ReprintRest(1);
}

static void Backspace() {
  if (Fse.CursorColumn == 1) {
    ToEndOfLineAbove();
    return;
  }
  Fse.CursorColumn--;
  PositionEditorCursor();
  DeleteUnderCursor();
}

static void DeleteWord() {
  std::string &line = Line(Fse.CursorLine);
  size_t from = static_cast<size_t>(Fse.CursorColumn - 1);
  if (from >= line.size()) return;
  size_t blank = line.find(' ', from);
  size_t end = blank == std::string::npos ? line.size() : blank + 1;
  line.erase(from, end - from);
  ReprintRest(static_cast<int>(end - from));
}

static void DeleteLine() {
  for (int n = Fse.CursorLine; n < LINES; n++) Line(n) = Line(n + 1);
  Line(LINES).clear();
  Clamp();
  DrawWindowFrom(RowOf(Fse.CursorLine));
}

static void Split() {
  int at = Fse.CursorLine;
  OpenLineAfter(at);
  if (at < LINES) Line(at + 1) = Line(at).substr(static_cast<size_t>(Fse.CursorColumn - 1));
  Line(at).resize(static_cast<size_t>(Fse.CursorColumn - 1));
  DrawWindowFrom(RowOf(at));
}

static void Join() {
  int at = Fse.CursorLine;
  if (at >= LINES) return;
  std::string next = Line(at + 1);
  size_t room = static_cast<size_t>(WIDTH) - Line(at).size();
  if (next.size() > room) next.resize(room);
  Line(at) += next;
  CloseLineAfter(at);
  Clamp();
  DrawWindowFrom(RowOf(at));
}

static void NewLine() {
  int at = Fse.CursorLine;
  if (at >= LINES) return;
  bool atEnd = Fse.CursorColumn > Length(at);
  bool emptyBelow = WindowEmptyBelow(at);
  OpenLineAfter(at);
  Line(at + 1) = Line(at).substr(static_cast<size_t>(Fse.CursorColumn - 1));
  Line(at).resize(static_cast<size_t>(Fse.CursorColumn - 1));
  Fse.CursorLine = at + 1;
  Fse.CursorColumn = 1;
  if (Fse.CursorLine > Fse.TopLine + ROWS - 1) {
    Fse.TopLine = std::min(LINES, Fse.TopLine + SCROLL);
    DrawWindow();
  } else if (atEnd && emptyBelow) {
    PositionEditorCursor();
  } else {
    DrawWindowFrom(RowOf(at));
  }
}

static void ToggleInsert() {
  Fse.InsertMode = !Fse.InsertMode;
  Editor.InsertCursor = Fse.InsertMode;
  DrawInsertMode();
  PositionEditorCursor();
}

/* ------------------------------------------------------ help and quote */

static void Help() {
  ClearBothScreens();
  ShowCommandHelp("OE");
  SetColor(COLOR_RED);
  Print(0, "Press (Any Key) to Continue");
  GetKey();
  ClearLine(33);
  DrawWholeScreen();
}

static void Quote() {
  const StoredMessage *original = Fse.Context->Original;
  if (!original) return;
  ClearBothScreens();
  int first = 0, last = 0;
  if (AskQuoteRange(*original, &first, &last)) {
    std::vector<std::string> quoted = QuoteLines(*original, first, last);
    std::vector<std::string> fitting;
    for (size_t i = 0; i < quoted.size() && Fse.CursorLine + static_cast<int>(i) <= LINES; i++)
      fitting.push_back(quoted[i]);
    InsertMessageLines(Fse.CursorLine, fitting);
    Fse.CursorLine = std::max(1, TextLineCount());
    Fse.CursorColumn = Length(Fse.CursorLine) + 1;
    Fse.TopLine = std::max(1, Fse.CursorLine - 8);
  }
  DrawWholeScreen();
}

/* --------------------------------------------------------------- keys */

/* A key within 1 to 2 seconds (to the end of the next clock second), or
** -1. */
static int KeyWithin() {
  int64_t until = ClockSeconds() + 1;
  for (;;) {
    KeyOrigin origin;
    int key = TakeEitherKey(&origin);
    if (origin == KEY_FROM_HANGUP) return -1;
    if (key || origin == KEY_FROM_CALLER) return key;
    if (ClockSeconds() > until) return -1;
    WaitForActivity(WAIT_PASS_MS); /* the clock is the deadline here */
  }
}

/* The next key of the main loop: a character, EXT + a scan code, or -1
** when the call is ending. */
static int NextKey() {
  for (;;) {
    if (WatchIdleTime()) return -1;
    RunTimeCheck();
    int key = TakeTypeAhead();
    if (key >= 0) return key;
    KeyOrigin origin;
    key = TakeEitherKey(&origin);
    if (origin == KEY_FROM_HANGUP) return -1;
    if (origin == KEY_FROM_CALLER) {
      if (key != 0) return key;
      int scan = KeyWithin(); /* a NUL starts a scan code */
      if (scan > 0) return EXT + scan;
      continue;
    }
    if (key) return key;
    if (Term.LastExtendedKey) {
      int scan = Term.LastExtendedKey;
      Term.LastExtendedKey = 0;
      return EXT + scan;
    }
    WaitBetweenPasses(true);
  }
}

static EditorAction ActionOfScan(int scan) {
  switch (scan) {
    case SCAN_UP: return ACT_UP;
    case SCAN_DOWN: return ACT_DOWN;
    case SCAN_LEFT: return ACT_LEFT;
    case SCAN_RIGHT: return ACT_RIGHT;
    case SCAN_CTRL_LEFT: return ACT_WORD_LEFT;
    case SCAN_CTRL_RIGHT: return ACT_WORD_RIGHT;
    case SCAN_HOME: return ACT_HOME;
    case SCAN_END: return ACT_END;
    case SCAN_PGUP: return ACT_PAGE_UP;
    case SCAN_PGDN: return ACT_PAGE_DOWN;
    case SCAN_INS: return ACT_INSERT;
    case SCAN_DEL: return ACT_DELETE_JOIN;
    default: return ACT_NONE;
  }
}

static EditorAction ActionOf(int key) {
  if (key >= EXT) return ActionOfScan(key - EXT);
  switch (key) {
    case 5: return ACT_UP;           /* Ctrl-E */
    case 24: return ACT_DOWN;        /* Ctrl-X */
    case 19: return ACT_LEFT;        /* Ctrl-S */
    case 4: return ACT_RIGHT;        /* Ctrl-D */
    case 1: return ACT_WORD_LEFT;    /* Ctrl-A */
    case 6: return ACT_WORD_RIGHT;   /* Ctrl-F */
    case 23: return ACT_HOME;        /* Ctrl-W */
    case 16: return ACT_END;         /* Ctrl-P */
    case 18: return ACT_PAGE_UP;     /* Ctrl-R */
    case 3: return ACT_PAGE_DOWN;    /* Ctrl-C */
    case 22: return ACT_INSERT;      /* Ctrl-V */
    case 7:                          /* Ctrl-G */
    case 127: return ACT_DELETE;     /* DEL */
    case 8: return ACT_BACKSPACE;    /* Ctrl-H */
    case 20: return ACT_DELETE_WORD; /* Ctrl-T */
    case 25: return ACT_DELETE_LINE; /* Ctrl-Y */
    case 14: return ACT_SPLIT;       /* Ctrl-N */
    case 10: return ACT_JOIN;        /* Ctrl-J */
    case 9: return ACT_TAB;          /* Ctrl-I */
    case 13: return ACT_NEW_LINE;    /* Ctrl-M */
    case 12: return ACT_REDRAW;      /* Ctrl-L */
    case 15:                         /* Ctrl-O */
    case 17: return ACT_QUOTE;       /* Ctrl-Q */
    case 26: return ACT_HELP;        /* Ctrl-Z */
    case 21: return ACT_DONE;        /* Ctrl-U */
    case 27: return ACT_ESCAPE;
    default: return key >= 32 ? ACT_TYPE : ACT_NONE;
  }
}

/* What ESC begins: a cursor sequence ESC "[" ..., or the end. */
static EditorAction EscapeSequence() {
  if (Connection.LocalLogon) return ACT_DONE;
  int next = KeyWithin();
  if (next < 0) return ACT_DONE;
  if (next != '[') {
    AppendTypeAhead(next);
    return ACT_DONE;
  }
  long number = 0;
  int digits = 0;
  for (;;) {
    int c = KeyWithin();
    if (c < 0) return ACT_DONE;
    if (c >= '0' && c <= '9') {
      if (digits < 10) number = number * 10 + (c - '0');
      digits++;
      continue;
    }
    switch (c) {
      case 'A': return ACT_UP;
      case 'B': return ACT_DOWN;
      case 'C': return ACT_RIGHT;
      case 'D': return ACT_LEFT;
      case 'H': return ACT_HOME;
      case 'K': return ACT_END;
      case 'n': return ACT_INSERT;
      case 'q': return ACT_PAGE_DOWN;
      case 'r': return ACT_PAGE_UP;
      case '~': return number == 24 ? ACT_BACKSPACE : ACT_DONE;
      default: return ACT_DONE;
    }
  }
}

/* Run one action; true when the editor is done. */
static bool Perform(EditorAction action, int key) {
  switch (action) {
    case ACT_UP: LineUp(); break;
    case ACT_DOWN: LineDown(); break;
    case ACT_LEFT:
      if (Fse.CursorColumn > 1) Fse.CursorColumn--;
      PositionEditorCursor();
      break;
    case ACT_RIGHT:
      Fse.CursorColumn = std::min(Fse.CursorColumn + 1, Length(Fse.CursorLine) + 1);
      PositionEditorCursor();
      break;
    case ACT_WORD_LEFT: WordLeft(); break;
    case ACT_WORD_RIGHT: WordRight(); break;
    case ACT_HOME:
      Fse.CursorColumn = 1;
      PositionEditorCursor();
      break;
    case ACT_END:
      Fse.CursorColumn = Length(Fse.CursorLine) + 1;
      PositionEditorCursor();
      break;
    case ACT_PAGE_UP: PageUp(); break;
    case ACT_PAGE_DOWN: PageDown(); break;
    case ACT_INSERT: ToggleInsert(); break;
    case ACT_DELETE: DeleteUnderCursor(); break;
    case ACT_DELETE_JOIN:
      if (Fse.CursorColumn > Length(Fse.CursorLine))
        Join();
      else
        DeleteUnderCursor();
      break;
    case ACT_BACKSPACE: Backspace(); break;
    case ACT_DELETE_WORD: DeleteWord(); break;
    case ACT_DELETE_LINE: DeleteLine(); break;
    case ACT_SPLIT: Split(); break;
    case ACT_JOIN: Join(); break;
    case ACT_TAB: Fse.PendingSpaces = TAB_SPACES; break;
    case ACT_NEW_LINE: NewLine(); break;
    case ACT_REDRAW: DrawWholeScreen(); break;
    case ACT_QUOTE: Quote(); break;
    case ACT_HELP: Help(); break;
    case ACT_DONE: return true;
    case ACT_ESCAPE: return Perform(EscapeSequence(), 0);
    case ACT_TYPE: TypeCharacter(static_cast<char>(key)); break;
    case ACT_NONE: break;
  }
  return false;
}

/* ---------------------------------------------------------- the editor */

/* Marks the editor as running for as long as it runs, also when the call
** ends inside it. */
struct EditorRunning {
  EditorRunning() { Editor.EditorActive = true; }
  ~EditorRunning() { Editor.EditorActive = false; }
};

void RunFullScreenEditor(const EditorContext &ctx) {
  EditorRunning running;
  Fse = FullScreenEditor();
  Fse.Context = &ctx;
  Editor.InsertCursor = true;
  Fse.CursorLine = std::max(1, TextLineCount());
  Fse.TopLine = std::max(1, Fse.CursorLine - 8);
  Fse.CursorColumn = Length(Fse.CursorLine) + 1;
  DrawWholeScreen();
  for (;;) {
    StartIdlePeriod();
    int key;
    if (Fse.PendingSpaces > 0) {
      Fse.PendingSpaces--;
      key = ' ';
    } else {
      key = NextKey();
    }
    if (key < 0 || Perform(ActionOf(key), key)) break;
  }
  ClearBothScreens();
  Editor.InsertCursor = false;
}

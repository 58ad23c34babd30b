/*
** chatwindow.cpp -- the sysop chat window (Alt-C).  See chatwindow.h.
**
** The split screen on 23 rows: rows 1-11 are the sysop's half, row 12
** the divider with both names, rows 13-23 the caller's half (row 23 is
** the last the console's window has; its status lines keep rows 24 and
** 25).  A caller whose window reports fewer rows (down to 15) gets halves
** that fit it.  Each half has its own current line and row: a key is
** written where that half's cursor stands, a full line moves its last
** word down, and a half whose last row is full scrolls by starting again
** from its top with the last rows of its text redrawn, so that neither
** half ever writes into the other.  Lines are at most 78 characters (two
** fewer than a narrower window has), so that nothing is written into the
** last column, where a terminal would wrap by itself.
*/
#include "sysop/chatwindow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "call/state.h"
#include "multinode/noderecord.h"
#include "platform/console_keys.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

static const int FEWEST_ROWS = 15;
static const size_t CHAT_WIDTH = 78;
static const char DIVIDER_CHAR = '\xC4'; /* a horizontal line in code page 437 */

const char BROKEN_IN_TEXT[] = "The SysOp has Broken In for a Chat ...";
const char CHAT_ENDED_TEXT[] = "Chat Ended, Back to the BBS ...";

/* The rows and columns of the split screen. */
struct ChatLayout {
  int rows;     /* the last row of the caller's half */
  int divider;  /* the divider's row; the sysop's half is above it */
  size_t width; /* the longest line */
};

static ChatLayout LayoutForCaller() {
  ChatLayout l;
  int reported = Connection.LocalLogon ? 0 : CurrentCallerInfo().rows;
  l.rows = reported >= FEWEST_ROWS && reported < WINDOW_ROWS ? reported : WINDOW_ROWS;
  l.divider = l.rows / 2 + 1;
  l.width = std::min(CHAT_WIDTH, static_cast<size_t>(CallerScreenWidth() - 2));
  return l;
}

/* One half of the split screen. */
struct ChatHalf {
  int top, bottom;
  size_t width;
  TextColor colour;
  int row;                        /* the row of the current line */
  std::string line;               /* the current line as typed */
  std::vector<std::string> lines; /* the lines ended so far */
};

/* --------------------------------------------------------- the screen */

static void GoTo(int row, int column) { SendBoth("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"); }

/* The divider: three lines, the sysop's name, a line to the caller's
** name, and three lines again, one column wider than a line. */
static std::string DividerText(size_t width) {
  std::string left = std::string(3, DIVIDER_CHAR) + " " + SystemConfig.SysopNameMixed + " ";
  std::string right = " " + Caller.UserNameMixed + " " + std::string(3, DIVIDER_CHAR);
  size_t fill = left.size() + right.size() < width + 1 ? width + 1 - left.size() - right.size() : 1;
  return (left + std::string(fill, DIVIDER_CHAR) + right).substr(0, width + 1);
}

static void DrawSplitScreen(const ChatLayout &l) {
  SendBoth("\x1b[2J");
  GoTo(l.divider, 1);
  SetColor(COLOR_BLUE);
  SendBoth(ControlsAsBlanks(DividerText(l.width)));
}

/* Put the cursor at the end of the half's current line, in its colour. */
static void EnterHalf(const ChatHalf &h) {
  GoTo(h.row, static_cast<int>(h.line.size()) + 1);
  SetColor(h.colour);
}

/* The half is full: its last rows come back from its top, the rest is
** blanked, and the current line goes on below them. */
static void ScrollHalf(ChatHalf *h) {
  int rows = h->bottom - h->top + 1;
  size_t keep = static_cast<size_t>(rows / 2);
  size_t first = h->lines.size() > keep ? h->lines.size() - keep : 0;
  SetColor(h->colour);
  for (int r = 0; r < rows; r++) {
    size_t i = first + static_cast<size_t>(r);
    GoTo(h->top + r, 1);
    SendBoth((i < h->lines.size() ? h->lines[i] : std::string()) + "\x1b[K");
  }
  h->row = h->top + static_cast<int>(h->lines.size() - first);
}

static void EndLine(ChatHalf *h) {
  h->lines.push_back(h->line);
  h->line.clear();
  if (h->row < h->bottom)
    h->row++;
  else
    ScrollHalf(h);
  EnterHalf(*h);
}

/* A full line: the word after its last blank is taken off this row and
** starts the next one. */
static void WrapLine(ChatHalf *h) {
  size_t blank = h->line.rfind(' ');
  std::string carried;
  if (blank != std::string::npos) {
    carried = h->line.substr(blank + 1);
    h->line.erase(blank);
    GoTo(h->row, static_cast<int>(blank) + 1);
    SendBoth("\x1b[K");
  }
  EndLine(h);
  h->line = carried;
  SendBoth(carried);
}

static void TypeKey(ChatHalf *h, int key) {
  if (key == KEY_CR) {
    EndLine(h);
  } else if (IsBackspace(key)) {
    if (h->line.empty()) return;
    h->line.pop_back();
    SendBoth("\b \b");
  } else if (key >= 32 && key != KEY_DEL) {
    if (h->line.size() >= h->width) WrapLine(h);
    h->line.push_back(static_cast<char>(key));
    SendBoth(std::string(1, static_cast<char>(key)));
  }
}

/* --------------------------------------------- the screen given back */

/* The ANSI colours of a PC attribute's foreground and background. */
static std::string AttributeSequence(uint8_t attr) {
  static const char ANSI_OF_PC[] = "04261537";
  std::string s = "\x1b[0;";
  if (attr & 0x08) s += "1;";
  if (attr & 0x80) s += "5;";
  s += std::string("3") + ANSI_OF_PC[attr & 7] + ";4" + ANSI_OF_PC[(attr >> 4) & 7] + "m";
  return s;
}

/* The caller's screen as it was before chat, from the copy of what he
** was sent (not the console's, which holds the sysop's own lines too):
** each row of the window with its colours, the cursor where it was.  The
** console gets its own screen back. */
static void RepaintCallerScreen(const ScreenModel &before, const ScreenModel &consoleBefore) {
  bool colour = Caller.TerminalType == TerminalKind::AnsiColour;
  std::string out = "\x1b[2J";
  for (int r = 0; r < WINDOW_ROWS; r++) {
    const ConsoleCell *cells = before.screen.cells[r];
    int end = SCREEN_COLUMNS;
    while (end > 0 && cells[end - 1].ch == ' ') end--;
    if (end == 0) continue;
    out += "\x1b[" + std::to_string(r + 1) + ";1H";
    int attr = -1;
    for (int c = 0; c < end; c++) {
      if (colour && cells[c].attr != attr) {
        attr = cells[c].attr;
        out += AttributeSequence(cells[c].attr);
      }
      char ch = static_cast<char>(cells[c].ch);
      out += static_cast<uint8_t>(ch) < 32 ? ' ' : ch;
    }
  }
  out += "\x1b[" + std::to_string(before.screen.cursorRow) + ";" + std::to_string(before.screen.cursorColumn) + "H";
  if (!Connection.LocalLogon) SendRemote(out);
  *LocalScreenForUpdate() = consoleBefore;
  LocalPresent();
  DrawStatusLines();
}

/* ------------------------------------------------------------ the loop */

/* Keys of both until the sysop's ESC (1) or the call's end (0). */
template <typename OnKey>
static int ChatKeys(OnKey onKey) {
  for (;;) {
    RunTimeCheck();
    KeyOrigin origin;
    int key = TakeEitherKey(&origin);
    if (origin == KEY_FROM_HANGUP) return 0;
    if (!key) {
      WaitBetweenPasses(false);
      continue;
    }
    bool fromCaller = origin == KEY_FROM_CALLER;
    if (!fromCaller && key == KEY_ESC) return 1;
    onKey(fromCaller, key);
  }
}

/* The line form: both type on the caller's screen, each in his colour. */
static int LineChat() {
  PrintNewlines(2);
  SetColor(COLOR_YELLOW);
  Print(1, BROKEN_IN_TEXT);
  int typist = -1;
  int ended = ChatKeys([&typist](bool fromCaller, int key) {
    if (fromCaller != (typist == 1)) {
      SetColor(fromCaller ? COLOR_CYAN : COLOR_GREEN);
      typist = fromCaller ? 1 : 0;
    }
    if (key == KEY_CR)
      PrintNewlines(1);
    else if (IsBackspace(key))
      EraseChars(1);
    else if (key >= 32 && key != KEY_DEL)
      SendBoth(std::string(1, static_cast<char>(key)));
  });
  if (ended) PrintNewlines(1);
  return ended;
}

static int SplitScreenChat() {
  ScreenModel before = CallerScreen();
  ScreenModel consoleBefore = LocalScreen();
  ChatLayout l = LayoutForCaller();
  ChatHalf sysop{1, l.divider - 1, l.width, COLOR_GREEN, 1, "", {}};
  ChatHalf caller{l.divider + 1, l.rows, l.width, COLOR_CYAN, l.divider + 1, "", {}};
  DrawSplitScreen(l);
  /* The caller is told in the sysop's half, as its first line. */
  EnterHalf(sysop);
  SetColor(COLOR_YELLOW);
  sysop.line = std::string(BROKEN_IN_TEXT).substr(0, l.width);
  SendBoth(sysop.line);
  EndLine(&sysop);
  ChatHalf *current = &sysop;
  int ended = ChatKeys([&](bool fromCaller, int key) {
    ChatHalf *h = fromCaller ? &caller : &sysop;
    if (h != current) EnterHalf(*h);
    current = h;
    TypeKey(h, key);
  });
  if (ended) RepaintCallerScreen(before, consoleBefore);
  return ended;
}

void SysopChatWindow() {
  Term.SysopChatActive = 1;
  uint8_t status = Node.NodeBuffer.Status;
  Node.NodeBuffer.Status = 'n';
  WriteNodeRecord(OwnNodeIndex(), false);
  int ended = AnsiCaller() ? SplitScreenChat() : LineChat();
  Term.SysopChatActive = 0;
  Node.NodeBuffer.Status = status;
  WriteNodeRecord(OwnNodeIndex(), false);
  if (!ended) return; /* the call is ending already */
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  Print(2, CHAT_ENDED_TEXT);
  RedrawInputLine();
}

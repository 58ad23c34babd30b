/*
** lineeditor.cpp -- the line editor of a message's text and the text
** helpers both editors share (line count, quoting).  See editor.h.
**
** The writer types numbered lines; a line that fills wraps its last word
** to the next (InputTextLine).  An empty line ends the typing and asks for
** a command:
**   S save   A abort   C continue   L list   E n edit line n
**   D n [m] delete lines n to m   I n insert before line n
**   Q quote the answered message   H help
** Commands take their number on the same line (E 5) or ask for it.
*/
#include "messages/editor.h"

#include <algorithm>

#include "call/state.h"
#include "display/more.h"
#include "messages/entry.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* ------------------------------------------------------ shared text */

static std::string &Line(int n) { return Editor.MessageLines[static_cast<size_t>(n)]; }

int TextLineCount() {
  for (int n = MESSAGE_LINES_MAX; n >= 1; n--)
    if (!Line(n).empty()) return n;
  return 0;
}

void ClearMessageLines() {
  for (std::string &l : Editor.MessageLines) l.clear();
}

std::vector<std::string> MessageLinesText() {
  std::vector<std::string> lines;
  int count = TextLineCount();
  for (int n = 1; n <= count; n++) lines.push_back(Line(n).substr(0, MESSAGE_LINE_MAX));
  return lines;
}

void LoadMessageLines(const std::vector<std::string> &lines) {
  ClearMessageLines();
  for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(MESSAGE_LINES_MAX); i++)
    Line(static_cast<int>(i) + 1) = lines[i].substr(0, MESSAGE_LINE_MAX);
}

std::vector<std::string> QuoteLines(const StoredMessage &original, int first, int last) {
  std::vector<std::string> out;
  std::string initials = QuoteInitials(original.Header.From);
  for (int n = first; n <= last && n <= static_cast<int>(original.Lines.size()); n++)
    if (n >= 1) out.push_back(QuotedLine(initials, original.Lines[static_cast<size_t>(n) - 1]));
  return out;
}

void InsertMessageLines(int at, const std::vector<std::string> &lines) {
  if (at < 1) at = 1;
  int k = static_cast<int>(lines.size());
  if (k == 0 || at > MESSAGE_LINES_MAX) return;
  for (int n = MESSAGE_LINES_MAX; n >= at + k; n--) Line(n) = Line(n - k);
  for (int i = 0; i < k && at + i <= MESSAGE_LINES_MAX; i++) Line(at + i) = lines[static_cast<size_t>(i)];
}

/* A line number answered to a question of 3 characters; 0 for none. */
static int AskLineNumber(const std::string &prompt, const char *dflt) {
  SetColor(COLOR_GREEN);
  InputLine(3, 3, 0, prompt, dflt);
  if (Term.WordCount == 0) return 0;
  bool digits = false;
  long n = LeadingNumber(Term.InputWords[0], &digits);
  return digits && n > 0 && n <= MESSAGE_LINES_MAX ? static_cast<int>(n) : -1;
}

bool AskQuoteRange(const StoredMessage &original, int *first, int *last) {
  int count = static_cast<int>(original.Lines.size());
  if (count > MESSAGE_LINES_MAX) count = MESSAGE_LINES_MAX;
  Term.LineCount = 0;
  for (int n = 1; n <= count; n++) {
    SetColor(COLOR_CYAN);
    Print(0, PaddedTo("", 3 - std::min<size_t>(3, std::to_string(n).size())) + std::to_string(n) + ": ");
    SetColor(COLOR_WHITE);
    PrintPassingControls(
        1, ShownMessageText(original.Lines[static_cast<size_t>(n) - 1].substr(0, MESSAGE_LINE_MAX), false));
    Term.LineCount++;
    if (MorePrompt() == 1 || CheckAbort()) break;
  }
  *first = AskLineNumber("Line to Start Quote, (Enter)=abort", nullptr);
  if (*first < 1 || *first > count) return false;
  std::string dflt = std::to_string(*first);
  *last = AskLineNumber("Line to End Quote, (Enter)=quote single line", dflt.c_str());
  if (*last == 0) *last = *first;
  return *last >= *first && *last <= count;
}

/* ------------------------------------------------------ typing lines */

static void LinePrefix(int n) {
  SetColor(COLOR_CYAN);
  Print(0, PaddedTo("", 3 - std::min<size_t>(3, std::to_string(n).size())) + std::to_string(n) + ": ");
  SetColor(COLOR_WHITE);
}

/* A line typed past 72 characters (a word without a blank fills the
** whole input line) gives its tail to the next line, which the writer
** sees there. */
static void KeepLineWidth(int n) {
  if (Line(n).size() <= MESSAGE_LINE_MAX) return;
  std::string tail = Line(n).substr(MESSAGE_LINE_MAX);
  Line(n).resize(MESSAGE_LINE_MAX);
  if (n < MESSAGE_LINES_MAX) Line(n + 1) = (tail + Line(n + 1)).substr(0, MESSAGE_LINE_MAX);
}

/* Type lines from line n on until an empty line or line 150 is done. */
static void TypeLines(int n) {
  for (; n <= MESSAGE_LINES_MAX; n++) {
    LinePrefix(n);
    if (!Line(n).empty()) PrintPassingControls(0, ShownMessageText(Line(n), false));
    InputTextLine(n);
    KeepLineWidth(n);
    if (Line(n).empty()) return;
  }
  SetColor(COLOR_RED);
  Print(1, "Message Full (150 lines).");
}

static void ListLines() {
  int count = TextLineCount();
  PrintNewlines(1);
  Term.LineCount = 0;
  for (int n = 1; n <= count; n++) {
    LinePrefix(n);
    PrintPassingControls(1, ShownMessageText(Line(n), false));
    Term.LineCount++;
    if (MorePrompt() == 1 || CheckAbort()) return;
  }
}

static void DeleteLines(int first, int last) {
  int k = last - first + 1;
  for (int n = first; n <= MESSAGE_LINES_MAX; n++) Line(n) = n + k <= MESSAGE_LINES_MAX ? Line(n + k) : "";
}

static void ShowEditorHelp() {
  static const char *const HELP[] = {
      "(S)ave the message       (A)bort it             (C)ontinue typing",
      "(L)ist the text          (E)dit line #          (D)elete lines # to #",
      "(I)nsert before line #   (Q)uote the message you answer",
      "Lines wrap by themselves; an empty line brings you back here.",
  };
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  for (const char *line : HELP) Print(1, line);
}

/* The number given after a command letter (E 5), or asked. */
static int CommandNumber(size_t word, const std::string &prompt) {
  if (Term.WordCount > static_cast<int>(word)) {
    bool digits = false;
    long n = LeadingNumber(Term.InputWords[word], &digits);
    return digits && n > 0 && n <= MESSAGE_LINES_MAX ? static_cast<int>(n) : -1;
  }
  return AskLineNumber(prompt, nullptr);
}

static void BadLine() {
  SetColor(COLOR_RED);
  Print(1, "No Such Line!");
}

int RunLineEditor(const EditorContext &ctx) {
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  Print(1, "Enter your text: up to 150 lines of 72 characters; an empty line ends.");
  TypeLines(TextLineCount() + 1);
  for (;;) {
    PrintNewlines(1);
    SetColor(COLOR_CYAN);
    Print(1, "(S)ave, (A)bort, (C)ontinue, (L)ist, (E)dit #, (D)elete #, (I)nsert #, (Q)uote, (H)elp");
    SetColor(COLOR_GREEN);
    InputLine(20, 12, 0, "Text Entry Command", nullptr);
    char c = Term.WordCount ? AsciiUpper(Term.InputWords[0][0]) : 'H';
    int count = TextLineCount();
    if (c == 'S') {
      if (count > 0) return EDITOR_SAVE;
      SetColor(COLOR_RED);
      Print(1, "There is no text to save.");
    } else if (c == 'A') {
      SetColor(COLOR_RED);
      AskYesNo("Abort this Message", "N");
      if (Term.AnsweredYes) return EDITOR_ABORT;
    } else if (c == 'C') {
      TypeLines(count + 1);
    } else if (c == 'L') {
      ListLines();
    } else if (c == 'E') {
      int n = CommandNumber(1, "Line to Edit");
      if (n < 1 || n > count) {
        if (n != 0) BadLine();
        continue;
      }
      LinePrefix(n);
      PrintPassingControls(0, ShownMessageText(Line(n), false));
      InputTextLine(n);
      KeepLineWidth(n);
    } else if (c == 'D') {
      int first = CommandNumber(1, "First Line to Delete");
      if (first < 1 || first > count) {
        if (first != 0) BadLine();
        continue;
      }
      int last = Term.WordCount > 2 ? CommandNumber(2, "") : first;
      if (last < first) last = first;
      if (last > count) last = count;
      DeleteLines(first, last);
    } else if (c == 'I') {
      int n = CommandNumber(1, "Insert Before Line");
      if (n < 1 || n > count || count >= MESSAGE_LINES_MAX) {
        if (n != 0) BadLine();
        continue;
      }
      InsertMessageLines(n, {std::string()});
      LinePrefix(n);
      InputTextLine(n);
      KeepLineWidth(n);
    } else if (c == 'Q') {
      int first = 0, last = 0;
      if (!ctx.Original) {
        SetColor(COLOR_RED);
        Print(1, "There is no message to quote.");
      } else if (AskQuoteRange(*ctx.Original, &first, &last)) {
        InsertMessageLines(count + 1, QuoteLines(*ctx.Original, first, last));
      }
    } else {
      ShowEditorHelp();
    }
  }
}

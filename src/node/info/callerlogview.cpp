/*
** callerlogview.cpp -- ViewCallerLog, SearchCallerLog, ShowLogEntry and
** the colours of log lines.  See callerlogview.h.
**
** The colour of a line is decided on its text padded to the full 77
** characters, as the line stands in the file: the prefix "Wrong Password! "
** ends in a blank, and the log's own "Wrong Password!" line has that
** blank only as padding.
*/
#include "info/callerlogview.h"

#include <memory>
#include <new>

#include "call/callerlog.h"
#include "call/fatal.h"
#include "call/state.h"
#include "display/more.h"
#include "info/boolsearch.h"
#include "info/infotext.h"
#include "records/config.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/termstate.h"

static const int64_t LINE_SIZE = CALLER_LOG_ENTRY_SIZE;

/* ---------------------------------------------------------- colours */

struct ColourGroup {
  TextColor colour;
  const char *const *prefixes;
};

static const char *const RED_PREFIXES[] = {"Wrong Password! ",
                                           "User's Name is",
                                           "(Alt-",
                                           "Event #",
                                           "Lock Out",
                                           "No Conferences",
                                           "No New Users",
                                           "Excessive Logon P",
                                           "File Does Not Exist on the",
                                           "New User Refus",
                                           "Security Level ",
                                           "Sorry, this is",
                                           "User has no Conference",
                                           "User is Locked",
                                           "Conference # 0 Not A",
                                           nullptr};
static const char *const YELLOW_PREFIXES[] = {"(",
                                              "Auto Page",
                                              "Edited Desc",
                                              "Edited Info",
                                              "Questionnaire Page",
                                              "Quick User Edit",
                                              "Remote DOS E",
                                              "SysOp Paged",
                                              "Viewed Callers",
                                              "Viewed Text File",
                                              "File Does Not Exist! (",
                                              "Message Move",
                                              "Message Recov",
                                              "Searched Caller",
                                              nullptr};
static const char *const GREEN_PREFIXES[] = {"Answered Questio", "Back from Door", "Insufficient Sec",
                                             "Message Forward",  "Message Kill",   "Online User U",
                                             "SysOp Chat",       "SysOp Shell",    nullptr};
static const char *const MAGENTA_PREFIXES[] = {"Download: ",
                                               "File Would Ex",
                                               "Insufficient Time R",
                                               "Invalid ",
                                               "Listing F",
                                               "Search for New F",
                                               "Searching for ",
                                               "Upload: ",
                                               "Using a Compress",
                                               "Compressed File Not",
                                               nullptr};
static const char *const CYAN_PREFIXES[] = {"********", nullptr};

/* In the order in which they are tried: the first group with a match. */
static const ColourGroup COLOUR_GROUPS[] = {
    {COLOR_RED, RED_PREFIXES},         {COLOR_YELLOW, YELLOW_PREFIXES}, {COLOR_GREEN, GREEN_PREFIXES},
    {COLOR_MAGENTA, MAGENTA_PREFIXES}, {COLOR_CYAN, CYAN_PREFIXES},
};

/* Whether the line, padded to LOG_LINE_TEXT, holds prefix at the text's
** position (compared in place: every line of a listing is coloured). */
static bool TextBegins(const std::string &line, const char *prefix) {
  size_t at = LOG_TEXT_POSITION;
  for (; *prefix; prefix++, at++) {
    if (at >= LOG_LINE_TEXT) return false;
    char c = at < line.size() ? line[at] : ' ';
    if (c != *prefix) return false;
  }
  return true;
}

TextColor LogLineColour(const std::string &line) {
  for (const ColourGroup &g : COLOUR_GROUPS)
    for (const char *const *p = g.prefixes; *p; p++)
      if (TextBegins(line, *p)) return g.colour;
  return COLOR_WHITE;
}

void ColourLogLine(const std::string &line) { SetColor(LogLineColour(line)); }

/* ------------------------------------------------------ shared steps */

std::string CallerLogPathOf(int node) { return SystemConfig.CallerLogBase + std::to_string(node); }

static bool IsSeparator(const char *line) { return line[LOG_SEPARATOR_POSITION] == '*'; }

/* The node whose log to read: the command's first argument, else the
** answer to the question.  0 when the command is to end: no answer, or a
** number that is no node of this system (one line end then). */
static int AskLogNode(const char *prompt) {
  std::string answer;
  if (Term.WordCount > 1) {
    answer = Term.InputWords[1];
  } else {
    PrintNewlines(1);
    SetColor(COLOR_GREEN);
    InputLine(2, 2, 0, prompt, nullptr);
    if (Term.WordCount == 0) return 0;
    answer = Term.InputWords[0];
  }
  long node = LeadingNumber(answer);
  if (node < 1 || node > SystemConfig.NodeCount) {
    PrintNewlines(1);
    return 0;
  }
  return static_cast<int>(node);
}

/* A node's log open for reading.  Closed when it goes out of scope, so a
** call that ends in the middle of a listing leaves no file open. */
struct OpenLog {
  DosFile file;
  ~OpenLog() { FileClose(&file); }
};

/* Open node n's log read-only, deny none; a missing log is made empty. */
static void OpenNodeLog(int node, OpenLog *log) {
  if (FileOpen(&log->file, CallerLogPathOf(node), FileAccess::Read, FileShare::DenyNone, FILE_CREATE) != 0)
    FatalError("Could Not Open Alternate Node's Callers File");
}

/* One line as it is shown: cut after 77 characters, blanks at the end
** removed, in its colour, with a line end; then counted. */
static void ShowLogLine(const char *raw) {
  std::string line(raw, LOG_LINE_TEXT);
  ColourLogLine(line);
  PrintBlankingControls(1, WithoutTrailingBlanks(line));
  Term.LineCount++;
}

/* After a line: 1 when the caller stopped the output (Ctrl-X, or No at
** the More prompt), 0 to go on.  moreStopped tells which. */
static int StopAfterLine(bool *moreStopped) {
  *moreStopped = false;
  if (CheckAbort() == 1) return 1;
  if (MorePrompt() == 1) {
    *moreStopped = true;
    return 1;
  }
  return 0;
}

static int64_t LineCountOf(DosFile *log) { return WholeRecords(log, CALLER_LOG_ENTRY_SIZE); }

/* The log's read buffer, or fatal when it cannot be had. */
static std::unique_ptr<char[]> SearchBuffer() {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[SEARCH_CHUNK_LINES * LINE_SIZE]);
  if (!buffer) FatalError("Cannot Allocate Search Buffer");
  return buffer;
}

/* Visit the lines below lineCount newest first, read backwards in chunks
** of SEARCH_CHUNK_LINES, each from its newest line to its oldest, so that
** an entry split over two chunks is seen as one.  visit(raw, index) returns
** 1 to stop; a line that cannot be read ends the walk. */
template <typename Visit>
static void WalkLogBackwards(DosFile *log, int64_t lineCount, Visit visit) {
  std::unique_ptr<char[]> buffer = SearchBuffer();
  for (int64_t end = lineCount; end > 0;) {
    int64_t start = end > SEARCH_CHUNK_LINES ? end - SEARCH_CHUNK_LINES : 0;
    size_t bytes = static_cast<size_t>((end - start) * LINE_SIZE);
    if (FileReadAt(log, start * LINE_SIZE, buffer.get(), bytes) != static_cast<long>(bytes)) return;
    for (int64_t i = end - 1; i >= start; i--)
      if (visit(buffer.get() + (i - start) * LINE_SIZE, i)) return;
    end = start;
  }
}

/* --------------------------------------------------- ViewCallerLog */

void ViewCallerLog() {
  int node = AskLogNode("View Which Node's Callers Log, (Enter)=abort");
  if (node == 0) return;
  OpenLog log;
  OpenNodeLog(node, &log);
  LogCaller(0, "Viewed Callers Log of Node " + std::to_string(node));
  PrintNewlines(1);
  int64_t lines = LineCountOf(&log.file);
  Term.LineCount = 0;
  WalkLogBackwards(&log.file, lines, [](const char *raw, int64_t) {
    ShowLogLine(raw);
    bool moreStopped;
    if (!StopAfterLine(&moreStopped)) return 0;
    if (moreStopped) PrintNewlines(1);
    return 1;
  });
  FileClose(&log.file);
  PrintNewlines(1);
  ResetPaging();
}

/* ----------------------------------------------------- ShowLogEntry */

int ShowLogEntry(DosFile *log, int64_t s, int64_t lineCount) {
  int64_t last = s;
  for (int64_t i = s + 1; i < lineCount; i++) {
    char head[LOG_SEPARATOR_POSITION + 1];
    if (FileReadAt(log, i * LINE_SIZE, head, sizeof head) != static_cast<long>(sizeof head)) break;
    if (IsSeparator(head)) break;
    last = i;
  }
  char raw[CALLER_LOG_ENTRY_SIZE];
  for (int64_t i = last; i >= s; i--) {
    if (ReadRecordAt(log, i, raw, sizeof raw) != 0) return 0;
    ShowLogLine(raw);
    bool moreStopped;
    if (i > s && StopAfterLine(&moreStopped)) return 1;
  }
  return 0;
}

/* -------------------------------------------------- SearchCallerLog */

/* The text of a line as the search compares it, in *line (one buffer for
** the whole search): without the blanks at its end, in upper case. */
static void SearchedText(const char *raw, std::string *line) {
  size_t n = LOG_LINE_TEXT;
  while (n > 0 && raw[n - 1] == ' ') n--;
  line->assign(raw, n);
  for (char &c : *line) c = AsciiUpper(c);
}

/* Feed one line to the entry's term state; at a separator judge the
** entry that begins there.  1 when the search is to end. */
static int SearchLine(DosFile *log, const char *raw, int64_t index, int64_t lineCount,
                      const SearchExpression &expression, TermState *terms, std::string *line) {
  SearchedText(raw, line);
  MatchParsedTerms(MATCH_PLAIN_TEXT, terms, expression, *line);
  if (!IsSeparator(raw)) return 0;
  if (EvaluateTerms(expression, terms) == 1) return ShowLogEntry(log, index, lineCount);
  return 0;
}

/* Judge the log's entries newest first, looking for Ctrl-X every
** SEARCH_ABORT_LINES lines. */
static void SearchLines(DosFile *log, int64_t lineCount, const SearchExpression &expression) {
  TermState terms;
  std::string line;
  int64_t sinceCheck = 0;
  WalkLogBackwards(log, lineCount, [&](const char *raw, int64_t i) {
    if (SearchLine(log, raw, i, lineCount, expression, &terms, &line)) return 1;
    if (++sinceCheck < SEARCH_ABORT_LINES) return 0;
    sinceCheck = 0;
    return CheckAbort() == 1 ? 1 : 0;
  });
}

void SearchCallerLog() {
  int node = AskLogNode("Search Through Which Node's Callers Log, (Enter)=abort");
  if (node == 0) return;
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(SEARCH_EXPRESSION_MAX, 0, 0, "Text to Search for in an Entry, (&, (), | Allowed), (Enter)=abort", nullptr);
  if (Term.WordCount == 0) return;
  std::string expression = UpperText(Term.InputBuffer);
  OpenLog log;
  OpenNodeLog(node, &log);
  int64_t lines = LineCountOf(&log.file);
  LogCaller(0, "Searched Callers Log of Node " + std::to_string(node) + " for (" + expression + ")");
  PrintNewlines(1);
  Term.LineCount = 0;
  SearchLines(&log.file, lines, ParseExpression(expression));
  FileClose(&log.file);
  ResetPaging();
  PrintNewlines(1);
}

/*
** page.cpp -- PageSysop, the sysop's hours and the page tune file.  See
** page.h.
*/
#include "sysop/page.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "call/calendar.h"
#include "call/callerlog.h"
#include "call/state.h"
#include "messages/comment.h"
#include "multinode/noderecord.h"
#include "platform/files.h"
#include "records/config.h"
#include "sysop/tune.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static const int CTRL_Z = 26;

/* ---------------------------------------------------- the tune file */

/* The page tune file, read through a small buffer as a text file. */
struct TuneFile {
  DosFile file;
  char buffer[512];
  long have = 0; /* bytes in the buffer */
  long at = 0;   /* next byte to hand out */
  bool ended = false;
};

/* The next byte of the text, or -1 at its end (the file's, or a Ctrl-Z). */
static int TuneByte(TuneFile *t) {
  if (t->at >= t->have) {
    if (t->ended) return -1;
    t->have = FileRead(&t->file, t->buffer, sizeof t->buffer);
    t->at = 0;
    if (t->have <= 0) {
      t->have = 0;
      t->ended = true;
      return -1;
    }
  }
  int c = static_cast<unsigned char>(t->buffer[t->at++]);
  if (c == CTRL_Z) {
    t->ended = true;
    t->have = t->at = 0;
    return -1;
  }
  return c;
}

/* One line of at most max characters, without its line end; 0 when the
** text has ended before it. */
static int ReadTuneLine(TuneFile *t, size_t max, std::string *line) {
  line->clear();
  int c = 0;
  bool any = false;
  while (line->size() < max && (c = TuneByte(t)) >= 0) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') line->push_back(static_cast<char>(c));
  }
  return any ? 1 : 0;
}

static void RewindTune(TuneFile *t) {
  FileSeek(&t->file, 0, SEEK_SET);
  t->have = t->at = 0;
  t->ended = false;
}

/* The repetitions line 1 asks for, within 0 ... TUNE_MAX_REPETITIONS. */
static int Repetitions(const std::string &first) {
  long n = strtol(first.c_str(), nullptr, 10);
  if (n < 0) return 0;
  return n > TUNE_MAX_REPETITIONS ? TUNE_MAX_REPETITIONS : static_cast<int>(n);
}

/* ---------------------------------------------------------- the keys */

int CheckPageKeys() {
  int key = PollLocalKey();
  if (Term.PageState == PAGE_ANSWERED || Term.PageState == PAGE_ABORTED) return 1; /* a sysop key did */
  if (key == ' ') {
    Term.PageState = PAGE_ANSWERED;
    return 1;
  }
  if (CheckAbort()) {
    Term.PageState = PAGE_ABORTED;
    return 1;
  }
  /* CheckAbort keeps the sysop's keys in the type-ahead (the caller's are
  ** dropped while the tune plays): a space among them answers too. */
  for (int k; (k = TakeTypeAhead()) >= 0;) {
    if (k == ' ') {
      Term.PageState = PAGE_ANSWERED;
      return 1;
    }
  }
  return 0;
}

/* ---------------------------------------------------------- the page */

/* The invisible page shows the caller nothing: its line ends and colours
** go to the local screen alone. */
static void PageNewline(bool invisible) {
  if (invisible)
    LocalWrite("\r\n");
  else
    PrintNewlines(1);
}

static void PageColor(bool invisible, TextColor colour) {
  if (!invisible)
    SetColor(colour);
  else if (Caller.TerminalType == TerminalKind::AnsiColour)
    LocalWrite(ColorSequence(colour));
}

static void MarkSysopPaged(int on) {
  Node.NodeBuffer.SysopPaged = static_cast<int16_t>(on);
  WriteNodeRecord(OwnNodeIndex(), false);
}

static const char *PageLogText(int mode) {
  if (mode == PAGE_MODE_NORMAL) return "SysOp Paged";
  if (mode == PAGE_MODE_QUESTIONNAIRE) return "Questionnaire Page";
  return "Auto Page";
}

static void AnnouncePage(int mode) {
  switch (mode) {
    case PAGE_MODE_NORMAL: Print(0, "Paging SysOp, (Ctrl-X) Aborts, Please Wait "); break;
    case PAGE_MODE_INVISIBLE_AUTO: LocalWrite("SysOp: Invisible Auto Page!\r\n"); break;
    case PAGE_MODE_VISIBLE_AUTO: Print(0, "Auto Paging SysOp!  Please Wait ."); break;
    default: Print(0, "Paging SysOp, Please Wait ."); break;
  }
}

/* One repetition: a dot for the caller, then every tune line.  Returns
** the milliseconds played, or -1 when the page ended meanwhile. */
static int64_t PlayRepetition(TuneFile *t, int mode) {
  RewindTune(t);
  Term.PageTuneRunning = 1;
  if (mode != PAGE_MODE_INVISIBLE_AUTO) Print(0, ".");
  std::string line;
  ReadTuneLine(t, TUNE_FIRST_LINE_MAX, &line);
  int64_t played = 0;
  while (ReadTuneLine(t, TUNE_LINE_MAX, &line)) {
    played += TunePlayer(line);
    if (Term.PageState == PAGE_ANSWERED || Term.PageState == PAGE_ABORTED) return -1;
  }
  Term.PageTuneRunning = 0;
  return played;
}

/* Ring the tune file until answered, given up or played out. */
static void RingTune(int mode) {
  TuneFile t;
  if (FileOpen(&t.file, SystemConfig.PageTunePath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return;
  std::string first;
  if (ReadTuneLine(&t, TUNE_FIRST_LINE_MAX, &first)) {
    int repetitions = Repetitions(first);
    for (int count = 1; count <= repetitions; count++) {
      int64_t played = PlayRepetition(&t, mode);
      /* A file with nothing to play would only send dots: once is enough. */
      if (played <= 0) break;
    }
  }
  FileClose(&t.file);
}

/* The page ended unanswered: what the caller is told. */
static void TellUnanswered(int mode) {
  int state = Term.PageState;
  if (mode == PAGE_MODE_INVISIBLE_AUTO) return;
  if (state == PAGE_MODE_INVISIBLE_AUTO || state == PAGE_MODE_QUESTIONNAIRE) return;
  PrintNewlines(1);
  if (state == PAGE_MODE_VISIBLE_AUTO) return;
  SetColor(COLOR_RED);
  Print(2, state == PAGE_ABORTED ? "SysOp Page Aborted!" : "SysOp Not Responding, Try Leaving a Message.");
}

void PageSysop(int mode) {
  if (mode < PAGE_MODE_NORMAL || mode > PAGE_MODE_QUESTIONNAIRE) mode = PAGE_MODE_NORMAL;
  bool invisible = mode == PAGE_MODE_INVISIBLE_AUTO;
  Term.PageState = mode;
  PageNewline(invisible);
  LogCaller(0, PageLogText(mode));
  if (mode == PAGE_MODE_NORMAL && !Node.PageBell && WithinSysopHours() == 1) {
    SetColor(COLOR_RED);
    Print(2, "SysOp Not Available, Try Leaving a Message.");
    return;
  }
  PageColor(invisible, COLOR_RED);
  Term.TypeAheadBuffer.clear();
  LocalWrite("(Space)=answer page\r\n");
  MarkSysopPaged(1);
  PageColor(invisible, COLOR_CYAN);
  AnnouncePage(mode);
  RingTune(mode);
  Term.PageTuneRunning = 0;
  MarkSysopPaged(0);
  if (Term.PageState != PAGE_ANSWERED) TellUnanswered(mode);
}

/* ---------------------------------------------------- the commands */

void PageSysopCommand() {
  if (Connection.LocalLogon) {
    SetColor(COLOR_RED);
    Print(2, "Page is for Remote Users Only!");
    return;
  }
  PageSysop(PAGE_MODE_NORMAL);
  int state = Term.PageState;
  if (state != PAGE_ANSWERED && state != PAGE_ABORTED) {
    SetColor(COLOR_GREEN);
    AskYesNo("Leave a Message for the SysOp", "Y");
    if (!Term.AnsweredNo) CommentToSysop("");
  }
}

void PageBellCommand() {
  Node.PageBell = Node.PageBell ? 0 : 1;
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  Print(2, Node.PageBell ? "Page Bell On ..." : "Page Bell Off ...");
  Node.NodeBuffer.PageBell = static_cast<uint8_t>(Node.PageBell);
  Node.NodeBuffer.BeepsOn = static_cast<uint8_t>(Node.BeepsOn);
  WriteOwnNodeRecordKeepingRequests();
  DrawStatusLines();
}

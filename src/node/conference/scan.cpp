/*
** scan.cpp -- the registration display, the scan grid editor and the
** yes/no scan walk.  See scan.h.
*/
#include "conference/scan.h"

#include "call/state.h"
#include "conference/conference.h"
#include "platform/text.h"
#include "records/user_record.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

const char *const FLAG_RULER = "              (01234567890123456789012345678901234567890123456789)";

/* What the flag rows are shown in, after the label (14 blanks and the
** brackets, like the ruler). */
static const char ROW_INDENT[] = "              ";

std::string FlagRowLabel(int row) {
  static const char *const LABELS[FLAG_ROWS] = {"Confs 000-049", "Confs 050-099", "Confs 100-149", "Confs 150-199"};
  if (row < 1 || row > FLAG_ROWS) return "";
  return LABELS[row - 1];
}

std::string FlagRowOf(const std::string &flags, int row) {
  std::string out(FLAG_ROW_WIDTH, ' ');
  if (row < 1 || row > FLAG_ROWS) return out;
  size_t start = static_cast<size_t>(row - 1) * FLAG_ROW_WIDTH;
  for (size_t i = 0; i < FLAG_ROW_WIDTH && start + i < flags.size(); i++) out[i] = flags[start + i];
  return out;
}

/* Flags are shown as they are: a row is never read for macros. */
/* ------------------------------------------------------------ display */

/* The four labelled rows of one flag set, one line end after each and
** lastNewlines after the fourth. */
static void ShowLabelledRows(const std::string &flags, int lastNewlines) {
  SetColor(COLOR_YELLOW);
  for (int row = 1; row <= FLAG_ROWS; row++)
    PrintPassingControls(row == FLAG_ROWS ? lastNewlines : 1, FlagRowLabel(row) + ": " + FlagRowOf(flags, row));
}

void ShowConferenceFlags() {
  SetColor(COLOR_MAGENTA);
  Print(1, "Registered In Conferences:");
  SetColor(COLOR_CYAN);
  Print(1, FLAG_RULER);
  ShowLabelledRows(Caller.RegisteredFlags, 2);
  SetColor(COLOR_MAGENTA);
  Print(1, "Conferences To Scan:");
  SetColor(COLOR_CYAN);
  Print(1, FLAG_RULER);
  ShowLabelledRows(Caller.ScanFlags, 1);
}

void ShowFlagRow(int row, const std::string &flags) {
  std::string shift = AnsiCaller() ? " " : "";
  SetColor(COLOR_CYAN);
  Print(1, shift + FLAG_RULER);
  SetColor(COLOR_GREEN);
  PrintPassingControls(1, shift + ROW_INDENT + "(" + FlagRowOf(flags, row) + ")");
}

/* --------------------------------------------------------- the grid */

/* ScanFlags as 200 characters, so that every row can be stored. */
static void MakeScanFlagsWhole() {
  std::string &flags = Caller.ScanFlags;
  if (flags.size() != static_cast<size_t>(CONFERENCE_COUNT)) flags.resize(CONFERENCE_COUNT, ' ');
}

/* Row 1-4 of flags shown and asked for, pre-filled with its marks. */
static void AskFlagRow(int row, const std::string &flags) {
  ShowFlagRow(row, flags);
  SetColor(COLOR_YELLOW);
  Term.KeepLeadingSpace = 1;
  Term.MarkWithX = 1;
  InputLine(FLAG_ROW_WIDTH, FLAG_ROW_WIDTH, 0, FlagRowLabel(row), FlagRowOf(flags, row));
  Term.MarkWithX = 0;
}

/* Row 1-4 of ScanFlags asked again: the answer, padded with blanks to 50,
** becomes the row.  Leading blanks are kept (they place the marks), and
** every character typed other than a blank is entered as 'X', so that the
** caller sees exactly the marks he gets. */
static void EditScanRow(int row) {
  AskFlagRow(row, Caller.ScanFlags);
  MakeScanFlagsWhole();
  Caller.ScanFlags.replace(static_cast<size_t>(row - 1) * FLAG_ROW_WIDTH, FLAG_ROW_WIDTH,
                           PaddedTo(Term.InputBuffer, FLAG_ROW_WIDTH));
}

void EditRegistrationRows(std::string *flags) {
  flags->resize(static_cast<size_t>(FLAG_ROWS) * FLAG_ROW_WIDTH, ' ');
  for (int row = 1; row <= FLAG_ROWS; row++) {
    AskFlagRow(row, *flags);
    if (Term.WordCount > 0)
      flags->replace(static_cast<size_t>(row - 1) * FLAG_ROW_WIDTH, FLAG_ROW_WIDTH,
                     PaddedTo(Term.InputBuffer, FLAG_ROW_WIDTH));
  }
}

void EditScanGrid() {
  SetColor(COLOR_MAGENTA);
  Print(2, "Place an 'X' Below a Conference # to Scan/Auto Read that Conference.");
  for (int row = 1; row <= FLAG_ROWS; row++) EditScanRow(row);
}

/* ------------------------------------------------------ the yes/no walk */

/* Offer conference c (open already): 1 when the caller quit the walk. */
static int OfferConference(int c) {
  bool marked = ConferenceFlagSet(Caller.ScanFlags, c);
  SetColor(COLOR_YELLOW);
  Print(0, "Scan ");
  SetColor(COLOR_RED);
  Print(0, Conference.CurrentConferenceRecord.Name + " (" + std::to_string(c) + ")");
  SetColor(COLOR_YELLOW);
  InputLine(1, 1, 0, " Conference, (Q)uit", marked ? "Y" : "N");
  char answer = Term.InputBuffer.empty() ? '\0' : Term.InputBuffer[0];
  if (answer == 'Q' || answer == 'q') return 1;
  if (!marked && Term.AnsweredYes) {
    MakeScanFlagsWhole();
    Caller.ScanFlags[static_cast<size_t>(c)] = 'X';
  } else if (marked && Term.AnsweredNo) {
    Caller.ScanFlags[static_cast<size_t>(c)] = ' ';
  }
  return 0;
}

void AskScanConferences() {
  int count = 0;
  PrintNewlines(1);
  int previous = Caller.CurrentConference;
  for (int c = 0; c <= MAX_CONFERENCE; c++) {
    if (!ConferenceFlagSet(Caller.RegisteredFlags, c)) continue;
    if (OpenConference(c) != 0) break; /* the rest of the file is missing */
    count++;
    if (OfferConference(c)) break;
  }
  OpenConference(previous);
  if (count == 0) {
    SetColor(COLOR_RED);
    Print(2, "There are no Conferences Available to You!");
  }
}

void ChooseScanMethod() {
  SetColor(COLOR_CYAN);
  AskYesNo("Use 'Yes/No' Update Method", "Y");
  if (Term.AnsweredNo)
    EditScanGrid();
  else
    AskScanConferences();
}

/*
** maintenance.cpp -- command 3.  See maintenance.h.
*/
#include "messages/maintenance.h"

#include <string>

#include "call/callerlog.h"
#include "call/state.h"
#include "messages/msgplace.h"
#include "platform/text.h"
#include "records/msgcheck.h"
#include "records/msgpack.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* The conference to work on: the command's first argument, else asked
** (Enter for the current one).  -1 for none. */
static int AskConference() {
  std::string word = CommandArgument("Conference Whose Messages to Maintain, (Enter)=current", 3, "");
  if (word.empty()) return Caller.CurrentConference;
  bool digits = false;
  long c = LeadingNumber(word, &digits);
  // Conference 0 is valid, so -1 and not 0 marks a bad answer. The upper bound is exclusive: a
  // number equal to CONFERENCE_COUNT is refused.
  return digits && c >= 0 && c < CONFERENCE_COUNT ? static_cast<int>(c) : -1;
}

static void CheckBase(const MessagePlace &place) {
  std::string problem;
  SetColor(COLOR_WHITE);
  PrintNewlines(1);
  MessageBase *b = place.Base;
  /* Under the lock when it can be had; a base too damaged for the lock
  ** protocol is looked at as it lies, to say what is wrong. */
  bool held = AcquireMessageBase(b, ShowMessageBaseLocked, nullptr) == MSGBASE_OK;
  if (!held) PeekBaseHeader(b);
  int r = CheckMessageBase(b, &problem);
  // Only a lock taken above is given back; the path through PeekBaseHeader holds none.
  if (held) UnlockMessageBase(b);
  // A base that refused the lock but passes the check still counts as damaged, so the "sound"
  // message appears only when the check ran under the lock.
  if (!held && r == MSGBASE_OK) {
    r = MSGBASE_CORRUPT;
    problem = "its header does not fit its files";
  }
  if (r == MSGBASE_OK) {
    Print(2, "The message base is sound: " + std::to_string(CountedEntries(b->Header)) + " numbers.");
  } else {
    SetColor(COLOR_RED);
    PrintPassingControls(2, "The message base is damaged: " + problem);
  }
}

static void PackBase(const MessagePlace &place) {
  SetColor(COLOR_RED);
  Print(1, "Renumbering moves every message to a new number: callers' last-read");
  Print(1, "pointers in this conference then point at other messages.");
  SetColor(COLOR_GREEN);
  // The answer decides the numbering only: after a no the pack still runs, with renumber false.
  AskYesNo("Renumber the Messages", "N");
  bool renumber = Term.AnsweredYes;
  SetColor(COLOR_MAGENTA);
  Print(0, "Packing ...");
  PackReport report;
  int r = PackMessageBase(place.Base, renumber, &report, ShowMessageBaseLocked, nullptr);
  // The width is that of "Packing ...", 7 + 1 + 3 = 11 characters; change both together.
  ClearLine(11);
  if (r == MSGBASE_CORRUPT) {
    SetColor(COLOR_RED);
    PrintPassingControls(2, "The base is damaged and was left as it is: " + report.Problem);
    return;
  }
  if (r != MSGBASE_OK) {
    SetColor(COLOR_RED);
    Print(2, "Disk Full: the base could not be packed and is left as it was.");
    return;
  }
  SetColor(COLOR_WHITE);
  Print(1, std::to_string(report.Kept) + " messages kept, " + std::to_string(report.Dropped) +
               " killed messages dropped" + (renumber ? ", numbered anew." : "."));
  Print(2, "Blocks: " + std::to_string(report.BlocksBefore) + " before, " + std::to_string(report.BlocksAfter) +
               " after.");
  // Both failure branches have returned by now, so the log records completed packs only.
  LogCaller(0, "Message Base Packed (Conf # " + std::to_string(place.Conference) + ")");
}

void MessageBaseMaintenance() {
  int c = AskConference();
  if (c < 0) {
    SetColor(COLOR_RED);
    Print(2, "No Such Conference!");
    return;
  }
  // Holds the base if another conference has to be opened. place.Base may then point at it, so it
  // must outlive every use of place.
  MessageBase other;
  MessagePlace place;
  if (!PlaceOfConference(c, &other, &place)) {
    SetColor(COLOR_RED);
    Print(2, "No Such Conference!");
    return;
  }
  SetColor(COLOR_GREEN);
  InputLine(1, 1, 0, "(C)heck or (P)ack the Message Base, (Enter)=neither", nullptr);
  // No answer becomes a blank, which matches neither choice, and control still reaches LeavePlace.
  char choice = Term.WordCount ? AsciiUpper(Term.InputWords[0][0]) : ' ';
  if (choice == 'C') CheckBase(place);
  if (choice == 'P') PackBase(place);
  // Closes the base only if it was opened into other; the current conference's base stays open for
  // the commands that follow.
  LeavePlace(place, &other);
}

/*
** join.cpp -- the join command (J, and A for the main board): reading the
** target from the command line or the question, the checks in their order,
** the caller log line and the news file once per call.
**
** The checks come in a fixed order, each with its own text, and the
** current conference changes only when every check has passed and the
** conference opened: a refused join leaves the caller where he was.
*/
#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/displayfile.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/user_record.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* Longest answer to the join question. */
static const int JOIN_ANSWER_LENGTH = 40;

/* A number too large to be a conference, for digits beyond it. */
static const long TOO_LARGE = 100000;

static bool IsSeparator(char c) { return c == ' ' || c == ';'; }

std::string JoinArgumentOf(const std::string &commandLine) {
  size_t cut = commandLine.find_first_of(" ;");
  if (cut == std::string::npos) return "";
  size_t start = cut;
  while (start < commandLine.size() && IsSeparator(commandLine[start])) start++;
  return commandLine.substr(start);
}

int JoinTarget(const std::string &argument, int current, int *byName) {
  *byName = 0;
  if (argument == "+") return current + 1;
  if (argument == "-") return current - 1;
  if ((argument.size() > 0 && IsAsciiLetter(argument[0])) || (argument.size() > 1 && IsAsciiLetter(argument[1]))) {
    *byName = 1;
    return FindConferenceByName(argument);
  }
  long n = LeadingNumber(argument);
  return static_cast<int>(n > TOO_LARGE ? TOO_LARGE : n < -TOO_LARGE ? -TOO_LARGE : n);
}

/* A refusal: after a line end, in red, with two line ends behind it. */
static void Refuse(const char *text) {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, text);
}

/* The target asked for at the question; false when the caller pressed
** Enter (stay here). */
static bool AskJoinArgument(std::string *argument) {
  PrintNewlines(1);
  DisplayFile(SystemConfig.ConferenceListFile);
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(JOIN_ANSWER_LENGTH, 0, 0, "Enter Conference #/Name to Join, (+/-), (Enter)=stay here", nullptr);
  if (Term.InputBuffer.empty()) {
    PrintNewlines(1);
    return false;
  }
  *argument = Term.InputBuffer;
  return true;
}

void JoinConference(int mainBoard) {
  int target = 0;
  if (!mainBoard) {
    std::string argument;
    if (Term.WordCount > 1)
      argument = JoinArgumentOf(Term.InputBuffer);
    else if (!AskJoinArgument(&argument))
      return;
    int byName = 0;
    target = JoinTarget(argument, Caller.CurrentConference, &byName);
    if (byName && target < 0) {
      Refuse("Invalid Conference Name!");
      return;
    }
  }

  if (target < 0 || target > MAX_CONFERENCE) {
    Refuse("Invalid Conference Number!");
    return;
  }
  if (!ConferenceFlagSet(Caller.RegisteredFlags, target)) {
    Refuse("You do not have access to that Conference!");
    return;
  }
  if (target == Caller.CurrentConference) {
    PrintNewlines(1);
    return;
  }
  if (OpenConference(target) != 0) {
    Refuse("That Conference is not Available!");
    return;
  }

  PrintNewlines(1);
  SetColor(COLOR_RED);
  std::string joined = "Joined Conference: " + Conference.CurrentConferenceRecord.Name + " (" + std::to_string(target) +
                       ")";
  LogCaller(0, joined);
  Print(2, joined + ".");

  const std::string &news = Conference.CurrentConferenceRecord.NewsFile;
  if (target != 0 && !ConferenceFlagSet(Caller.NewsShownFlags, target) && !news.empty() && FileExists(news)) {
    DisplayFile(news);
    PrintNewlines(1);
    MarkConferenceNewsShown();
  }
}

void JoinCommand() { JoinConference(0); }

void MainBoardCommand() { JoinConference(1); }

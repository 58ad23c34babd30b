/*
** viewers.cpp -- ViewWelcomeOrNews and ViewTextFile.  See viewers.h.
*/
#include "info/viewers.h"

#include <string>

#include "call/callerlog.h"
#include "call/state.h"
#include "display/activeconference.h"
#include "display/displayfile.h"
#include "info/infotext.h"
#include "platform/files.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* The command word of the text file viewer in CommandLevels. */
static const char *const VIEW_TEXT_FILE_COMMAND = "4";

/* ------------------------------------------------ welcome and news */

static void ShowWelcome() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(1, SystemConfig.BbsName + " (Node " + SystemConfig.NodeNumberText + ")");
  Print(2, std::string("Tarnwick v") + TARN_VERSION);
  DisplayFile(SystemConfig.WelcomeFile);
  PrintNewlines(1);
}

static void ShowNews() {
  PrintNewlines(1);
  DisplayFile(ActiveConference().NewsFile);
  PrintNewlines(1);
}

void ViewWelcomeOrNews() {
  // The word after the command is tried first, so "I W" shows the welcome without a question.
  // Without such a word, or with one beginning with neither W nor N, the loop asks until it gets
  // W, N or an empty answer.
  std::string choice = Term.WordCount > 1 ? Term.InputWords[1] : std::string();
  for (;;) {
    if (choice.empty()) {
      PrintNewlines(1);
      SetColor(COLOR_GREEN);
      InputLine(1, 1, 0, "View: (W)elcome, (N)ews, (Enter)=abort", nullptr);
      if (Term.WordCount == 0) {
        PrintNewlines(1);
        return;
      }
      choice = Term.InputWords[0];
    }
    // The first letter alone decides, in either case: "n" and "News" both show the news. choice
    // cannot be empty here, since an empty one was replaced by an answer above.
    char c = UpperText(choice.substr(0, 1))[0];
    if (c == 'W') {
      ShowWelcome();
      return;
    }
    if (c == 'N') {
      ShowNews();
      return;
    }
    // Forgetting the unknown word makes the next pass ask; if it stayed, the loop would test the
    // same word for ever.
    choice.clear();
  }
}

/* --------------------------------------------------- text file view */

/* The path to view: the command's first argument whole, else the answer
** to the question; empty when the caller gave none. */
static std::string PathToView() {
  if (Term.WordCount > 1) {
    std::string path = FirstArgument(Term.CommandLine);
    // The split word stands in when FirstArgument yields nothing, so a command with an argument
    // goes on without the question.
    return path.empty() ? Term.InputWords[1] : path;
  }
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(MAX_ANSWER, 0, 0, "Full Path/Name of File to View, (Enter)=quit", nullptr);
  if (Term.WordCount == 0) {
    PrintNewlines(1);
    return "";
  }
  // The whole buffer is taken, not its first word, so a path with a blank in it stays in one
  // piece.
  return Term.InputBuffer;
}

void ViewTextFile() {
  if (Caller.User.SecurityLevel < CommandLevel(VIEW_TEXT_FILE_COMMAND)) return;
  std::string path = PathToView();
  if (path.empty()) return;
  path = UpperText(path);
  PrintNewlines(1);
  if (!FileExists(path)) {
    std::string text = "File Does Not Exist! (" + path + ")";
    SetColor(COLOR_RED);
    PrintBlankingControls(1, text);
    LogCaller(0, text);
    PrintNewlines(1);
    return;
  }
  SetColor(COLOR_WHITE);
  // These are set once the file is known to exist, right before DisplayFile; the early returns
  // above leave them as they were.
  Term.BreakAllowed = 1;
  Term.NoGraphicsVariant = 1;
  Term.NoSecurityVariant = 1;
  DisplayFile(path);
  PrintNewlines(1);
  LogCaller(0, "Viewed Text File (" + path + ")");
}

/*
** prompts.cpp -- CommandPrompt, HelpPrompt, ShowCommandHelp.  See
** prompts.h.
*/
#include "display/prompts.h"

#include <cstdio>

#include "call/state.h"
#include "display/activeconference.h"
#include "display/displayfile.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/callwatch.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* One menu file, shown whole without More prompts: 1 when it was not
** (missing, or stopped by the caller). */
static int ShowMenuFile(const std::string &name) {
  Term.MoreOff = 1;
  Term.BreakAllowed = 1;
  int result = DisplayFile(name);
  PrintNewlines(1);
  return result;
}

/* The menus of the current conference: 1 when the sysop menu was due and
** not shown whole, which skips the regular menu. */
static int ShowMenus() {
  const ConferenceRecord &conference = ActiveConference();
  if (Caller.User.SecurityLevel >= SystemConfig.SysopMenuLevel && ShowMenuFile(conference.SysopMenuFile) == 1) return 1;
  ShowMenuFile(conference.MenuFile);
  return 0;
}

void CommandPrompt() {
  for (;;) {
    if (!Caller.User.ExpertMode) ShowMenus();
    char text[40];
    snprintf(text, sizeof text, "(%d mins left) ", CallWatch.CheckTimeLeft());
    SetColor(COLOR_CYAN);
    Print(0, text);
    snprintf(text, sizeof text, " (%d)", Caller.CurrentConference);
    SetColor(COLOR_RED);
    Print(0, ActiveConference().Name + text);
    SetColor(COLOR_YELLOW);
    InputLine(250, 0, 0, " Conference Command", nullptr);
    if (Term.WordCount != 0) break;
  }
  Term.CommandLine = Term.InputBuffer;
  Term.InputBuffer = UpperText(Term.InputBuffer);
}

int HelpPrompt() {
  if (ShowMenus() == 1) return 1;
  SetColor(COLOR_GREEN);
  InputLine(2, 2, 0, "Command to Request Help On, (Enter)=abort", nullptr);
  if (Term.WordCount == 0)
    PrintNewlines(1);
  else
    ShowCommandHelp(Term.InputBuffer);
  return 0;
}

int HelpCommand() { return HelpPrompt() == 1 ? 0 : 1; }

bool HelpNameAllowed(const std::string &name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!IsAsciiLetterOrDigit(c)) return false;
  return true;
}

void ShowCommandHelp(const std::string &name) {
  if (name != "OE") PrintNewlines(1);
  /* A refused name is shown as a missing help file is: nothing. */
  if (HelpNameAllowed(name)) DisplayFile(SystemConfig.HelpPathPrefix + name);
  PrintNewlines(1);
}

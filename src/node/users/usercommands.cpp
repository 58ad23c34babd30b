/*
** usercommands.cpp -- UserSettings and the main-menu actions W, M, US
** and X.
** See usercommands.h.
*/
#include "users/usercommands.h"

#include <string>

#include "call/state.h"
#include "conference/scan.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/settings.h"
#include "users/userfile.h"
#include "users/userlist.h"
#include "users/userstats.h"

/* ----------------------------------------------------------- options */

/* The caller's level reaches the main-menu command's; otherwise he hears
** why, as at the command prompt. */
static bool LevelReaches(const char *command) {
  if (Caller.User.SecurityLevel >= CommandLevel(command)) return true;
  SetColor(COLOR_RED);
  Print(2, "Insufficient Security for Command!");
  return false;
}

// Works through a reference to the record's field, so the change is in Caller.User at once; any
// value other than 0 counts as on and becomes 0.
static void ToggleClearScreen() {
  int16_t &clear = Caller.User.ClearBeforeMessage;
  clear = clear ? 0 : 1;
  SetColor(COLOR_GREEN);
  Print(1, clear ? "Clear Screen Before Each Message On ..." : "Clear Screen Before Each Message Off ...");
}

static void ToggleExpertMode() {
  // The test comes before the field is touched, and LevelReaches has already told a refused caller
  // why, so nothing more is printed.
  if (!LevelReaches("X")) return;
  int16_t &expert = Caller.User.ExpertMode;
  expert = expert ? 0 : 1;
  SetColor(COLOR_WHITE);
  Print(1, expert ? "Expert Mode On ..." : "Expert Mode Off ...");
}

static void ChooseDefaultProtocol() {
  if (LevelReaches("T")) AskDefaultProtocol();
}

/* Carry out option key (upper case); unlisted keys do nothing, and the
** menu simply comes again. */
static void RunOption(char key) {
  switch (key) {
    case 'A': AskTerminalType(1); break;
    case 'B': AskBirthDate(); break;
    case 'C': AskCityState(); break;
    case 'D': AskDataPhone(); break;
    case 'F': AskFullScreenEditor(); break;
    case 'I': ShowConferenceFlags(); break;
    case 'L': AskPageLength(1); break;
    case 'M': ToggleClearScreen(); break;
    // The 1 lets the caller back out: an empty first answer keeps the old password.
    case 'P': ChangePassword(1); break;
    case 'S': ChooseScanMethod(); break;
    case 'T': ChooseDefaultProtocol(); break;
    case 'V': AskVoicePhone(); break;
    case 'X': ToggleExpertMode(); break;
    default: break;
  }
}

/* -------------------------------------------------------------- menu */

/* The menu and its question: the upper-cased key, or 0 for Enter alone. */
static char AskOption() {
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  Print(1, "(A)NSI On/Off, (C)ity/State, (V)oice Phone, (X)pert Mode On/Off, (F)S Editor,");
  Print(1, "(D)ata Phone, (B)irthdate, (L)ength, (P)assword, (M)essage Screen Clear,");
  Print(1, "Display Conference (I)nfo, (T)ransfer Protocol, (S)can Conferences");
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(1, 1, 0, "Change What, (Enter)=quit", nullptr);
  PrintNewlines(1);
  // This refers to the shared input buffer, not a copy, so the key is taken from it before another
  // question can overwrite it.
  const std::string &answer = Term.InputBuffer;
  if (answer.empty()) return 0;
  return AsciiUpper(answer[0]);
}

// Loops until AskOption returns 0. Typing x gives 'X', which flips expert mode and brings the menu
// back; Enter alone gives 0 and leads to the one save, which covers all the changes made.
void UserSettings() {
  ShowUserStatistics();
  for (;;) {
    char key = AskOption();
    if (key == 0) break;
    RunOption(key);
  }
  // SaveUser merges the fields changed here into the stored record, so an edit made meanwhile from
  // another node is kept.
  SaveUser();
}

/* ------------------------------------------------ main-menu actions */

int CommandUserSettings() {
  UserSettings();
  return 1;
}

int CommandScanSelection() {
  ChooseScanMethod();
  PrintNewlines(1);
  return 1;
}

int CommandUserList() {
  ListUsers();
  return 1;
}

// Flips the same field as ToggleExpertMode, but makes no level test of its own and does not save:
// the new mode stays in Caller.User until a later SaveUser.
void ExpertModeCommand() {
  int16_t &expert = Caller.User.ExpertMode;
  expert = expert ? 0 : 1;
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  Print(2, expert ? "Expert Mode On ..." : "Expert Mode Off ...");
}

/*
** logoff.cpp -- Goodbye, the G command.  See logoff.h.
*/
#include "session/logoff.h"

#include <cctype>

#include "session/state.h"
#include "startup/config.h"

/* G X: leave the program after the call, for callers at the exit level. */
static bool ExitWanted() {
  if (SessionState.WordCount < 2) return false;
  const std::string &word = SessionState.InputWords[1];
  return !word.empty() && toupper(static_cast<unsigned char>(word[0])) == 'X' &&
         SessionState.User.SecurityLevel >= SystemConfig.ExitCommandLevel;
}

void Goodbye() {
  bool exitWanted = ExitWanted();
  CloseOutCall();
  EndCall(exitWanted ? END_GOODBYE_EXIT : END_GOODBYE);
}

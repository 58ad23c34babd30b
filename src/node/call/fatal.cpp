/*
** fatal.cpp -- FatalError: farewell to a remote caller, the TARN.ERR line,
** the sysop's message and countdown, and the exit with code 3.
**
** It checks none of its own file operations: when TARN.ERR cannot be
** written the local message and the exit still happen.
*/
#include "call/fatal.h"

#include <cstdio>

#include "call/exit.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "records/config.h"

const char *const ERROR_LOG_NAME = "TARN.ERR";

/* Re-entry guard: a failure while failing must not loop. */
static int inFatalError = 0;

static void CountDown() {
  char line[96];
  for (int left = FATAL_COUNTDOWN_SECONDS; left > 0; left--) {
    snprintf(line, sizeof line, "Hit (Any Key) to Continue - Auto Resume in %d Seconds. \r", left);
    ExitSteps.LocalPlainWrite(line);
    int64_t until = MonotonicMs() + 1000;
    while (MonotonicMs() < until) {
      if (ExitSteps.LocalKeyWaiting()) {
        ExitSteps.ReadLocalRawKey();
        return;
      }
      SleepMs(20);
    }
  }
}

void AppendErrorLog(const std::string &text) {
  AppendTextFile(ERROR_LOG_NAME, "Fatal Error (" + DateText() + ", " + TimeText() + "): " + text + "\n");
}

void FatalError(const std::string &text) {
  if (inFatalError) ExitNode(EXIT_FATAL);
  inFatalError = 1;
  RestoreBreakHandler();
  if (!Connection.LocalLogon && !SystemConfig.NoModem && Caller.LoggedOn) {
    ExitSteps.SendRemote("\n\nFatal System Error: Please Call Back Later!\n\n");
    ExitSteps.HangUp();
  }
  AppendErrorLog(text);
  ExitSteps.LocalCursorShape(0);
  ExitSteps.LocalClearScreen();
  ExitSteps.LocalPlainWrite("*** Fatal Error:\n-> " + text + "\n\a");
  CountDown();
  try {
    ExitNode(EXIT_FATAL);
  } catch (...) {
    inFatalError = 0; /* the run is over; a test may start another */
    throw;
  }
}

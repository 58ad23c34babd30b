/*
** exit.cpp -- ResetSession and ExitNode.
*/
#include "session/exit.h"

#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/datafiles.h"
#include "terminal/console.h"
#include "terminal/serial.h"

// Sets the session's shared state to its start-of-call values, and at the end of a run undoes
// screen, line and break-handler setup before throwing the exit code to main.
void ResetSession() {
  SessionState.ModemResponse.clear();
  SessionState.LogonTime = ClockSeconds();
  SessionState.AllowedSeconds = 200;
  DrawStatusLines();
  SessionState.NewsShownFlags.assign(200, ' ');
  SessionState.RecordNumber = -1;
  SessionState.ChatAvailable = 1;
  SessionState.LogonTimeText = TimeTextShort();
  SessionState.Today = DateText();
  SessionState.User.PageLength = 24;
}

void ExitNode(int code) {
  FileClose(&DataFiles.CallerLog);
  // A door exit leaves the node record as it stands; an exit before NodeInfo is open has none to
  // reset.
  if (!SessionState.LeavingForDoor && FileIsOpen(&DataFiles.NodeInfo)) ResetOwnNodeRecord();
  RestoreBreakHandler();
  LocalCursorShape(1);
  LocalClearScreen();
  if (!SessionState.LocalLogon) {
    // Drained first, since pending output needs the line still held.
    DrainOutput();
    FossilDeinit();
  }
  VideoShutdown();
  throw NodeExit{code};
}

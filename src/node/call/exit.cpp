/*
** exit.cpp -- ExitNode.
*/
#include "call/exit.h"

#include "call/datafiles.h"
#include "call/state.h"
#include "platform/dos.h"
#include "platform/files.h"

// Shuts the node down in a fixed order through replaceable steps, then throws the exit code.
ExitStepTable ExitSteps;

void ExitNode(int code) {
  FileClose(&DataFiles.CallerLog);
  // The file may not be open yet when a fatal error ends start-up.
  if (!Node.LeavingForDoor && FileIsOpen(&DataFiles.NodeInfo)) ExitSteps.ResetOwnNodeRecord();
  RestoreBreakHandler();
  ExitSteps.LocalCursorShape(1);
  ExitSteps.LocalClearScreen();
  if (!Connection.LocalLogon) {
    ExitSteps.DrainOutput();
    ExitSteps.FossilDeinit();
  }
  ExitSteps.VideoShutdown();
  throw NodeExit{code};
}

/*
 * Gives each node test a fresh temporary directory and the same starting state at a fixed local
 * time, and closes the data files before that directory is removed.
 */
#include "nodefixture.h"

#include "call/callerlog.h"
#include "call/callernumber.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "records/config.h"
#include "startup/startup.h"

void NodeTest::SetUp() {
  dir = std::make_unique<TempDir>();
  ResetSystemConfig();
  ClearSessionState();
  InstallHooks();
  LogEntryCount = 0;
  CallerNumber = 0;
  ResetSignalFlags();
  SetFakeLocalTime(1991, 12, 20, 10, 42, 0);
}

void NodeTest::TearDown() {
  RestoreBreakHandler();
  ResetSignalFlags();
  CloseDataFiles();
  UseRealClock();
  dir.reset();
}

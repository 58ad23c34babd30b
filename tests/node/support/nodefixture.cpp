#include "nodefixture.h"

#include "platform/clock.h"
#include "session/callerlog.h"
#include "session/callernumber.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/datafiles.h"

void NodeTest::SetUp() {
  dir = std::make_unique<TempDir>();
  ResetSystemConfig();
  ClearSessionState();
  LogEntryCount = 0;
  CallerNumber = 0;
  SetFakeLocalTime(1991, 12, 20, 10, 42, 0);
}

void NodeTest::TearDown() {
  CloseDataFiles();
  UseRealClock();
  dir.reset();
}

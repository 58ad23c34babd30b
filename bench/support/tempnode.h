/*
** tempnode.h -- a node for the benchmarks that read files: a temporary
** directory made current, the configuration and the call's state reset,
** the fake caller line and console, and a caller on line for a day with
** a colour terminal and no More prompts.  The directory goes at the end.
*/
#ifndef TARN_BENCH_SUPPORT_TEMPNODE_H
#define TARN_BENCH_SUPPORT_TEMPNODE_H

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "call/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "terminal/console.h"

struct TempNode {
  std::string dir, previous;
  explicit TempNode(int level) {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ResetSystemConfig();
    ClearSessionState();
    SystemConfig.NodeCheckInterval = 0;
    FakeSerialReset();
    InstallSerialDriver(FakeSerialDriver());
    FakeConsoleReset();
    InstallConsoleBackend(FakeConsoleBackend());
    VideoInit();
    Caller.TerminalType = TerminalKind::AnsiColour;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 24 * 3600;
    Caller.User.SecurityLevel = static_cast<int16_t>(level);
    Caller.User.PageLength = 0;
  }
  ~TempNode() {
    VideoShutdown();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

#endif

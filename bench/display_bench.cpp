// Display files and the substitution pass: a 200-line ANSI menu shown to a
// colour caller (every line through Print with its checks, CheckAbort and
// the More prompt's decision), and one line of macros made ready.  The
// caller's line is the fake and the console headless (it shows nothing),
// so what is measured is the node's own work per line, the cell model's
// included, and not the copying of a test double.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "call/state.h"
#include "display/displayfile.h"
#include "display/substitute.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "terminal/console.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

namespace {

struct Node {
  std::string dir;
  Node() {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    std::string menu;
    for (int i = 1; i <= 200; i++)
      menu += "\x1b[1;3" + std::to_string(i % 8) + "m(" + std::to_string(i) +
              ") A menu entry of a usual length, $USERNAME$\x1b[0m\r\n";
    FILE *f = fopen((dir + "/MENUG").c_str(), "wb");
    fwrite(menu.data(), 1, menu.size(), f);
    fclose(f);
    ResetSystemConfig();
    ClearSessionState();
    SystemConfig.NodeCheckInterval = 0;
    FakeSerialReset();
    InstallSerialDriver(FakeSerialDriver());
    InstallConsoleBackend(HeadlessConsoleBackend());
    VideoInit();
    Caller.TerminalType = TerminalKind::AnsiColour;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 24 * 3600;
    Caller.UserName = "JOHN SMITH";
    Caller.User.SecurityLevel = 20;
    Caller.User.PageLength = 24;
  }
  ~Node() {
    VideoShutdown();
    InstallConsoleBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
};

void BM_DisplayMenu(benchmark::State &state) {
  Node node;
  std::string name = node.dir + "/MENU";
  for (auto _ : state) {
    Term.MoreOff = 1;
    benchmark::DoNotOptimize(DisplayFile(name));
    FakeSerialTakeOutput();
  }
  state.SetItemsProcessed(state.iterations() * 200);  // lines
}
BENCHMARK(BM_DisplayMenu)->Unit(benchmark::kMillisecond);

void BM_SubstituteLine(benchmark::State &state) {
  Node node;
  const std::string line = "Welcome $USERNAMEM$ of $CITYSTATE$, $MINSLEFT$ minutes left, node $NODENUM$ $MOREON$";
  for (auto _ : state) {
    std::string work = line;
    RunSubstitutionPasses(&work);
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_SubstituteLine);

}  // namespace

// The caller log, whole, to a telnet caller on the real line: the view
// (command 11: every line newest first, coloured, the caller answering C
// at the first More prompt) and the search (command 10, one expression
// that matches every 1,000th call) of node 2's log, through Print, the
// node monitor's screen and the virtual modem's telnet encoder.
//
// The references, the same file on the same disk in the same run: for the
// view `tac | sed` (the lines newest first, their blanks cut), for the
// search `tac | grep` of the name.  The log is TARN_BENCH_LOG_MB (20 unless
// set) of calls of five lines.  The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "call/callerlog.h"
#include "call/state.h"
#include "info/callerlogview.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "records/config.h"
#include "startup/startup.h"
#include "support/telnetcall.h"
#include "support/timereporter.h"
#include "terminal/console.h"
#include "terminal/termstate.h"

namespace {

int64_t LogBytes() {
  const char *mb = getenv("TARN_BENCH_LOG_MB");
  return (mb ? atoll(mb) : 20) << 20;
}

struct LogNode {
  std::string dir, previous;
  LogNode() {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    FILE *f = fopen("CALLER2", "wb");
    int64_t written = 0;
    for (int call = 0; written < LogBytes(); call++) {
      std::string name = call % 1000 == 7 ? "JOHN SMITH" : "CALLER " + std::to_string(call);
      std::string entry = BuildCallerLogEntry("10:00", 1, "12/20/91 " + name + " (2400) (Non) (Sec 20)") +
                          BuildCallerLogEntry("10:01", 0, "Viewed Bulletin # " + std::to_string(call % 9)) +
                          BuildCallerLogEntry("10:02", 0, "Download: FILE" + std::to_string(call % 50) + ".ZIP") +
                          BuildCallerLogEntry("10:03", 1, "12/20/91 " + name + " Logged Off") +
                          BuildCallerLogEntry("10:03", 1, std::string(85, '*'));
      fwrite(entry.data(), 1, entry.size(), f);
      written += static_cast<int64_t>(entry.size());
    }
    fclose(f);
    ResetSystemConfig();
    ClearSessionState();
    SystemConfig.NoModem = 0;
    SystemConfig.NodeCount = 2;
  }
  ~LogNode() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

// One run of a node: the log shown to the telnet caller.
void ShowLog(benchmark::State &state, void (*command)(), const char *expression) {
  LogNode node;
  RunForTelnetCaller(state, 100, [&] {
    Term.WordCount = 2;
    Term.InputWords[1] = "2";
    Term.StackedInput = expression ? expression : "";
    command();
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LogBytes());
}

void BM_ViewWholeLog(benchmark::State &state) { ShowLog(state, ViewCallerLog, nullptr); }
void BM_SearchLog(benchmark::State &state) { ShowLog(state, SearchCallerLog, "JOHN&BULLETIN # 7"); }

// A shell pipeline over the log, timed as a whole.
void Pipeline(benchmark::State &state, const char *command) {
  LogNode node;
  for (auto _ : state)
    if (system(command) != 0) state.SkipWithError(command);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LogBytes());
}

void BM_TacSed(benchmark::State &state) { Pipeline(state, "tac CALLER2 | sed 's/ *\\r$//' >/dev/null"); }
void BM_TacGrep(benchmark::State &state) { Pipeline(state, "tac CALLER2 | grep 'JOHN SMITH' >/dev/null"); }

BENCHMARK(BM_ViewWholeLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TacSed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchLog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TacGrep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto &ms = reporter.ms;
  double mb = static_cast<double>(LogBytes() >> 20);
  if (ms.count("BM_ViewWholeLog") && ms.count("BM_TacSed"))
    printf("caller log view, %.0f MiB: %.0f ms; tac | sed %.0f ms; ratio %.1f\n", mb, ms["BM_ViewWholeLog"],
           ms["BM_TacSed"], ms["BM_ViewWholeLog"] / ms["BM_TacSed"]);
  if (ms.count("BM_SearchLog") && ms.count("BM_TacGrep"))
    printf("caller log search, %.0f MiB: %.0f ms; tac | grep %.0f ms; ratio %.1f\n", mb, ms["BM_SearchLog"],
           ms["BM_TacGrep"], ms["BM_SearchLog"] / ms["BM_TacGrep"]);
  benchmark::Shutdown();
  return 0;
}

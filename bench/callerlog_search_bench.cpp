// The caller log search (command 10) over a large log: 100,000 lines of
// 20,000 calls read backwards in chunks of 500 lines, every line
// upper-cased and matched against the terms, every call judged.  One
// expression matches no call (the pure scan), one matches every 1,000th
// call (the scan plus showing those calls).  The caller's line and the
// console are the fakes; the log is on the local disk.  Also the term
// matching alone, per line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "call/callerlog.h"
#include "call/state.h"
#include "info/boolsearch.h"
#include "info/callerlogview.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "support/tempnode.h"
#include "terminal/console.h"
#include "terminal/termstate.h"

namespace {

const int CALLS = 20000;

struct Node : TempNode {
  Node() : TempNode(100) {
    std::string log;
    for (int call = 0; call < CALLS; call++) {
      std::string name = call % 1000 == 7 ? "JOHN SMITH" : "CALLER " + std::to_string(call);
      log += BuildCallerLogEntry("10:00", 1, "12/20/91 " + name + " (2400) (Non) (Sec 20)");
      log += BuildCallerLogEntry("10:01", 0, "Viewed Bulletin # " + std::to_string(call % 9));
      log += BuildCallerLogEntry("10:02", 0, "Viewed Text File (C:\\TXT\\NOTES)");
      log += BuildCallerLogEntry("10:03", 1, "12/20/91 " + name + " Logged Off");
      log += BuildCallerLogEntry("10:03", 1, std::string(85, '*'));
    }
    FILE *f = fopen("CALLER2", "wb");
    fwrite(log.data(), 1, log.size(), f);
    fclose(f);
    SystemConfig.NodeCount = 2;
  }
  // One search of node 2's log, the expression answered ahead.
  void Search(const std::string &expression) {
    Term.WordCount = 2;
    Term.InputWords[1] = "2";
    Term.StackedInput = expression;
    SearchCallerLog();
    FakeSerialTakeOutput();
  }
};

void BM_SearchNoMatch(benchmark::State &state) {
  Node node;
  for (auto _ : state) node.Search("SYSOP&(DOWNLOAD|UPLOAD)");
  state.SetItemsProcessed(state.iterations() * CALLS * 5);
  state.SetLabel("lines");
}
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

void BM_SearchTwentyMatches(benchmark::State &state) {
  Node node;
  for (auto _ : state) node.Search("JOHN&BULLETIN # 7");
  state.SetItemsProcessed(state.iterations() * CALLS * 5);
  state.SetLabel("lines");
}
BENCHMARK(BM_SearchTwentyMatches)->Unit(benchmark::kMillisecond);

void BM_MatchAndEvaluateOneCall(benchmark::State &state) {
  const std::string expression = "JOHN&(BULLETIN # 7|TEXT FILE)";
  const std::string lines[5] = {"10:00 12/20/91 CALLER 4711 (2400) (NON) (SEC 20)", "10:01    VIEWED BULLETIN # 3",
                                "10:02    VIEWED TEXT FILE (C:\\TXT\\NOTES)", "10:03 12/20/91 CALLER 4711 LOGGED OFF",
                                "10:03 " + std::string(71, '*')};
  for (auto _ : state) {
    TermState terms;
    for (const std::string &line : lines) MatchTerms(MATCH_PLAIN_TEXT, &terms, expression, line);
    benchmark::DoNotOptimize(EvaluateExpression(expression, &terms));
  }
  state.SetItemsProcessed(state.iterations() * 5);
  state.SetLabel("lines");
}
BENCHMARK(BM_MatchAndEvaluateOneCall);

}  // namespace

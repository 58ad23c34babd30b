// Messages appended per second to one base: by one process, and by sixteen
// processes at once, each taking the lock for every message as nodes do.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/msgbase.h"

namespace {

std::string MakeTempDir() {
  // mkdtemp fills in the X's in place, so the template must be a writable array; the return copies
  // the name into a string before the array goes.
  char templ[] = "/tmp/tarnbench-XXXXXX";
  char *p = mkdtemp(templ);
  if (!p) abort();
  return p;
}

// Takes and releases the lock around one message; if the lock is not obtained it returns 1 with
// nothing to unlock.
int AppendOne(MessageBase *b, int seq) {
  if (AcquireMessageBase(b, nullptr, nullptr) != MSGBASE_OK) return 1;
  MessageHeader h;
  h.From = "BENCH WRITER";
  h.To = "ALL";
  h.Subject = "Message " + std::to_string(seq);
  h.Date = "01/02/24";
  h.Time = "03:04";
  h.Echo = 1;
  std::vector<std::string> lines(12, "A line of a typical message, about sixty characters long...");
  int r = AppendMessage(b, &h, lines);
  // Runs whether or not the append succeeded, so a failure does not leave the lock held against
  // the other writers.
  UnlockMessageBase(b);
  return r;
}

void BM_AppendOneProcess(benchmark::State &state) {
  std::string dir = MakeTempDir();
  MessageBase b;
  if (OpenMessageBase(&b, dir + "/BASE", 1) != MSGBASE_OK) abort();
  int seq = 0;
  for (auto _ : state)
    if (AppendOne(&b, seq++) != MSGBASE_OK) state.SkipWithError("append failed");
  CloseMessageBase(&b);
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppendOneProcess);

void BM_AppendSixteenProcesses(benchmark::State &state) {
  const int writers = 16;
  const int each = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = MakeTempDir();
    std::string prefix = dir + "/BASE";
    MessageBase first;
    OpenMessageBase(&first, prefix, 1);
    CloseMessageBase(&first);
    state.ResumeTiming();
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; w++) {
      pid_t pid = fork();
      if (pid == 0) {
        // Each child opens its own base after the fork; the parent's was closed before it.
        MessageBase b;
        if (OpenMessageBase(&b, prefix, 1) != MSGBASE_OK) _exit(1);
        for (int s = 0; s < each; s++)
          if (AppendOne(&b, s) != MSGBASE_OK) _exit(1);
        // _exit skips the exit handlers and buffered output inherited from the parent.
        _exit(0);
      }
      pids.push_back(pid);
    }
    // Timing runs until the slowest writer is reaped, so forks and opens count too.
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a writer failed");
    }
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  // With Arg(500), one iteration counts 16 * 500 = 8000 messages.
  state.SetItemsProcessed(state.iterations() * writers * each);
}
// Wall clock, because the appending is done in the children while the parent mostly waits.
BENCHMARK(BM_AppendSixteenProcesses)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

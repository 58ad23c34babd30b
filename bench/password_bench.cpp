// The password check of a logon: its time, the peak memory it adds to the
// node, and what stays after it, for a hash at the current cost (19 MiB,
// 2 passes) beside the reference, a hash at the older cost (64 MiB, 2
// passes) that records made before hold.  Each check runs in a process
// of its own, so that its peak (VmHWM) is its own.  The ratios are
// printed at the end.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "records/password.h"

namespace {

// A field of /proc/self/status in KiB.
long StatusKiB(const char *field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// SWORDFISH at the older cost under the salt bytes 1-7.
UserRecord OlderRecord() {
  UserRecord u;
  u.UserPassword = std::string(1, OLDER_HASHED_PASSWORD_MARK) + "QrG78uAmkrTjeBqqBKw" + std::string(1, '\0');
  u.SpareTail = {1, 2, 3, 4, 5, 6};
  u.SpareByte = 7;
  return u;
}

UserRecord CurrentRecord() {
  UserRecord u;
  if (SetUserPassword(&u, "SWORDFISH") != 0) abort();
  return u;
}

struct Check {
  double ms = 0;
  long addedKiB = 0, keptKiB = 0;
};
Check current, older;

// One check in a child: its time, the peak it added, what it kept.
Check Measure(const UserRecord &u) {
  int result[2];
  if (pipe(result) != 0) abort();
  pid_t pid = fork();
  if (pid == 0) {
    long before = StatusKiB("VmRSS");
    auto t0 = std::chrono::steady_clock::now();
    if (CheckUserPassword(u, "swordfish") != 1) _exit(1);
    auto t1 = std::chrono::steady_clock::now();
    Check c;
    c.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    c.addedKiB = StatusKiB("VmHWM") - before;
    c.keptKiB = StatusKiB("VmRSS") - before;
    if (write(result[1], &c, sizeof c) != sizeof c) _exit(1);
    _exit(0);
  }
  close(result[1]);
  Check c;
  if (read(result[0], &c, sizeof c) != sizeof c) abort();
  close(result[0]);
  waitpid(pid, nullptr, 0);
  return c;
}

void Run(benchmark::State &state, const UserRecord &u, Check *figures) {
  for (auto _ : state) {
    *figures = Measure(u);
    state.SetIterationTime(figures->ms / 1000);
  }
  state.counters["peak_added_MiB"] = static_cast<double>(figures->addedKiB) / 1024;
  state.counters["kept_after_KiB"] = static_cast<double>(figures->keptKiB);
}

void CurrentCost(benchmark::State &state) { Run(state, CurrentRecord(), &current); }
void OlderCost(benchmark::State &state) { Run(state, OlderRecord(), &older); }
BENCHMARK(CurrentCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OlderCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (current.ms > 0 && older.ms > 0)
    printf(
        "password check: %.1f ms, peak +%.1f MiB, %ld KiB kept; older cost %.1f ms, peak +%.1f MiB; "
        "ratio %.2f (time), %.2f (peak)\n",
        current.ms, static_cast<double>(current.addedKiB) / 1024, current.keptKiB, older.ms,
        static_cast<double>(older.addedKiB) / 1024, current.ms / older.ms,
        static_cast<double>(current.addedKiB) / static_cast<double>(older.addedKiB));
  benchmark::Shutdown();
  return 0;
}

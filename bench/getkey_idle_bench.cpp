/*
** getkey_idle_bench.cpp -- what a node costs while it waits for a key, and
** how soon it sees the key when it comes.
**
** A node waits in GetKey on a caller's line (a pipe standing in for the
** serial driver, offered to poll(2) like the real backends' descriptors)
** with the headless console.  Two figures:
**
**   IdleWaitTenSeconds: the CPU the waiting thread uses over 10 seconds
**     with no key, as a percentage of one core (counter cpu_percent; the
**     target is under 0.1).
**   KeyLatency: keys written at random moments while GetKey waits; the
**     time from the write to GetKey's return (counters latency_median_us
**     latency_p99_us and latency_max_us; the target is under 5 ms).
**
** Build with -DTARN_BENCH=ON (a Release build for honest figures) and run
** bench/getkey_idle_bench.
*/
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "call/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "support/pipeline.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/serial.h"

namespace {

/* A node in a call, waiting at a prompt. */
void SetUpNode() {
  UseRealClock();
  ResetSystemConfig();
  ClearSessionState();
  SystemConfig.NoModem = 0;
  SystemConfig.IdleLimit = 3600;
  InstallSerialDriver(PipeDriver());
  InstallConsoleBackend(HeadlessConsoleBackend());
  VideoInit();
  FossilInit(); /* offers the line to the waits */
  CallTime.LogonTime = ClockSeconds();
  CallTime.AllowedSeconds = 24 * 3600;
}

/* A key written after delayMs; the moment of the write in *writtenNs. */
std::thread KeyLater(int delayMs, std::atomic<int64_t> *writtenNs) {
  return std::thread([delayMs, writtenNs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    writtenNs->store(NowNs());
    if (write(PipeKeysFd(), "k", 1) != 1) abort();
  });
}

void IdleWaitTenSeconds(benchmark::State &state) {
  SetUpNode();
  for (auto _ : state) {
    std::atomic<int64_t> written{0};
    std::thread writer = KeyLater(10000, &written);
    double cpu0 = ThreadCpuSeconds();
    int64_t t0 = NowNs();
    int key = GetKey();
    int64_t t1 = NowNs();
    double cpu = ThreadCpuSeconds() - cpu0;
    writer.join();
    benchmark::DoNotOptimize(key);
    double wall = static_cast<double>(t1 - t0) / 1e9;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.counters["wait_s"] = wall;
    state.counters["latency_us"] = static_cast<double>(t1 - written.load()) / 1e3;
  }
  VideoShutdown();
}
BENCHMARK(IdleWaitTenSeconds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void KeyLatency(benchmark::State &state) {
  SetUpNode();
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> delay(5, 100);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::atomic<int64_t> written{0};
    std::thread writer = KeyLater(delay(random), &written);
    int key = GetKey();
    int64_t back = NowNs();
    writer.join();
    benchmark::DoNotOptimize(key);
    double us = static_cast<double>(back - written.load()) / 1e3;
    latencies.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["latency_median_us"] = latencies[latencies.size() / 2];
  state.counters["latency_p99_us"] = latencies[latencies.size() * 99 / 100];
  state.counters["latency_max_us"] = latencies.back();
  VideoShutdown();
}
BENCHMARK(KeyLatency)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

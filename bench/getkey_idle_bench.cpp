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

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "session/state.h"
#include "startup/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/serial.h"

namespace {

int pipeFds[2] = {-1, -1};

bool Readable() {
  struct pollfd p = {pipeFds[0], POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

int PipeInit() { return SERIAL_DRIVER_PRESENT; }
void PipeNothing() {}
void PipeByte(uint8_t) {}
void PipeInt(int) {}
void PipeSend(const char *, size_t) {}
int PipeReceive() {
  unsigned char c = 0;
  return read(pipeFds[0], &c, 1) == 1 ? c : 0;
}
uint16_t PipeStatus() {
  uint16_t s = SERIAL_STATUS_CARRIER | SERIAL_STATUS_OUTPUT_EMPTY;
  if (Readable()) s |= SERIAL_STATUS_DATA_READY;
  return s;
}
void PipeCallerInfo(SerialCallerInfo *) {}
int PipeWaitDescriptors(int *fds, int max) {
  if (max < 1) return 0;
  fds[0] = pipeFds[0];
  return 1;
}

const SerialDriver *PipeDriver() {
  static SerialDriver d = [] {
    SerialDriver p{};
    p.name = "pipe";
    p.Init = PipeInit;
    p.Deinit = PipeNothing;
    p.SetLine = PipeByte;
    p.FlowControl = PipeByte;
    p.Watchdog = PipeInt;
    p.Dtr = PipeInt;
    p.Send = PipeSend;
    p.Receive = PipeReceive;
    p.Status = PipeStatus;
    p.PurgeReceive = PipeNothing;
    p.WaitDescriptors = PipeWaitDescriptors;
    p.CallerInfo = PipeCallerInfo;
    return p;
  }();
  return &d;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ThreadCpuSeconds() {
  struct rusage ru;
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

/* A node in a call, waiting at a prompt. */
void SetUpNode() {
  if (pipeFds[0] < 0 && pipe(pipeFds) != 0) abort();
  UseRealClock();
  ResetSystemConfig();
  ClearSessionState();
  SystemConfig.NoModem = 0;
  SystemConfig.IdleLimit = 3600;
  InstallSerialDriver(PipeDriver());
  InstallConsoleBackend(HeadlessConsoleBackend());
  VideoInit();
  FossilInit();  /* offers the line to the waits */
  SessionState.LogonTime = ClockSeconds();
  SessionState.AllowedSeconds = 24 * 3600;
}

/* A key written after delayMs; the moment of the write in *writtenNs. */
std::thread KeyLater(int delayMs, std::atomic<int64_t> *writtenNs) {
  return std::thread([delayMs, writtenNs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    writtenNs->store(NowNs());
    if (write(pipeFds[1], "k", 1) != 1) abort();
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

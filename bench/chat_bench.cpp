/*
** chat_bench.cpp -- what node chat costs: a keystroke's append, a pass of
** the chat loop's poll, catching up on a grown file, the CPU of a node
** that sits in chat while nobody types, and how soon another node's key
** shows on this node's line.
**
**   AppendRecord: one record appended under the append lock (what every
**     key typed in chat costs the typing node).
**   PollNothingNew: one poll of the chat file when nothing was appended
**     (every pass of an idle chat loop).
**   CatchUp/N: a poll that reads N records of another channel.
**   IdleChatTenSeconds: the chat loop with nobody typing for 10 seconds,
**     CPU as a percentage of one core (counter cpu_percent).
**   ChatLatency: node 2 (a thread with its own open of the file) appends a
**     key at random moments; the time until this node sends it to its
**     caller (counters latency_median_us, latency_p99_us, latency_max_us).
**   ThirtyTwoNodes: 31 nodes (processes, each in the chat loop on its own
**     line) in the main channel; node 1 appends a key at random moments;
**     the time until each of the 31 sends it to its caller.  Beside it the
**     reference: the same fan-out as a plain relay, a byte written to 31
**     sockets that 31 processes wait on.  The figures, and their ratio,
**     are printed at the end.
**
** Build with -DTARN_BENCH=ON (a Release build for honest figures) and run
** bench/chat_bench in a scratch directory: it works in a temporary one.
*/
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "call/datafiles.h"
#include "call/state.h"
#include "multinode/chat.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "support/pipeline.h"
#include "terminal/console.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

namespace {

/* ---- the caller's line: a pipe in, sends watched for a marker ---------- */

std::atomic<int64_t> markerSentNs{0};
const char MARKER = '#';

/* In the processes of ThirtyTwoNodes: where the moment of a marker goes. */
int markerReportFd = -1;

void WatchForMarker(const char *data, size_t n) {
  if (std::find(data, data + n, MARKER) == data + n) return;
  int64_t now = NowNs();
  markerSentNs.store(now);
  if (markerReportFd >= 0 && write(markerReportFd, &now, sizeof now) != sizeof now) abort();
}

/* ---- a node 1 of 2 in a temporary system, a caller on line ------------- */

void SetUpNode(int node = 1, int nodeCount = 2) {
  static std::string dir;
  if (dir.empty()) {
    char templ[] = "/tmp/tarn-chat-bench-XXXXXX";
    if (!mkdtemp(templ) || chdir(templ) != 0) abort();
    dir = templ;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
  }
  UseRealClock();
  ResetSystemConfig();
  ClearSessionState();
  SystemConfig.NoModem = 0;
  SystemConfig.NodeNumber = node;
  SystemConfig.NodeNumberText = std::to_string(node);
  SystemConfig.NodeCount = nodeCount;
  SystemConfig.IdleLimit = 3600;
  InstallSerialDriver(PipeDriver(WatchForMarker));
  InstallConsoleBackend(HeadlessConsoleBackend());
  VideoInit();
  FossilInit();
  OpenNodeInformationFile();
  if (FileOpen(&DataFiles.NodeChat, SystemConfig.NodeChatPath, FileAccess::ReadWrite, FileShare::DenyNone,
               node == 1 ? FILE_CREATE | FILE_TRUNCATE : FILE_CREATE) != 0)
    abort();
  CallTime.LogonTime = ClockSeconds();
  CallTime.AllowedSeconds = 24 * 3600;
  Caller.TerminalType = TerminalKind::AnsiColour;
  Caller.User.SecurityLevel = 20;
  Term.WordCount = 1;
}

void TearDownNode() {
  FileClose(&DataFiles.NodeChat);
  FileClose(&DataFiles.NodeInfo);
  VideoShutdown();
}

void Keys(const char *keys) {
  if (write(PipeKeysFd(), keys, strlen(keys)) != static_cast<ssize_t>(strlen(keys))) abort();
}

/* Node 2's own open of the chat file and one append at its end. */
struct OtherNode {
  DosFile chat;
  OtherNode() {
    if (FileOpen(&chat, SystemConfig.NodeChatPath, FileAccess::ReadWrite, FileShare::DenyNone, 0) != 0) abort();
  }
  ~OtherNode() { FileClose(&chat); }
  void Append(uint8_t channel, uint8_t code, uint8_t data) {
    uint8_t raw[3] = {channel, code, data};
    while (FileLockRegion(&chat, CHAT_APPEND_MARK, 1) != 0) std::this_thread::yield();
    FileWriteAt(&chat, FileLength(&chat), raw, 3);
    FileUnlockRegion(&chat, CHAT_APPEND_MARK, 1);
  }
};

/* ---- the figures --------------------------------------------------------- */

void AppendRecord(benchmark::State &state) {
  SetUpNode();
  for (auto _ : state) AppendChatRecord(0, 1, 'a');
  state.SetItemsProcessed(state.iterations());
  TearDownNode();
}
BENCHMARK(AppendRecord);

void PollNothingNew(benchmark::State &state) {
  SetUpNode();
  AppendChatRecord(0, CHAT_ENTERED, 1);
  for (auto _ : state) PollNodeChat();
  TearDownNode();
}
BENCHMARK(PollNothingNew);

void CatchUp(benchmark::State &state) {
  SetUpNode();
  const int records = static_cast<int>(state.range(0));
  std::string bytes;
  for (int i = 0; i < records; i++) bytes += std::string("\x05\x02x", 3);  // channel 5: not shown
  FileWriteAt(&DataFiles.NodeChat, 0, bytes.data(), bytes.size());
  for (auto _ : state) {
    Chat.ChatPosition = 0;
    PollNodeChat();
  }
  state.SetItemsProcessed(state.iterations() * records);
  TearDownNode();
}
BENCHMARK(CatchUp)->Arg(100)->Arg(10000);

void IdleChatTenSeconds(benchmark::State &state) {
  SetUpNode();
  for (auto _ : state) {
    std::thread quit([] {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      Keys("\x1bQ\r");
    });
    double cpu0 = ThreadCpuSeconds();
    int64_t t0 = NowNs();
    EnterNodeChat();
    int64_t t1 = NowNs();
    double cpu = ThreadCpuSeconds() - cpu0;
    quit.join();
    double wall = static_cast<double>(t1 - t0) / 1e9;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
  }
  TearDownNode();
}
BENCHMARK(IdleChatTenSeconds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ChatLatency(benchmark::State &state) {
  SetUpNode();
  /* Node 2 sits in the main channel too. */
  ReadNodeRecord(1);
  Node.NodeBuffer.Status = 'l';
  WriteNodeRecord(1, true);
  ReadNodeRecord(0);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::thread node2([&latencies] {
      OtherNode other;
      std::mt19937 random(20261220);
      std::uniform_int_distribution<int> delay(5, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // node 1 enters
      for (int i = 0; i < 200; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        markerSentNs.store(0);
        int64_t written = NowNs();
        other.Append(0, 2, MARKER);
        while (markerSentNs.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        latencies.push_back(static_cast<double>(markerSentNs.load() - written) / 1e3);
      }
      Keys("\x1bQ\r");
    });
    int64_t t0 = NowNs();
    EnterNodeChat();
    node2.join();
    state.SetIterationTime(static_cast<double>(NowNs() - t0) / 1e9);
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["latency_median_us"] = latencies[latencies.size() / 2];
  state.counters["latency_p99_us"] = latencies[latencies.size() * 99 / 100];
  state.counters["latency_max_us"] = latencies.back();
  TearDownNode();
}
BENCHMARK(ChatLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

/* ---- 32 nodes in one channel, and the plain relay beside it ------------- */

const int OTHER_NODES = 31;
const int FAN_OUT_KEYS = 100;

struct Figures {
  double median = 0, p99 = 0, max = 0;
};
Figures nodesFigures, relayFigures;

Figures Summary(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Figures f;
  f.median = v[v.size() / 2];
  f.p99 = v[v.size() * 99 / 100];
  f.max = v.back();
  return f;
}

/* Read n moments from the report pipe: the latencies from written. */
void TakeReports(int fd, int n, int64_t written, std::vector<double> *latencies) {
  for (int i = 0; i < n; i++) {
    int64_t at = 0;
    if (read(fd, &at, sizeof at) != sizeof at) abort();
    latencies->push_back(static_cast<double>(at - written) / 1e3);
  }
}

void ThirtyTwoNodes(benchmark::State &state) {
  SetUpNode(1, OTHER_NODES + 1);
  TearDownNode();
  int report[2];
  if (pipe(report) != 0) abort();
  std::vector<int> keys;
  std::vector<pid_t> children;
  for (int k = 0; k < OTHER_NODES; k++) {
    int line[2];
    if (pipe(line) != 0) abort();
    pid_t pid = fork();
    if (pid == 0) {
      /* Node k + 2 with its own line and its own opens of the files. */
      int *fds = pipeline::Fds();
      fds[0] = line[0];
      fds[1] = line[1];
      markerReportFd = report[1];
      SetUpNode(k + 2, OTHER_NODES + 1);
      EnterNodeChat();
      TearDownNode();
      _exit(0);
    }
    keys.push_back(line[1]);
    close(line[0]);
    children.push_back(pid);
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    OtherNode node1;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delay(5, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all enter
    uint8_t drop[4096];
    while (true) {  // their entries' echoes are not measured
      struct pollfd p = {report[0], POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || read(report[0], drop, sizeof drop) <= 0) break;
    }
    int64_t t0 = NowNs();
    for (int i = 0; i < FAN_OUT_KEYS; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      int64_t written = NowNs();
      node1.Append(0, 1, MARKER);
      TakeReports(report[0], OTHER_NODES, written, &latencies);
    }
    state.SetIterationTime(static_cast<double>(NowNs() - t0) / 1e9);
  }
  for (int fd : keys) {
    if (write(fd, "\x1bQ\r", 3) != 3) abort();
    close(fd);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  close(report[0]);
  close(report[1]);
  nodesFigures = Summary(latencies);
  state.counters["latency_median_us"] = nodesFigures.median;
  state.counters["latency_p99_us"] = nodesFigures.p99;
  state.counters["latency_max_us"] = nodesFigures.max;
}
BENCHMARK(ThirtyTwoNodes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

/* The reference: 31 processes each wait on a socket; a byte is written to
** every socket; each reports the moment it read it. */
void PlainRelayThirtyOne(benchmark::State &state) {
  int report[2];
  if (pipe(report) != 0) abort();
  std::vector<int> ends;
  std::vector<pid_t> children;
  for (int k = 0; k < OTHER_NODES; k++) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
    pid_t pid = fork();
    if (pid == 0) {
      close(sv[0]);
      char c;
      while (read(sv[1], &c, 1) == 1) {
        int64_t now = NowNs();
        if (write(report[1], &now, sizeof now) != sizeof now) abort();
      }
      _exit(0);
    }
    close(sv[1]);
    ends.push_back(sv[0]);
    children.push_back(pid);
  }
  std::vector<double> latencies;
  for (auto _ : state) {
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> delay(5, 50);
    int64_t t0 = NowNs();
    for (int i = 0; i < FAN_OUT_KEYS; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      int64_t written = NowNs();
      for (int fd : ends)
        if (write(fd, &MARKER, 1) != 1) abort();
      TakeReports(report[0], OTHER_NODES, written, &latencies);
    }
    state.SetIterationTime(static_cast<double>(NowNs() - t0) / 1e9);
  }
  for (int fd : ends) close(fd);
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  close(report[0]);
  close(report[1]);
  relayFigures = Summary(latencies);
  state.counters["latency_median_us"] = relayFigures.median;
  state.counters["latency_p99_us"] = relayFigures.p99;
  state.counters["latency_max_us"] = relayFigures.max;
}
BENCHMARK(PlainRelayThirtyOne)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (nodesFigures.p99 > 0 && relayFigures.p99 > 0)
    printf(
        "a key to 31 nodes in one channel: median %.0f us, p99 %.0f us; plain relay median %.0f us, p99 %.0f us; "
        "ratio %.1f (median), %.1f (p99)\n",
        nodesFigures.median, nodesFigures.p99, relayFigures.median, relayFigures.p99,
        nodesFigures.median / relayFigures.median, nodesFigures.p99 / relayFigures.p99);
  benchmark::Shutdown();
  return 0;
}

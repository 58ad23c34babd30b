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
**
** Build with -DTARN_BENCH=ON (a Release build for honest figures) and run
** bench/chat_bench in a scratch directory: it works in a temporary one.
*/
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <chrono>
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

void WatchForMarker(const char *data, size_t n) {
  if (std::find(data, data + n, MARKER) != data + n) markerSentNs.store(NowNs());
}

/* ---- a node 1 of 2 in a temporary system, a caller on line ------------- */

void SetUpNode() {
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
  SystemConfig.NodeCount = 2;
  SystemConfig.IdleLimit = 3600;
  InstallSerialDriver(PipeDriver(WatchForMarker));
  InstallConsoleBackend(HeadlessConsoleBackend());
  VideoInit();
  FossilInit();
  OpenNodeInformationFile();
  if (FileOpen(&DataFiles.NodeChat, SystemConfig.NodeChatPath, FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE | FILE_TRUNCATE) != 0)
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

}  // namespace

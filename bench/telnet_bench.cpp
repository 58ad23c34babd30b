// Output to a telnet caller on loopback: a 1 MiB text sent with SendRemote
// through the virtual modem (telnet encoding, one write per text), side by
// side with a plain socket copy of the same bytes in the same run.  Each is
// sent whole and line by line (81 bytes per call, as Print sends a line);
// an iteration ends when the caller has received every byte.  At the end
// the ratio of the rates is printed.
//
//   bench/telnet_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "call/state.h"
#include "platform/serial.h"
#include "records/config.h"
#include "terminal/serial.h"

namespace {

const size_t TEXT_SIZE = 1 << 20;

// 1 MiB of 79-character lines with CR LF, code page 437 text.
std::string Text() {
  std::string line = "\xb3 The quick brown fox jumps over the lazy dog; message base scan \xb3 0123456789";
  line.resize(79, '.');
  line += "\r\n";
  std::string t;
  while (t.size() + line.size() <= TEXT_SIZE) t += line;
  t.resize(TEXT_SIZE, ' ');
  return t;
}

// A caller that reads and drops everything, counting bytes.
struct Reader {
  int fd = -1;
  std::atomic<size_t> got{0};
  std::thread thread;
  void Start(int socket) {
    fd = socket;
    thread = std::thread([this] {
      static char buf[1 << 16];
      for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
    });
  }
  void WaitFor(size_t total) {
    while (got.load() < total) std::this_thread::yield();
  }
  void Stop() {
    shutdown(fd, SHUT_RDWR);
    thread.join();
    close(fd);
  }
};

int ConnectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) abort();
  return fd;
}

// The text whole, or in pieces of 81 bytes (made before the timing).
std::vector<std::string> Pieces(const std::string &text, bool byLine) {
  if (!byLine) return {text};
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size(); at += 81) pieces.push_back(text.substr(at, 81));
  return pieces;
}

void BM_SendRemoteToTelnetCaller(benchmark::State &state) {
  std::string text = Text();
  std::vector<std::string> pieces = Pieces(text, state.range(0) != 0);
  std::string error;
  SystemConfig.NoModem = 0;
  if (OpenSerialDriver("tcp:127.0.0.1:0", SerialCarrierWay::Auto, &error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  FossilInit();
  Connection.PortBps = 38400;
  FossilSetLine();
  // The caller's client agrees to what the node offers, as telnet does:
  // DO ECHO, DO SGA, WILL SGA, DO BINARY, WILL BINARY.
  int client = ConnectTo(VirtualModemPort());
  static const char agree[] = "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00";
  if (write(client, agree, sizeof agree - 1) != static_cast<ssize_t>(sizeof agree - 1)) abort();
  Reader caller;
  caller.Start(client);
  while (!RemoteKeyReady()) usleep(1000);  // RING
  PurgeInput();
  SendRemote("ATA\r");
  while (CarrierLost()) usleep(1000);
  PurgeInput();
  size_t sent = caller.got.load();
  for (auto _ : state) {
    for (const std::string &piece : pieces) SendRemote(piece);
    sent += text.size();
    caller.WaitFor(sent);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  CloseSerialLines();
  caller.Stop();
}

void BM_PlainSocketCopy(benchmark::State &state) {
  std::string text = Text();
  std::vector<std::string> pieces = Pieces(text, state.range(0) != 0);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<struct sockaddr *>(&a), sizeof a);
  listen(listener, 1);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<struct sockaddr *>(&a), &len);
  Reader caller;
  caller.Start(ConnectTo(ntohs(a.sin_port)));
  int out = accept(listener, nullptr, nullptr);
  int one = 1;
  setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  size_t sent = 0;
  for (auto _ : state) {
    for (const std::string &piece : pieces) {
      const char *p = piece.data();
      size_t n = piece.size();
      while (n > 0) {
        ssize_t w = write(out, p, n);
        if (w <= 0) abort();
        p += w;
        n -= static_cast<size_t>(w);
      }
    }
    sent += text.size();
    caller.WaitFor(sent);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  close(out);
  close(listener);
  caller.Stop();
}

BENCHMARK(BM_SendRemoteToTelnetCaller)->Arg(0)->Arg(1)->ArgName("byLine")->UseRealTime();
BENCHMARK(BM_PlainSocketCopy)->Arg(0)->Arg(1)->ArgName("byLine")->UseRealTime();

// The console report, and the rates kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;
  // With repetitions the median counts; without, the one run.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rates[r.run_name.str()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char *mode : {"0", "1"}) {
    std::string suffix = std::string("/byLine:") + mode + "/real_time";
    auto telnet = reporter.rates.find("BM_SendRemoteToTelnetCaller" + suffix);
    auto plain = reporter.rates.find("BM_PlainSocketCopy" + suffix);
    if (telnet == reporter.rates.end() || plain == reporter.rates.end()) continue;
    printf("%s: SendRemote to a telnet caller %.1f MiB/s, plain socket %.1f MiB/s, ratio %.2f\n",
           mode[0] == '0' ? "whole text" : "line by line", telnet->second / (1 << 20), plain->second / (1 << 20),
           telnet->second / plain->second);
  }
  benchmark::Shutdown();
  return 0;
}

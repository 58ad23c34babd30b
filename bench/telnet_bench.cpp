// A 1 MiB bulletin to a telnet caller on loopback, on the node's real path:
// DisplayFile reads it, every line goes through Print (the time check, the
// carrier watch, CheckAbort, the More prompt's decision), the local screen
// is the node monitor's (as under tarnd), and the virtual modem sends it
// through the telnet encoder (the text holds 0xFF bytes, which go out
// doubled).  The caller is a thread on a real socket: it answers every More
// prompt with Y (answer:0) or the first with C, continuous (answer:1).
// An iteration ends when the caller has seen the mark sent after the file.
//
// The references in the same run, the same bytes on the same kind of
// socket: written whole (as socat passes a file on), and one send per
// line (a small line-by-line server).  At the end each figure of the node
// is printed with its reference and the ratio.
//
// And the sysop's local console: a bulletin of numbered lines in colours
// (C at the first More prompt) with the console on, a real curses screen on a pseudo-terminal
// whose far side a thread reads as a terminal would, against the console
// off (headless), the ratio being what the local screen costs; the bytes
// the terminal was sent per run are counted.
//
//   bench/telnet_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "call/state.h"
#include "display/displayfile.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/startup.h"
#include "support/telnetcall.h"
#include "terminal/console.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

namespace {

const size_t TEXT_SIZE = 1 << 20;

// 1 MiB of 79-character lines with CR LF, code page 437 text; every line
// has a 0xFF (a hard space) for the telnet encoder to double.
std::string Text() {
  std::string line = "\xb3 The quick brown fox\xff jumps over the lazy dog; message base scan \xb3 0123456789";
  line.resize(79, '.');
  line += "\r\n";
  std::string t;
  while (t.size() + line.size() <= TEXT_SIZE) t += line;
  t.resize(TEXT_SIZE - 2, ' ');
  return t + "\r\n";
}

// 1 MiB of numbered lines in changing colours, as a bulletin of news: the
// local screen's rows differ from line to line (the lines of Text() are
// all alike, which a screen scrolls without a change).
std::string NumberedText() {
  std::string t;
  for (int i = 1; t.size() < TEXT_SIZE; i++)
    t += "\x1b[1;3" + std::to_string(i % 7 + 1) + "mLine " + std::to_string(i) +
         " of the bulletin, as long as the lines of a usual bulletin are.\x1b[0m\r\n";
  return t;
}

// A node directory with the bulletins (BULLET1 of Text(), BULLET2 of
// NumberedText()), made current; the monitor's socket lives there too.
struct BulletinNode {
  std::string dir, previous;
  BulletinNode() {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const char *name : {"BULLET1", "BULLET2"}) {
      std::string text = name[6] == '1' ? Text() : NumberedText();
      FILE *f = fopen(name, "wb");
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    ResetSystemConfig();
    ClearSessionState();
    SystemConfig.NoModem = 0;
  }
  ~BulletinNode() {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
};

// The bulletin to the caller, once per iteration; with drawn, the bytes
// the local terminal was sent per run are counted.
void ShowBulletin(benchmark::State &state, const char *bulletin, const ConsoleBackend *console, char answer,
                  const std::atomic<size_t> *drawn) {
  BulletinNode node;
  TelnetCaller caller;
  caller.answer = answer;
  std::string error;
  if (StartTelnetCall(&caller, console, 20, &error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  int runs = 0;
  size_t drawnBefore = drawn ? drawn->load() : 0;
  for (auto _ : state) {
    Term.MoreOff = 0;
    Term.LineCount = 0;
    if (DisplayFile(bulletin) != 0) {
      state.SkipWithError("the bulletin was not shown");
      break;
    }
    EndTelnetRun(&caller, ++runs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_SIZE));
  if (drawn && runs > 0)
    state.counters["terminal_KiB_per_run"] = static_cast<double>(drawn->load() - drawnBefore) / 1024 /
                                             static_cast<double>(runs);
  EndTelnetCall(&caller);
}

void BM_BulletinToTelnetCaller(benchmark::State &state) {
  ShowBulletin(state, "BULLET1", MonitorConsoleBackend(), state.range(0) ? 'C' : 'Y', nullptr);
}

// The sysop's terminal: an 80x25 pseudo-terminal on standard input and
// output for the time of a benchmark, its far side read by a thread.
struct SysopTerminal {
  int master = -1, savedIn = -1, savedOut = -1;
  std::atomic<size_t> got{0};
  std::thread reader;
  SysopTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &size);
    reader = std::thread([this] {
      static char buf[1 << 16];
      for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) got += static_cast<size_t>(n);
    });
    std::cout.flush();
    fflush(stdout);
    savedIn = dup(STDIN_FILENO);
    savedOut = dup(STDOUT_FILENO);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    setenv("TERM", "xterm-256color", 1);
  }
  ~SysopTerminal() {
    fflush(stdout);
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);
    reader.join(); /* the far side reads to the end once the terminal is gone */
    close(master);
  }
};

void BM_BulletinLocalConsole(benchmark::State &state) {
  if (state.range(0) == 0) {
    ShowBulletin(state, "BULLET2", HeadlessConsoleBackend(), 'C', nullptr);
    return;
  }
  SysopTerminal terminal;
  ShowBulletin(state, "BULLET2", TerminalConsoleBackend(), 'C', &terminal.got);
}

void BM_PlainSocketCopy(benchmark::State &state) {
  std::string text = Text() + TELNET_MARK;
  std::vector<std::string> pieces;
  if (state.range(0) == 0) {
    pieces.push_back(text);
  } else {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      pieces.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<struct sockaddr *>(&a), sizeof a);
  listen(listener, 1);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<struct sockaddr *>(&a), &len);
  TelnetCaller caller;
  caller.Start(ConnectToLoopback(ntohs(a.sin_port)));
  int out = accept(listener, nullptr, nullptr);
  int one = 1;
  setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int runs = 0;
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
    caller.WaitForMark(++runs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_SIZE));
  close(out);
  close(listener);
  caller.Stop();
}

BENCHMARK(BM_BulletinToTelnetCaller)->Arg(0)->Arg(1)->ArgName("answer")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketCopy)->Arg(0)->Arg(1)->ArgName("byLine")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletinLocalConsole)->Arg(0)->Arg(1)->ArgName("console")->UseRealTime()->Unit(benchmark::kMillisecond);

// The console report, and the times kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  // With repetitions the median counts; without, the one run.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      std::string name = r.run_name.str();
      ms[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto find = [&](const std::string &name) {
    auto it = reporter.ms.find(name + "/real_time");
    return it == reporter.ms.end() ? -1.0 : it->second;
  };
  double whole = find("BM_PlainSocketCopy/byLine:0"), byLine = find("BM_PlainSocketCopy/byLine:1");
  for (const char *answer : {"0", "1"}) {
    double node = find(std::string("BM_BulletinToTelnetCaller/answer:") + answer);
    if (node < 0 || whole <= 0 || byLine <= 0) continue;
    printf(
        "1 MiB bulletin, %s: node %.1f ms; reference whole %.1f ms (ratio %.1f), line by line %.1f ms (ratio %.1f)\n",
        answer[0] == '0' ? "Y at every More prompt" : "C at the first More prompt", node, whole, node / whole, byLine,
        node / byLine);
  }
  double off = find("BM_BulletinLocalConsole/console:0"), on = find("BM_BulletinLocalConsole/console:1");
  if (off > 0 && on > 0)
    printf("1 MiB bulletin, local console on: %.1f ms; reference console off %.1f ms (ratio %.2f)\n", on, off,
           on / off);
  benchmark::Shutdown();
  return 0;
}

/*
** telnetcall.h -- a telnet caller on loopback for the benchmarks of the
** real line: the node's virtual modem answers a thread that reads and
** drops what the node sends, answers each More prompt with one key, and
** counts the marks the node sends at the end of each run.  StartTelnetCall
** and EndTelnetCall put a whole call around a benchmark: the local console,
** the answered line, and the caller on line for a day.
*/
#ifndef TARN_BENCH_SUPPORT_TELNETCALL_H
#define TARN_BENCH_SUPPORT_TELNETCALL_H

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "call/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "terminal/console.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

/* What the node sends after a run, for the caller to count. */
const char TELNET_MARK[] = "\x1b[0m<end of the run>";

/* A caller that reads everything, answers More prompts, and notes marks. */
struct TelnetCaller {
  int fd = -1;
  char answer = 'Y';
  std::atomic<size_t> got{0};
  std::atomic<int> marks{0};
  std::thread thread;
  void Start(int socket) {
    fd = socket;
    thread = std::thread([this] {
      static char buf[1 << 16];
      std::string tail;
      for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
        tail.append(buf, static_cast<size_t>(n));
        for (size_t at; (at = tail.find("More: ")) != std::string::npos; tail.erase(0, at + 6))
          if (write(fd, &answer, 1) != 1) return;
        for (size_t at; (at = tail.find(TELNET_MARK)) != std::string::npos; tail.erase(0, at + sizeof TELNET_MARK - 1))
          marks++;
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
      }
    });
  }
  void WaitForMark(int n) {
    while (marks.load() < n) std::this_thread::yield();
  }
  void Stop() {
    shutdown(fd, SHUT_RDWR);
    thread.join();
    close(fd);
  }
};

inline int ConnectToLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) abort();
  return fd;
}

/* Open the virtual modem, let the caller in and answer: the call is
** connected at 38400 when this returns; 0, or -1 with a message. */
inline int AnswerTelnetCaller(TelnetCaller *caller, std::string *error) {
  if (OpenSerialDriver("tcp:127.0.0.1:0", SerialCarrierWay::Auto, error) != 0) return -1;
  FossilInit();
  Connection.PortBps = 38400;
  FossilSetLine();
  /* The caller's client agrees to what the node offers, as telnet does:
  ** DO ECHO, DO SGA, WILL SGA, DO BINARY, WILL BINARY. */
  int client = ConnectToLoopback(VirtualModemPort());
  static const char agree[] = "\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00";
  if (write(client, agree, sizeof agree - 1) != static_cast<ssize_t>(sizeof agree - 1)) abort();
  caller->Start(client);
  while (!RemoteKeyReady()) usleep(1000); /* RING */
  PurgeInput();
  SendRemote("ATA\r");
  while (CarrierLost()) usleep(1000);
  PurgeInput();
  return 0;
}

/* The end of a run: the mark sent and seen by the caller. */
inline void EndTelnetRun(TelnetCaller *caller, int run) {
  SendRemote(TELNET_MARK);
  DrainOutput();
  caller->WaitForMark(run);
}

/* The call of a benchmark: the local console opened on the given backend,
** the caller answered, and on line for a day at the given level with a
** colour terminal and pages of 24 lines.  0, or -1 with a message. */
inline int StartTelnetCall(TelnetCaller *caller, const ConsoleBackend *console, int level, std::string *error) {
  InstallConsoleBackend(console);
  VideoInit();
  if (AnswerTelnetCaller(caller, error) != 0) return -1;
  ::Caller.TerminalType = TerminalKind::AnsiColour;
  ::Caller.User.PageLength = 24;
  ::Caller.User.SecurityLevel = static_cast<int16_t>(level);
  CallTime.LogonTime = ClockSeconds();
  CallTime.AllowedSeconds = 24 * 3600;
  return 0;
}

/* The end of that call: the line, the console and the caller gone. */
inline void EndTelnetCall(TelnetCaller *caller) {
  CloseSerialLines();
  VideoShutdown();
  InstallConsoleBackend(nullptr);
  caller->Stop();
}

/* A benchmark of one node command in a call on the node monitor's screen:
** every iteration runs it once (More prompts on) for a caller at the given
** level who answers C at the first More, and the KiB the caller was sent
** per run are counted. */
template <class Command>
inline void RunForTelnetCaller(benchmark::State &state, int level, Command command) {
  TelnetCaller caller;
  caller.answer = 'C';
  std::string error;
  if (StartTelnetCall(&caller, MonitorConsoleBackend(), level, &error) != 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  int runs = 0;
  size_t before = caller.got.load();
  for (auto _ : state) {
    Term.MoreOff = 0;
    command();
    EndTelnetRun(&caller, ++runs);
  }
  if (runs > 0)
    state.counters["sent_per_run_KiB"] = static_cast<double>(caller.got.load() - before) / 1024 /
                                         static_cast<double>(runs);
  EndTelnetCall(&caller);
}

#endif

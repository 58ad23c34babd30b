/*
** relay.cpp -- RunRelayed: the program on its terminal, and the loop that
** carries bytes between it, the caller and the local screen.  See
** relay.h.
**
** Each pass of the loop does everything that is ready (the program's
** output, the caller's keys, the sysop's keys, the carrier, the program's
** end) and then blocks until one of the three sources can bring something
** or WAIT_PASS_MS passes.
*/
#include "doors/relay.h"

#include <cctype>
#include <cstdlib>

#include "call/home.h"
#include "call/state.h"
#include "platform/child.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/serial.h"

/* Keys typed ahead of the program are held up to this many; beyond it the
** caller's keys wait in the line. */
static const size_t PENDING_KEYS_MAX = 1024;

/* Output passed on per read; reads per pass, and after the end. */
static const size_t OUTPUT_CHUNK = 4096;
static const int PASS_READS = 16;
static const int FINAL_READS = 256;

/* Real milliseconds a pass gives the program under a test's clock. */
static const int FAKE_CLOCK_PAUSE_MS = 10;

/* The local window the program gets when it has the local screen only. */
static const int LOCAL_ROWS = 23;

/* The program's side the wait watches; -1 once it is closed (a closed
** terminal would wake every wait at once). */
static int watchedDescriptor = -1;

static int ProgramDescriptors(int *fds, int max) {
  if (watchedDescriptor < 0 || max < 1) return 0;
  fds[0] = watchedDescriptor;
  return 1;
}

/* However the relay ends, the wait forgets the program and the program
** does not outlive it. */
struct RunningProgram {
  PtyChild child;
  RunningProgram() { SetWaitSource(WAIT_SOURCE_DOOR, ProgramDescriptors); }
  ~RunningProgram() {
    SetWaitSource(WAIT_SOURCE_DOOR, nullptr);
    watchedDescriptor = -1;
    ChildClose(&child);
  }
};

static std::string Lower(std::string s) {
  for (char &c : s) c = AsciiLower(c);
  return s;
}

/* The terminal as the program sees it: the caller's size and type when it
** talks to him, the local window otherwise; the node's directory first on
** the search path, so that CONVERT and the sysop's scripts beside TARN.DAT
** are found as DOS found them in the current directory. */
static PtyOptions TerminalFor(int toCaller) {
  PtyOptions o;
  std::string term = "ansi";
  if (toCaller) {
    SerialCallerInfo info = CurrentCallerInfo();
    if (info.columns > 0) o.columns = info.columns;
    if (info.rows > 0) o.rows = info.rows;
    if (Caller.TerminalType == TerminalKind::NonAnsi)
      term = "dumb";
    else if (!info.terminalType.empty())
      term = Lower(info.terminalType);
  } else {
    o.rows = LOCAL_ROWS;
  }
  o.environment.push_back("TERM=" + term);
  const char *path = getenv("PATH");
  std::string home = HomeDirectory.empty() ? std::string(".") : HomeDirectory;
  o.environment.push_back("PATH=" + home + ":" + (path && *path ? path : "/usr/bin:/bin"));
  return o;
}

/* The program's output to the caller and the local screen, at most
** reads chunks of it; false once its side of the terminal is closed. */
static bool PassOutput(PtyChild *child, int toCaller, int reads, bool *progressed) {
  char buf[OUTPUT_CHUNK];
  for (int i = 0; i < reads; i++) {
    long n = ChildRead(child, buf, sizeof buf);
    if (n < 0) {
      watchedDescriptor = -1;
      return false;
    }
    if (n == 0) return true;
    std::string text(buf, static_cast<size_t>(n));
    if (toCaller) SendRemote(text);
    LocalWrite(text);
    *progressed = true;
  }
  return true;
}

/* Keys from the caller and the sysop into *pending. */
static void GatherKeys(int toCaller, std::string *pending, bool *progressed) {
  while (toCaller && pending->size() < PENDING_KEYS_MAX && RemoteKeyReady()) {
    pending->push_back(static_cast<char>(ReadRemoteKey()));
    *progressed = true;
  }
  while (pending->size() < PENDING_KEYS_MAX && LocalKeyWaiting()) {
    int k = ReadLocalRawKey();
    if (k < 0) break;
    *progressed = true;
    if (k == 0) {
      ReadLocalRawKey(); /* an Alt or function key: not the program's */
      continue;
    }
    pending->push_back(static_cast<char>(k));
  }
}

/* Type what is pending, as far as the program takes it. */
static void TypeKeys(PtyChild *child, std::string *pending, bool *progressed) {
  if (pending->empty()) return;
  int erase = ChildEraseKey(child);
  if (erase >= 0)
    for (char &c : *pending)
      if (c == '\b' || c == 127) c = static_cast<char>(erase);
  long w = ChildWrite(child, pending->data(), pending->size());
  if (w > 0) {
    pending->erase(0, static_cast<size_t>(w));
    *progressed = true;
  } else if (w < 0) {
    pending->clear();
  }
}

RelayResult RunRelayed(const std::string &commandLine, int toCaller, int watchCarrier) {
  RelayResult result;
  RunningProgram program;
  std::string error;
  if (ChildStart(commandLine, TerminalFor(toCaller), &program.child, &error) != 0) return result;
  result.started = 1;
  watchedDescriptor = ChildDescriptor(&program.child);
  /* Keys typed while the node was still talking are the program's now. */
  std::string pending;
  for (int k; (k = TakeTypeAhead()) >= 0;) pending.push_back(static_cast<char>(k));
  bool open = true;
  for (;;) {
    bool progressed = false;
    if (open) open = PassOutput(&program.child, toCaller, PASS_READS, &progressed);
    if (watchCarrier && CarrierLost()) {
      ChildHangUp(&program.child, RELAY_HANGUP_GRACE_MS);
      result.carrierLost = 1;
      break;
    }
    GatherKeys(toCaller, &pending, &progressed);
    if (open) TypeKeys(&program.child, &pending, &progressed);
    if (ChildEnded(&program.child)) {
      /* What it wrote before it ended is still on its terminal (a
      ** program it left behind may go on writing: not for ever). */
      if (open) PassOutput(&program.child, toCaller, FINAL_READS, &progressed);
      break;
    }
    if (!progressed) {
      /* Under a test's clock the wait below returns at once, moving that
      ** clock on; the program runs in real time all the same, so it gets
      ** a moment of real time first. */
      if (ClockIsFake()) ChildWaitForOutput(&program.child, FAKE_CLOCK_PAUSE_MS);
      WaitForActivity(WAIT_PASS_MS);
    }
  }
  result.status = program.child.status;
  return result;
}

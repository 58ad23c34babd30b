/*
** dos.cpp -- version, break handler, directories, the command
** interpreter and the superuser check on Linux.  See dos.h.
*/
#include "platform/dos.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

// Answers questions about the process and turns signals into flags that the rest of the program
// polls. A handler records its signal and writes a byte to a non-blocking pipe, whose read end a
// wait can watch; DrainSignalWakes empties the pipe while the flags stay for TakeBreakSignal and
// EndSignalReceived. ReplaceBreakHandler has to come first, since it makes the pipe and installs
// the handlers. The version and superuser answers come from the values kept here unless these are
// negative.
static int fakeMajor = -1, fakeMinor = 0;

void DosVersion(int *major, int *minor) {
  if (fakeMajor >= 0) {
    *major = fakeMajor;
    *minor = fakeMinor;
    return;
  }
  *major = 5;
  *minor = 0;
}

void SetFakeDosVersion(int major, int minor) {
  fakeMajor = major;
  fakeMinor = minor;
}

static int fakeSuperuser = -1;

bool RunningAsSuperuser() { return fakeSuperuser >= 0 ? fakeSuperuser != 0 : geteuid() == 0; }

void SetFakeSuperuser(int answer) { fakeSuperuser = answer; }

/* ------------------------------------------------------------ signals */

static volatile sig_atomic_t breakSignals = 0; /* SIGINTs not yet taken */
static volatile sig_atomic_t endSignal = 0;    /* a SIGTERM or SIGHUP came */
static bool endSignalSeen = false;             /* and the node has seen it */

static int wakePipe[2] = {-1, -1}; /* written by the handlers */

static void WakeWaits() {
  if (wakePipe[1] < 0) return;
  // A handler can run between a failed call and the look at its errno, so errno is put back.
  int saved = errno;
  char b = 1;
  // On a full pipe this write fails instead of blocking the handler; the lost byte does no harm,
  // as the bytes already there wake the reader.
  ssize_t ignored = write(wakePipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

long WriteHoldingSigpipe(int fd, const void *data, size_t n) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t r = write(fd, data, n);
  int saved = errno;
  if (r < 0 && saved == EPIPE) {
    struct timespec zero = {0, 0};
    // The SIGPIPE is still pending because it is blocked. It has to be taken before the old mask
    // returns, or it would be delivered then.
    while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return static_cast<long>(r);
}

static void OnBreak(int) {
  breakSignals = breakSignals + 1;
  WakeWaits();
}

static void OnEnd(int) {
  endSignal = 1;
  WakeWaits();
}

int SignalWakeDescriptor() { return wakePipe[0]; }

void DrainSignalWakes() {
  char buf[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
  }
}

static const int HANDLED_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
static const int HANDLED_COUNT = sizeof HANDLED_SIGNALS / sizeof HANDLED_SIGNALS[0];
static struct sigaction oldActions[HANDLED_COUNT];
static bool breakReplaced = false;

void ReplaceBreakHandler() {
  if (breakReplaced) return;
  // The pipe outlives RestoreBreakHandler and is used again by a later replacement.
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  for (int i = 0; i < HANDLED_COUNT; i++) {
    int sig = HANDLED_SIGNALS[i];
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sig == SIGQUIT) {
      sa.sa_handler = SIG_IGN;
    } else if (sig == SIGINT) {
      sa.sa_handler = OnBreak;
    } else {
      sa.sa_handler = OnEnd;
      sa.sa_flags |= SA_RESETHAND; /* the same signal again ends at once */
    }
    sigaction(sig, &sa, &oldActions[i]);
  }
  breakReplaced = true;
}

void RestoreBreakHandler() {
  if (!breakReplaced) return;
  for (int i = 0; i < HANDLED_COUNT; i++) sigaction(HANDLED_SIGNALS[i], &oldActions[i], nullptr);
  breakReplaced = false;
}

int TakeBreakSignal() {
  if (breakSignals == 0) return 0;
  breakSignals = breakSignals - 1;
  return 1;
}

int EndSignalReceived() {
  if (!endSignal) return 0;
  // Done once, and only while these handlers are installed, so that dispositions already restored
  // are not overwritten. After a SIGTERM, for example, SIGHUP still has its handler until this
  // point.
  if (!endSignalSeen && breakReplaced) {
    /* The orderly end has begun: another ending signal is not waited on. */
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTERM, &dfl, nullptr);
    sigaction(SIGHUP, &dfl, nullptr);
  }
  endSignalSeen = true;
  return 1;
}

void ResetSignalFlags() {
  breakSignals = 0;
  endSignal = 0;
  endSignalSeen = false;
}

std::string CurrentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

int ChangeDirectory(const std::string &dir) { return chdir(dir.c_str()) == 0 ? 0 : -1; }

std::string CommandInterpreter() {
  const char *c = getenv("COMSPEC");
  if (c && *c) return c;
  return "/bin/sh";
}

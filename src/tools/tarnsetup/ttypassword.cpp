/*
** ttypassword.cpp -- a password typed on the terminal without echo, or
** given on standard input.  See ttypassword.h for the invariants.
*/
#include "ttypassword.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

/* ------------------------------------------------ terminal put back */

/* While echo is off: the terminal and the settings to put back.  Read by
** the signal handler, so plain values only. */
static volatile sig_atomic_t EchoIsOff = 0;
static int TerminalFd = -1;
static struct termios SavedTerminal;

static const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static struct sigaction SavedActions[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];

/* A signal that ends the program while echo is off: echo back on, a line
** end so the shell's prompt starts clean, then the signal's own end. */
static void RestoreAndDie(int sig) {
  if (EchoIsOff) {
    tcsetattr(TerminalFd, TCSAFLUSH, &SavedTerminal);
    ssize_t ignored = write(TerminalFd, "\n", 1);
    (void)ignored;
    EchoIsOff = 0;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

static void CatchEndingSignals() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = RestoreAndDie;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; i++)
    sigaction(ENDING_SIGNALS[i], &sa, &SavedActions[i]);
}

static void ReleaseEndingSignals() {
  for (size_t i = 0; i < sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]; i++)
    sigaction(ENDING_SIGNALS[i], &SavedActions[i], nullptr);
}

/* ----------------------------------------------------------- lines */

void WipeText(std::string *s) {
  if (!s->empty()) explicit_bzero(&(*s)[0], s->size());
  s->clear();
}

/* Read one line from fd byte by byte (so nothing past it is taken from a
** pipe).  A read cut short by a signal is tried again. */
static int ReadLine(int fd, std::string *out) {
  out->clear();
  bool tooLong = false;
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      WipeText(out);
      return PASSWORD_READ_ERROR;
    }
    if (n == 0) {
      if (out->empty() && !tooLong) return PASSWORD_READ_EOF;
      break;
    }
    if (c == '\n') break;
    if (out->size() >= PASSWORD_LINE_MAX) {
      /* Keep reading to the line's end, so the rest is not taken as the
      ** next line, but keep none of it. */
      WipeText(out);
      tooLong = true;
      continue;
    }
    if (!tooLong) out->push_back(c);
    c = 0;
  }
  if (tooLong) {
    WipeText(out);
    return PASSWORD_READ_TOO_LONG;
  }
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return PASSWORD_READ_OK;
}

int ReadStdinLine(std::string *out) { return ReadLine(0, out); }

static void WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

int ReadTerminalLine(const std::string &prompt, std::string *out) {
  out->clear();
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return PASSWORD_READ_NO_TERMINAL;
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return PASSWORD_READ_NO_TERMINAL;
  }
  struct termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK));
  quiet.c_lflag |= ICANON;

  /* A stop now would leave the shell a terminal without echo: it waits
  ** until the settings are back. */
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &before);

  TerminalFd = fd;
  SavedTerminal = saved;
  CatchEndingSignals();
  /* Echo goes off before the prompt shows: the terminal echoes a key as
  ** it arrives, so a password typed the moment the prompt appears would
  ** otherwise be on the screen. */
  int r = PASSWORD_READ_ERROR;
  if (tcsetattr(fd, TCSAFLUSH, &quiet) == 0) {
    EchoIsOff = 1;
    WriteAll(fd, prompt);
    r = ReadLine(fd, out);
    tcsetattr(fd, TCSAFLUSH, &saved);
    EchoIsOff = 0;
  }
  WriteAll(fd, "\n"); /* the Enter that was not echoed */
  ReleaseEndingSignals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(fd);
  TerminalFd = -1;
  return r;
}

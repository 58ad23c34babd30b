/*
** tarnmon.cpp -- tarnmon NODEDIR (or tarnmon DIR N): watch a node's local
** screen from this terminal, as it is drawn, with the status lines; the
** keys typed here are the node's local keyboard (function keys, Alt keys,
** chat).  Ctrl-] detaches and leaves the node running.
**
** The node serves its screen on NODEDIR/MONITOR while the front end runs
** it; while it is free, tarnd serves a waiting screen there, where L
** starts a local logon.  The socket's mode lets only the sysop's group in.
*/
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

static const char DETACH_KEY = 0x1d; /* Ctrl-] */

static struct termios saved;
static bool raw = false;

static void RawTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios t = saved;
  cfmakeraw(&t);
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  raw = true;
}

static void RestoreTerminal() {
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  raw = false;
}

static int Connect(const std::string &path) {
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  if (path.size() >= sizeof sa.sun_path) return -1;
  memcpy(sa.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

static bool WriteAll(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

/* The keys waiting at the terminal, up to n bytes, a byte at a time so
** that none past Ctrl-] is taken: what the sysop typed after detaching is
** his shell's.  The count (-1 once the terminal closed); *detach when
** Ctrl-] came (it is not among them). */
static long ReadKeys(char *buf, size_t n, bool *detach) {
  size_t have = 0;
  while (have < n) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (have > 0 && poll(&p, 1, 0) <= 0) break;
    ssize_t r = read(STDIN_FILENO, buf + have, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return have > 0 ? static_cast<long>(have) : -1;
    if (buf[have] == DETACH_KEY) {
      *detach = true;
      break;
    }
    have++;
  }
  return static_cast<long>(have);
}

/* Relay until the node ends or the sysop detaches; what ended it. */
static const char *Relay(int fd) {
  struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
  char buf[4096];
  for (;;) {
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return "poll failed";
    }
    if (p[1].revents) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return "the node ended its run";
      if (!WriteAll(STDOUT_FILENO, buf, static_cast<size_t>(n))) return "the terminal closed";
    }
    if (p[0].revents) {
      bool detach = false;
      long n = ReadKeys(buf, sizeof buf, &detach);
      if (n < 0) return "the terminal closed";
      if (n > 0 && !WriteAll(fd, buf, static_cast<size_t>(n))) return "the node ended its run";
      if (detach) return "detached; the node runs on";
    }
  }
}

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: tarnmon NODEDIR | tarnmon DIR N\n  watch a node's screen; Ctrl-] detaches\n");
    return 2;
  }
  std::string dir = argc == 3 ? std::string(argv[1]) + "/node" + argv[2] : argv[1];
  std::string path = dir + "/MONITOR";
  int fd = Connect(path);
  if (fd < 0) {
    if (errno == ENOENT || errno == ECONNREFUSED)
      fprintf(stderr,
              "tarnmon: %s: nothing shows this node's screen now (tarnd does not run it, or an event's "
              "script has it)\n",
              dir.c_str());
    else
      fprintf(stderr, "tarnmon: %s: %s\n", path.c_str(), strerror(errno));
    return 1;
  }
  RawTerminal();
  const char *why = Relay(fd);
  RestoreTerminal();
  printf("\x1b[0m\r\ntarnmon: %s\n", why);
  close(fd);
  return 0;
}

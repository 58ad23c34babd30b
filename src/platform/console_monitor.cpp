/*
** console_monitor.cpp -- the local screen served on a Unix socket, for the
** sysop's watchers (tarnmon): every watcher sees the node's 80x25 screen
** as ANSI text in UTF-8, and its keys are the local keyboard's.
**
** The node started by the front end has no terminal of its own; this
** backend stands in for one, so that any number of sysops can attach to
** the node from wherever they are, come and go, and the node runs on.
**
** Invariants:
**   1. The socket is made with mode 0660 (the node's owner and group: the
**      sysop's group), whatever the umask; a stale socket left by an
**      earlier run is replaced; the socket is removed on Close.
**   2. A new watcher is first drawn the whole screen; after that the
**      watchers are sent only the rows that changed, and the cursor, at
**      the pace of platform/pace.h: at most once per PACE_LOOK_MS while
**      the node talks, and before each wait whatever is left; new watchers
**      and their keys are looked for at that pace too.
**   3. A watcher that does not read is dropped once WATCHER_QUEUE_MAX bytes
**      wait for it: a stuck watcher never holds up the node.
**   4. At most WATCHERS_MAX watchers at once; more are turned away.
**   5. A watcher's key is decoded whole however its bytes come: an escape
**      sequence cut by a read waits KEY_SEQUENCE_WAIT_MS for its rest, as
**      at the sysop's terminal, and only a lone ESC is the Esc key.
**   6. Watchers the front end hands over (TARN_WATCHERS, their descriptor
**      numbers: the sysops who watched the node while it had no call) are
**      watchers from the start, drawn the whole screen first.
*/
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/console_keys.h"
#include "platform/pace.h"

static const size_t WATCHER_QUEUE_MAX = size_t{256} * 1024;
static const int WATCHERS_MAX = 7;      /* with the listening socket, the waits' eight descriptors */
static const int WATCHER_READS_MAX = 8; /* reads of one watcher's keys per look */

struct Watcher {
  int fd = -1;
  std::string queued; /* not yet written */
  KeyDecoder decoder;
};

static struct {
  std::string path;
  int listenFd = -1;
  std::vector<Watcher> watchers;
  const ConsoleScreen *latest = nullptr; /* the last screen presented */
  ConsoleScreen shown;                   /* what the watchers were sent */
  bool haveShown = false;
  bool unsent = false; /* latest differs from shown, maybe */
  std::string keys;    /* decoded key bytes not yet read */
  Pace screenPace, keyPace;
} mon;

/* PC colour (0-7) to the ANSI colour number. */
static const int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static std::string Attribute(uint8_t attr) {
  int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  char buf[32];
  snprintf(buf, sizeof buf, "\x1b[0;%s%d;%dm", (attr & 0x08) ? "1;" : "", 30 + ANSI_COLOUR[fg], 40 + ANSI_COLOUR[bg]);
  return buf;
}

static std::string Row(const ConsoleScreen &s, int r) {
  char at[24];
  snprintf(at, sizeof at, "\x1b[%d;1H", r + 1);
  std::string out = at;
  int attr = -1;
  for (int c = 0; c < SCREEN_COLUMNS; c++) {
    const ConsoleCell &cell = s.cells[r][c];
    if (cell.attr != attr) {
      out += Attribute(cell.attr);
      attr = cell.attr;
    }
    AppendUtf8(&out, Cp437Glyph(cell.ch));
  }
  return out;
}

static std::string Cursor(const ConsoleScreen &s) {
  char buf[64];
  snprintf(buf, sizeof buf, "\x1b[0m\x1b[%d;%dH\x1b[?25%c", s.cursorRow, s.cursorColumn,
           s.cursorShape == CURSOR_HIDDEN ? 'l' : 'h');
  return buf;
}

static std::string WholeScreen(const ConsoleScreen &s) {
  std::string out = "\x1b[0m\x1b[2J";
  for (int r = 0; r < SCREEN_ROWS; r++) out += Row(s, r);
  return out + Cursor(s);
}

/* ------------------------------------------------------------ watchers */

static void Drop(size_t i) {
  close(mon.watchers[i].fd);
  mon.watchers.erase(mon.watchers.begin() + static_cast<long>(i));
}

static void Flush(size_t i) {
  Watcher &w = mon.watchers[i];
  while (!w.queued.empty()) {
    ssize_t n = send(w.fd, w.queued.data(), w.queued.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      w.queued.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    Drop(i);
    return;
  }
  if (w.queued.size() > WATCHER_QUEUE_MAX) Drop(i);
}

static void SendAll(const std::string &text) {
  for (size_t i = mon.watchers.size(); i-- > 0;) {
    mon.watchers[i].queued += text;
    Flush(i);
  }
}

static void AcceptWatchers() {
  if (mon.listenFd < 0) return;
  for (;;) {
    int fd = accept4(mon.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (static_cast<int>(mon.watchers.size()) >= WATCHERS_MAX) {
      const char *full = "The node has all the watchers it takes.\r\n";
      ssize_t ignored = send(fd, full, strlen(full), MSG_DONTWAIT | MSG_NOSIGNAL);
      (void)ignored;
      close(fd);
      continue;
    }
    Watcher w;
    w.fd = fd;
    if (mon.haveShown) w.queued = WholeScreen(mon.shown);
    mon.watchers.push_back(w);
    Flush(mon.watchers.size() - 1);
  }
}

static bool WatcherReadable(const Watcher &w, int timeoutMs) {
  struct pollfd p = {w.fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

/* What watcher i typed, into the key queue; false when it is gone.  A
** read that ends inside an escape sequence (the rest of a function key
** still on its way, or behind the end of the buffer) waits for the rest
** as the terminal's keyboard does: only a lone ESC is the Esc key. */
static bool ReadWatcherKeys(size_t i) {
  Watcher &w = mon.watchers[i];
  for (int read = 0; read < WATCHER_READS_MAX; read++) {
    char buf[256];
    ssize_t n = recv(w.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    if (n < 0 && read == 0) return true;
    for (ssize_t k = 0; k < n; k++) KeyDecoderFeed(&w.decoder, static_cast<uint8_t>(buf[k]), &mon.keys);
    if (!KeyDecoderHolding(&w.decoder)) return true;
    if (!WatcherReadable(w, KEY_SEQUENCE_WAIT_MS)) {
      KeyDecoderFlush(&w.decoder, &mon.keys);
      return true;
    }
  }
  return true; /* more waits: the next look goes on with the sequence */
}

/* Read the watchers' keys into the key queue. */
static void PumpKeys() {
  AcceptWatchers();
  for (size_t i = mon.watchers.size(); i-- > 0;)
    if (!ReadWatcherKeys(i)) Drop(i);
}

/* The watchers TARN_WATCHERS names ("4,5"): descriptors this program
** inherited, each a watcher's connection. */
static void AdoptHandedOverWatchers() {
  const char *given = getenv("TARN_WATCHERS");
  for (const char *p = given; p && *p;) {
    char *end;
    long fd = strtol(p, &end, 10);
    if (end == p) break;
    struct stat st;
    if (fd > 2 && fd < 64 && static_cast<int>(mon.watchers.size()) < WATCHERS_MAX &&
        fstat(static_cast<int>(fd), &st) == 0 && S_ISSOCK(st.st_mode)) {
      int f = static_cast<int>(fd);
      fcntl(f, F_SETFL, fcntl(f, F_GETFL) | O_NONBLOCK);
      fcntl(f, F_SETFD, FD_CLOEXEC);
      Watcher w;
      w.fd = f;
      mon.watchers.push_back(w);
    }
    p = *end == ',' ? end + 1 : end;
  }
}

/* ------------------------------------------------------------ backend */

static int MonitorOpen(std::string *error) {
  const char *path = getenv("TARN_MONITOR");
  mon.path = path ? path : "MONITOR";
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  if (mon.path.size() >= sizeof sa.sun_path) {
    *error = mon.path + ": the path is too long for a socket";
    return -1;
  }
  memcpy(sa.sun_path, mon.path.c_str(), mon.path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = strerror(errno);
    return -1;
  }
  unlink(mon.path.c_str());
  mode_t old = umask(0117);
  int rc = bind(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa);
  umask(old);
  if (rc != 0 || chmod(mon.path.c_str(), 0660) != 0 || listen(fd, 8) != 0) {
    *error = mon.path + ": " + strerror(errno);
    close(fd);
    return -1;
  }
  mon.listenFd = fd;
  AdoptHandedOverWatchers();
  return 0;
}

/* The watchers are sent what changed since they were last sent. */
static void SendChanges() {
  AcceptWatchers();
  const ConsoleScreen *s = mon.latest;
  mon.unsent = false;
  if (!s) return;
  if (mon.watchers.empty()) {
    mon.shown = *s;
    mon.haveShown = true;
    return;
  }
  std::string out;
  for (int r = 0; r < SCREEN_ROWS; r++)
    if (!mon.haveShown || memcmp(s->cells[r], mon.shown.cells[r], sizeof s->cells[r]) != 0) out += Row(*s, r);
  bool moved = !mon.haveShown || s->cursorRow != mon.shown.cursorRow || s->cursorColumn != mon.shown.cursorColumn ||
               s->cursorShape != mon.shown.cursorShape;
  if (!out.empty() || moved) out += Cursor(*s);
  mon.shown = *s;
  mon.haveShown = true;
  if (!out.empty()) SendAll(out);
}

static void MonitorFlush() {
  if (mon.unsent) SendChanges();
}

static void MonitorClose() {
  MonitorFlush();
  while (!mon.watchers.empty()) {
    Flush(0);
    if (!mon.watchers.empty()) Drop(0);
  }
  if (mon.listenFd >= 0) {
    close(mon.listenFd);
    unlink(mon.path.c_str());
  }
  mon.listenFd = -1;
  mon.latest = nullptr;
  mon.unsent = false;
}

static void MonitorPresent(const ConsoleScreen *s) {
  mon.latest = s;
  mon.unsent = true;
  if (PaceLookDue(&mon.screenPace)) SendChanges();
}

static int MonitorKeyWaiting() {
  if (mon.keys.empty() && PaceLookDue(&mon.keyPace)) PumpKeys();
  return mon.keys.empty() ? 0 : 1;
}

static int MonitorReadKey() {
  if (mon.keys.empty()) PumpKeys();
  if (mon.keys.empty()) return -1;
  int k = static_cast<unsigned char>(mon.keys[0]);
  mon.keys.erase(0, 1);
  return k;
}

static void MonitorBeep(int, int) { SendAll("\a"); }

static int MonitorWaitDescriptors(int *fds, int max) {
  MonitorFlush();
  PaceLookSoon(&mon.screenPace);
  PaceLookSoon(&mon.keyPace);
  int n = 0;
  if (mon.listenFd >= 0 && n < max) fds[n++] = mon.listenFd;
  for (const Watcher &w : mon.watchers)
    if (n < max) fds[n++] = w.fd;
  return n;
}

static const ConsoleBackend monitorBackend = {
    "monitor",      MonitorOpen, MonitorClose,           MonitorPresent, MonitorKeyWaiting,
    MonitorReadKey, MonitorBeep, MonitorWaitDescriptors, MonitorFlush,
};

const ConsoleBackend *MonitorConsoleBackend() { return &monitorBackend; }

/*
** freemonitor.cpp -- the monitor socket of a node without a call.  A free
** node has no tarn running, so tarnd serves its MONITOR socket itself: a
** sysop who attaches there (tarnmon) sees that the node waits for a
** caller, and L starts a local logon for him, as at the node's own
** waiting screen.  When the node is taken (a caller, an event, his local
** logon) his connection is handed to the node program, which draws its
** screen there from then on.
**
** Invariants:
**   1. A node has tarnd's socket exactly while it is free; the socket's
**      mode lets only the owner and the sysop's group in (0660), as the
**      node's own does.
**   2. At most FREE_WATCHERS_MAX watchers per free node; a watcher that
**      does not read its screen is let go, never waited for.
**   3. No limit on callers applies here: the sysop's local logon is never
**      locked out.
*/
#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "frontend/tarnd.h"

static const size_t FREE_WATCHERS_MAX = 6; /* the node program takes 7, its own socket's new ones included */

static std::string MonitorPath(const NodeSlot *n) { return n->place.dir + "/MONITOR"; }

static void SendTo(int fd, const std::string &text) {
  ssize_t ignored = send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  (void)ignored;
}

static std::string WaitingScreen(const NodeSlot *n) {
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1;37mNode " + std::to_string(n->place.number) +
         "\x1b[0m waits for a caller; the front end gives it to the next one.\r\n\r\n"
         "  \x1b[1;36mL\x1b[0m        log on locally at this node\r\n"
         "  \x1b[1;36mCtrl-]\x1b[0m   detach\r\n";
}

static int OpenMonitor(NodeSlot *n) {
  std::string path = MonitorPath(n);
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  if (path.size() >= sizeof sa.sun_path) return -1;
  memcpy(sa.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str()); /* left by a node program that ended without removing it */
  mode_t old = umask(0117);
  int rc = bind(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa);
  umask(old);
  if (rc != 0 || chmod(path.c_str(), 0660) != 0 || listen(fd, 8) != 0) {
    TarndLog("node %d: %s: %s; no waiting screen for the sysop", n->place.number, path.c_str(), strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}

void CloseFreeNodeMonitor(NodeSlot *n, bool unlinkIt) {
  if (n->monitorFd < 0) return;
  close(n->monitorFd);
  n->monitorFd = -1;
  if (unlinkIt) unlink(MonitorPath(n).c_str());
}

static void DropWatcher(NodeSlot *n, size_t i, const std::string &why) {
  if (!why.empty()) SendTo(n->watchers[i], why);
  close(n->watchers[i]);
  n->watchers.erase(n->watchers.begin() + static_cast<long>(i));
}

void ServeFreeNodeMonitors(Daemon *d) {
  for (NodeSlot &n : d->nodes) {
    bool serve = n.state == NodeState::Free && !d->stopping;
    if (serve && n.monitorFd < 0) n.monitorFd = OpenMonitor(&n);
    if (serve) continue;
    /* Taken by what has no screen (an event's script, a wait after a
    ** failure), or the board stops: the watchers are let go. */
    CloseFreeNodeMonitor(&n, n.pid < 0);
    while (!n.watchers.empty())
      DropWatcher(&n, 0, "\r\n\x1b[0mThe node is busy without a screen to show; attach again later.\r\n");
  }
}

void AcceptNodeWatchers(NodeSlot *n) {
  for (;;) {
    int fd = n->monitorFd < 0 ? -1 : accept4(n->monitorFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (n->watchers.size() >= FREE_WATCHERS_MAX) {
      SendTo(fd, "The node has all the watchers it takes.\r\n");
      close(fd);
      continue;
    }
    SendTo(fd, WaitingScreen(n));
    n->watchers.push_back(fd);
  }
}

void ReadNodeWatcher(Daemon *d, NodeSlot *n, int fd, int64_t nowMs) {
  size_t i = 0;
  while (i < n->watchers.size() && n->watchers[i] != fd) i++;
  if (i == n->watchers.size()) return; /* already let go */
  char buf[256];
  ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    DropWatcher(n, i, "");
    return;
  }
  for (ssize_t k = 0; k < got; k++)
    if ((buf[k] == 'L' || buf[k] == 'l') && n->state == NodeState::Free) {
      StartLocalLogonAt(d, n, nowMs);
      return;
    }
}

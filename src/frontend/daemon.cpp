/*
** daemon.cpp -- the front end's loop: one poll(2) over the listeners, the
** callers' connections, the nodes' lines and the signal pipe; the stages
** of a call from the connect to the node; the timers; a clean stop.
**
** Invariants:
**   1. Nothing here blocks but poll, and poll waits only as long as the
**      nearest timer: an idle front end with idle callers wakes for
**      nothing.
**   2. Buffers are bounded both ways: a caller whose queue passes
**      CALLER_QUEUE_MAX stops the reading of its node (the node's own send
**      stall then ends the call), and the caller's bytes are not read
**      while more than NODE_QUEUE_MAX wait for the node.
**   3. Every call ends: a Closing call is closed when written out or at
**      its limit, whichever is first; a caller that never answers the
**      charset question gets code page 437.
**   4. A process out of descriptors takes no caller for ACCEPT_REST_MS
**      (one line in the log), rather than waking at once for the same
**      connections it cannot take.
**   5. On SIGTERM or SIGINT no new caller is taken; every caller is told
**      goodbye, every node's line is closed so that the node ends its call
**      through the normal path (records saved), and tarnd exits once the
**      nodes have, or after STOP_LIMIT_MS with what is left killed.
*/
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "frontend/tarnd.h"
#include "platform/clock.h"

static const size_t CALLER_QUEUE_MAX = size_t{256} * 1024;
static const size_t NODE_QUEUE_MAX = size_t{64} * 1024;
static const int64_t ACCEPT_REST_MS = 250;
static const int64_t ASK_LIMIT_MS = 30000;
/* A caller who keeps typing (a byte now and then) but never logs on is
** let go this many LogonSeconds after his connect. */
static const int LOGON_TOTAL_FACTOR = 3;
static const int64_t STOP_LIMIT_MS = 30000;
static const int64_t REFUSAL_CLOSE_MS = 2000;
static const int ACCEPTS_PER_WAKE = 64;

static const char GOODBYE_TEXT[] = "\r\n\r\nThe board is shutting down now.  Please call again later.\r\n";

static Daemon *running = nullptr;

static void OnSignal(int sig) {
  if (!running) return;
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  ssize_t ignored = write(running->signalPipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

static void InstallSignals(Daemon *d) {
  running = d;
  if (pipe2(d->signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) d->signalPipe[0] = d->signalPipe[1] = -1;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCHLD, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
}

/* ------------------------------------------------------- the node line */

int RelayFromNode(NodeSlot *n) {
  if (n->lineFd < 0) return -1;
  Call *c = n->call;
  if (c && c->line->ops->Queued(c->line) > CALLER_QUEUE_MAX) return 0;
  char buf[16384];
  ssize_t got = read(n->lineFd, buf, sizeof buf);
  if (got > 0) {
    if (c) c->line->ops->Send(c->line, buf, static_cast<size_t>(got));
    return static_cast<int>(got);
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

/* The caller's bytes to the node, as many as its line takes now. */
static void RelayToNode(Call *c) {
  NodeSlot *n = c->node;
  if (!n || n->lineFd < 0 || c->line->fromCaller.empty() || c->stage != CallStage::Running) return;
  ssize_t put = write(n->lineFd, c->line->fromCaller.data(), c->line->fromCaller.size());
  if (put > 0) c->line->fromCaller.erase(0, static_cast<size_t>(put));
}

/* ------------------------------------------------------- a call's stages */

static void Refuse(Call *c, const std::string &text, int64_t nowMs) {
  c->line->ops->Send(c->line, text.data(), text.size());
  CloseCall(c, nowMs);
  c->closeByMs = nowMs + REFUSAL_CLOSE_MS;
}

static void StartCall(Daemon *d, Call *c, const std::string &charset) {
  c->charset = charset;
  c->line->fromCaller.clear(); /* the answer to the question is not the node's */
  if (StartNodeProgram(d, c->node) != 0) Refuse(c, d->busyText, MonotonicMs());
}

/* The line is open and its terminal has said what it is: the lowest free
** node is the caller's, and the character set is decided (or asked). */
static void Settle(Daemon *d, Call *c, int64_t nowMs) {
  CallerLine *line = c->line;
  NodeSlot *n = FindFreeNode(d);
  if (!n) {
    TarndLog("%s: connect on %s: every node is busy", line->address.c_str(), line->ops->kind);
    Refuse(c, d->busyText, nowMs);
    return;
  }
  TarndLog("%s: connect on %s, node %d", line->address.c_str(), line->ops->kind, n->place.number);
  n->state = NodeState::Call; /* reserved; pid -1 until tarn starts */
  n->call = c;
  c->node = n;
  line->resized = false; /* the node is started with the size as it is now */
  std::string charset = d->settings.frontEnd.Charset;
  if (charset == "ask") charset = CharsetOfTerminal(line->terminalType);
  if (charset.empty()) charset = line->charset;
  TarndLog("%s: %s terminal \"%s\" %dx%d, charset %s", line->address.c_str(), line->ops->kind,
           line->terminalType.c_str(), line->columns, line->rows, charset.empty() ? "to be asked" : charset.c_str());
  if (!charset.empty()) {
    StartCall(d, c, charset);
    return;
  }
  std::string q = CharsetQuestion();
  c->line->ops->Send(c->line, q.data(), q.size());
  c->stage = CallStage::Asking;
  c->askedMs = nowMs;
  c->line->fromCaller.clear();
}

/* When a call not yet logged on is looked at: idle LogonSeconds, or
** LOGON_TOTAL_FACTOR times that after the connect, whichever is first. */
static int64_t LogonDeadline(const Daemon *d, const Call *c) {
  int64_t limitMs = d->settings.frontEnd.LogonSeconds * 1000LL;
  return std::min(c->lastInputMs + limitMs, c->line->connectedMs + LOGON_TOTAL_FACTOR * limitMs);
}

static void StepCall(Daemon *d, Call *c, int64_t nowMs) {
  switch (c->stage) {
    case CallStage::Negotiating:
      if (c->line->ops->Settled(c->line, nowMs)) {
        Settle(d, c, nowMs);
      } else if (nowMs >= c->line->openByMs) {
        TarndLog("%s: the %s opening did not end in %lld seconds; let go", c->line->address.c_str(), c->line->ops->kind,
                 static_cast<long long>((c->line->openByMs - c->line->connectedMs) / 1000));
        CloseCall(c, nowMs);
        c->closeByMs = nowMs;
      }
      break;
    case CallStage::Asking: {
      std::string answer = CharsetAnswer(c->line->fromCaller);
      if (answer.empty() && nowMs - c->askedMs >= ASK_LIMIT_MS) answer = "cp437";
      if (!answer.empty()) {
        const char *shown = "\r\n";
        c->line->ops->Send(c->line, shown, strlen(shown));
        StartCall(d, c, answer);
      } else if (c->line->fromCaller.size() > 64) {
        c->line->fromCaller.clear();
      }
      break;
    }
    case CallStage::Running:
      if (c->line->resized && c->node) {
        c->line->resized = false;
        WindowChanged(c->node);
      }
      RelayToNode(c);
      if (!c->loggedOn && c->node && nowMs >= LogonDeadline(d, c)) {
        int limit = d->settings.frontEnd.LogonSeconds;
        if (NodeNamesCaller(c->node)) {
          c->loggedOn = true;
        } else if (nowMs - c->lastInputMs >= limit * 1000LL) {
          TarndLog("node %d: %s idle %d seconds before logging on; let go", c->node->place.number,
                   c->line->address.c_str(), limit);
          DetachCall(d, c->node, nowMs);
        } else {
          TarndLog("node %d: %s not logged on %d seconds after the connect; let go", c->node->place.number,
                   c->line->address.c_str(), LOGON_TOTAL_FACTOR * limit);
          DetachCall(d, c->node, nowMs);
        }
      }
      break;
    case CallStage::Closing: break;
  }
}

/* The caller went away: the node's line closes, so the node sees the
** carrier drop and ends the call its own way. */
static void CallerGone(Daemon *d, Call *c, int64_t nowMs) {
  NodeSlot *n = c->node;
  if (n) {
    if (n->pid < 0) {
      n->state = NodeState::Free; /* reserved, never started */
      n->call = nullptr;
      c->node = nullptr;
    } else {
      DetachCall(d, n, nowMs);
    }
  }
  c->stage = CallStage::Closing;
  c->closeByMs = nowMs; /* nothing more can be written */
}

static void FreeCall(Daemon *d, Call *c) {
  if (c->admitted) NoteCallClosed(&d->abuse, c->line->address);
  CloseCallerLine(c->line);
  delete c;
}

/* ------------------------------------------------------- new callers */

static void TakeCaller(Daemon *d, CallerLine *line, int64_t nowMs) {
  Call *c = new Call;
  c->line = line;
  c->lastInputMs = nowMs;
  d->calls.push_back(c);
  bool banned = false;
  Admission a = AdmitConnect(&d->abuse, d->settings.frontEnd, line->address, nowMs, &banned);
  if (banned)
    TarndLog("%s: banned for %d minutes after a flood of connects", line->address.c_str(),
             d->settings.frontEnd.BanMinutes);
  if (a != Admission::Admit) {
    static const char *why[] = {"", "too many connects this minute", "too many calls open", "banned"};
    TarndLog("%s: connect refused: %s", line->address.c_str(), why[static_cast<int>(a)]);
    Refuse(c, AdmissionText(a), nowMs);
    return;
  }
  c->admitted = true;
  StepCall(d, c, nowMs);
}

static bool AcceptsRest(const Daemon *d, int64_t nowMs) { return nowMs < d->acceptsRestUntilMs; }

static void AcceptCallers(Daemon *d, Listener *l, int64_t nowMs) {
  for (int i = 0; i < ACCEPTS_PER_WAKE && !AcceptsRest(d, nowMs); i++) {
    std::string error;
    errno = 0;
    CallerLine *line = l->Accept(l, nowMs, &error);
    if (!line) {
      int e = errno;
      if (e == EMFILE || e == ENFILE) {
        /* The connection stays queued, and its listener readable. */
        if (d->acceptsRestUntilMs == 0)
          TarndLog("out of descriptors: no new callers for a moment (%d calls)", static_cast<int>(d->calls.size()));
        d->acceptsRestUntilMs = nowMs + ACCEPT_REST_MS;
        return;
      }
      if (!error.empty()) TarndLog("%s listener %s: %s", l->kind, l->address.c_str(), error.c_str());
      return;
    }
    d->acceptsRestUntilMs = 0;
    TakeCaller(d, line, nowMs);
  }
}

/* ------------------------------------------------------- stopping */

static void BeginStop(Daemon *d, int64_t nowMs) {
  if (d->stopping) return;
  d->stopping = true;
  d->stopByMs = nowMs + STOP_LIMIT_MS;
  TarndLog("stopping: callers are told goodbye, nodes end their calls");
  for (Listener &l : d->listeners) {
    if (l.fd >= 0 && !l.libraryOwnsFd) close(l.fd);
    l.fd = -1;
  }
  /* A local logon has no line to close: its tarn is told as a sysop's
  ** SIGTERM would tell it, and ends the session its own way. */
  for (NodeSlot &n : d->nodes)
    if (n.pid > 0 && n.localLogon) kill(n.pid, SIGTERM);
  for (Call *c : d->calls) {
    if (c->stage == CallStage::Closing) continue;
    c->line->ops->Send(c->line, GOODBYE_TEXT, sizeof GOODBYE_TEXT - 1);
    if (c->node && c->node->pid < 0) {
      c->node->state = NodeState::Free;
      c->node->call = nullptr;
      c->node = nullptr;
      CloseCall(c, nowMs);
    } else if (c->node) {
      DetachCall(d, c->node, nowMs);
    } else {
      CloseCall(c, nowMs);
    }
  }
}

static bool ChildrenRunning(const Daemon *d) {
  for (const NodeSlot &n : d->nodes)
    if (n.pid > 0) return true;
  return false;
}

static void KillChildren(Daemon *d) {
  for (NodeSlot &n : d->nodes)
    if (n.pid > 0) {
      TarndLog("node %d: still running at the stop; killed", n.place.number);
      kill(-n.pid, SIGKILL);
    }
}

static void ReadSignals(Daemon *d, int64_t nowMs) {
  unsigned char sigs[64];
  ssize_t n;
  while ((n = read(d->signalPipe[0], sigs, sizeof sigs)) > 0)
    for (ssize_t i = 0; i < n; i++)
      if (sigs[i] == SIGTERM || sigs[i] == SIGINT) BeginStop(d, nowMs);
  int status;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) ChildEnded(d, pid, status, MonotonicMs());
}

/* ------------------------------------------------------- the loop */

/* The nearest moment anything is due, as a poll timeout (-1: none). */
static int Timeout(const Daemon *d, int64_t nowMs) {
  /* A listener that took a connection while a line was served (the web
  ** library accepts whatever waits whenever it runs) holds it until the
  ** next Step: its socket is not watched yet, so no poll would wake for
  ** its request. */
  if (!d->stopping)
    for (const Listener &l : d->listeners)
      if (l.Waiting && l.Waiting(&l)) return 0;
  int64_t next = INT64_MAX;
  auto at = [&](int64_t t) { next = std::min(next, t); };
  for (const Call *c : d->calls) {
    switch (c->stage) {
      case CallStage::Negotiating: at(c->line->openByMs); break;
      case CallStage::Asking: at(c->askedMs + ASK_LIMIT_MS); break;
      case CallStage::Closing: at(c->closeByMs); break;
      case CallStage::Running:
        if (!c->loggedOn) at(LogonDeadline(d, c));
        break;
    }
  }
  int64_t wall = ClockSeconds();
  for (const NodeSlot &n : d->nodes) {
    if (n.state == NodeState::Backoff) at(n.readyAtMs);
    if (n.nextEventAt > 0) at(nowMs + (n.nextEventAt - wall) * 1000);
  }
  if (d->stopping) at(d->stopByMs);
  if (AcceptsRest(d, nowMs)) at(d->acceptsRestUntilMs);
  if (next == INT64_MAX) return -1;
  int64_t wait = next - nowMs;
  return wait <= 0 ? 0 : wait > 60000 ? 60000 : static_cast<int>(wait);
}

/* One poll entry per descriptor, and what each stands for. */
struct Watched {
  enum { SIGNALS, LISTENER, CALLER, NODE, MONITOR, WATCHER } kind;
  void *what;
};

static void Wait(Daemon *d, int64_t nowMs) {
  std::vector<struct pollfd> fds;
  std::vector<Watched> of;
  auto add = [&](int fd, short events, Watched w) {
    fds.push_back({fd, events, 0});
    of.push_back(w);
  };
  add(d->signalPipe[0], POLLIN, {Watched::SIGNALS, nullptr});
  for (Listener &l : d->listeners)
    if (l.fd >= 0 && !AcceptsRest(d, nowMs)) add(l.fd, POLLIN, {Watched::LISTENER, &l});
  for (Call *c : d->calls) {
    short ev = 0;
    if (c->line->fromCaller.size() < NODE_QUEUE_MAX) ev |= POLLIN;
    bool wants = c->line->ops->WantsWrite ? c->line->ops->WantsWrite(c->line) : c->line->ops->Queued(c->line) > 0;
    if (wants) ev |= POLLOUT;
    add(c->line->fd, ev, {Watched::CALLER, c});
  }
  for (NodeSlot &n : d->nodes) {
    if (n.lineFd < 0) continue;
    short ev = 0;
    if (!n.call || n.call->line->ops->Queued(n.call->line) <= CALLER_QUEUE_MAX) ev |= POLLIN;
    if (n.call && !n.call->line->fromCaller.empty()) ev |= POLLOUT;
    add(n.lineFd, ev, {Watched::NODE, &n});
  }
  for (NodeSlot &n : d->nodes) {
    if (n.monitorFd >= 0) add(n.monitorFd, POLLIN, {Watched::MONITOR, &n});
    for (int fd : n.watchers) add(fd, POLLIN, {Watched::WATCHER, &n});
  }
  int ready = poll(fds.data(), fds.size(), Timeout(d, nowMs));
  if (ready <= 0) return;
  int64_t now = MonotonicMs();
  for (size_t i = 0; i < fds.size(); i++) {
    short rev = fds[i].revents;
    if (!rev) continue;
    switch (of[i].kind) {
      case Watched::SIGNALS: ReadSignals(d, now); break;
      case Watched::LISTENER: AcceptCallers(d, static_cast<Listener *>(of[i].what), now); break;
      case Watched::CALLER: {
        Call *c = static_cast<Call *>(of[i].what);
        if (c->stage == CallStage::Closing && c->closeByMs <= now) break;
        if ((rev & (POLLIN | POLLHUP | POLLERR)) && c->line->ops->Read(c->line) != 0) {
          CallerGone(d, c, now);
          break;
        }
        if (!c->line->fromCaller.empty()) {
          c->lastInputMs = now;
          if (c->stage == CallStage::Closing) c->line->fromCaller.clear();
        }
        if (c->line->ops->Flush(c->line) != 0) CallerGone(d, c, now);
        break;
      }
      case Watched::NODE: {
        NodeSlot *n = static_cast<NodeSlot *>(of[i].what);
        if (n->lineFd < 0 || n->lineFd != fds[i].fd) break; /* closed by an earlier entry */
        if (n->call) RelayToNode(n->call);
        if ((rev & (POLLIN | POLLHUP | POLLERR)) && RelayFromNode(n) < 0) {
          /* The node hung up, or the door closed its output.  The caller
          ** is held until the program's exit code says what follows (a
          ** door after exit 2 goes on with the same caller). */
          close(n->lineFd);
          n->lineFd = -1;
          if (n->pid < 0) DetachCall(d, n, now);
        }
        break;
      }
      case Watched::MONITOR: AcceptNodeWatchers(static_cast<NodeSlot *>(of[i].what)); break;
      case Watched::WATCHER: ReadNodeWatcher(d, static_cast<NodeSlot *>(of[i].what), fds[i].fd, now); break;
    }
  }
}

/* Calls step; what waits for the callers goes out; finished calls go. */
static void Step(Daemon *d, int64_t nowMs) {
  WakeNodes(d, nowMs, ClockSeconds());
  ServeFreeNodeMonitors(d);
  if (!d->stopping)
    for (Listener &l : d->listeners)
      if (l.Waiting && l.Waiting(&l)) AcceptCallers(d, &l, nowMs);
  for (auto i = d->calls.begin(); i != d->calls.end();) {
    Call *c = *i;
    StepCall(d, c, nowMs);
    if (c->line->ops->Queued(c->line) > 0 && c->line->ops->Flush(c->line) != 0) CallerGone(d, c, nowMs);
    bool done = c->stage == CallStage::Closing && (c->line->ops->Queued(c->line) == 0 || nowMs >= c->closeByMs);
    if (done) {
      i = d->calls.erase(i);
      FreeCall(d, c);
    } else {
      ++i;
    }
  }
}

int RunDaemon(Daemon *d) {
  InstallSignals(d);
  for (const Listener &l : d->listeners) TarndLog("answering %s callers on %s", l.kind, l.address.c_str());
  std::string nodes;
  for (const NodeSlot &n : d->nodes) nodes += (nodes.empty() ? "" : ",") + std::to_string(n.place.number);
  TarndLog("running nodes %s of %s", nodes.c_str(), d->settings.systemDir.c_str());
  for (;;) {
    int64_t now = MonotonicMs();
    Step(d, now);
    if (d->stopping && ((!ChildrenRunning(d) && d->calls.empty()) || now >= d->stopByMs)) break;
    Wait(d, now);
  }
  KillChildren(d);
  ServeFreeNodeMonitors(d); /* stopping: every waiting screen goes */
  while (!d->calls.empty()) {
    FreeCall(d, d->calls.front());
    d->calls.pop_front();
  }
  TarndLog("stopped");
  return 0;
}

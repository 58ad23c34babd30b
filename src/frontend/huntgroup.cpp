/*
** huntgroup.cpp -- the nodes of the hunt group: the lowest free node for
** a new caller, tarn started in the node's directory on a line handed
** over, and the batch procedure: what each exit code of tarn asks for.
**
**   0        the call ended: the node is free
**   1, 5, 6  daily event 1, 2 or 3 is due: EVENTn.SH runs, then free
**   2        a door in exit mode: RUNDOOR.BAT runs on the caller's line,
**            then tarn starts again and resumes the call from TARN.SYS
**   3        fatal error (TARN.ERR says why): free again after a wait,
**            longer after each failure in a row (2, 4, 8 ... 60 s)
**   4        the node was asked to stop: no more callers for it
**
** A node without a call has no tarn running, so the front end looks after
** its daily events: at each event's time (and once at the start, for one
** missed while the board was down) the free node is held and started as
** tarn E, which runs the event when the node's record says it is due
** (exit 1, 5 or 6, as above) and otherwise ends at once with 0.  A node
** busy at the time is looked at as soon as it is free.
**
** Any other status (tarn crashed) is treated as 3, except the shell's
** "cannot execute" and "not found" (126, 127), after which no restart
** can help and the node stops.
**
** Invariants:
**   1. A node's line is a socket pair: tarn (or the door) has one end as
**      descriptor 3 (the door: as standard input and output), tarnd keeps
**      the other and relays it to the caller.  Nothing else of tarnd
**      reaches the child (everything is opened close-on-exec).
**   2. The caller's connection outlives tarn's exit 2: the door and the
**      restarted tarn are given new lines to the same caller.
*/
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "frontend/tarnd.h"
#include "platform/child.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/node_record.h"

static const int BACKOFF_FIRST_SECONDS = 2;
static const int BACKOFF_MAX_SECONDS = 60;
static const int64_t CLOSE_LIMIT_MS = 5000;

NodeSlot *FindFreeNode(Daemon *d) {
  for (NodeSlot &n : d->nodes)
    if (n.state == NodeState::Free) return &n;
  return nullptr;
}

/* --------------------------------------------------------- starting */

/* What a child of a node is given. */
struct ChildSetup {
  std::vector<std::string> argv;
  std::vector<std::string> environment; /* NAME=VALUE, over tarnd's own */
  int lineFd = -1;                      /* the child's end of the line, or -1 */
  bool lineIsStdio = false;             /* the line as standard input and output (a door) */
  std::vector<int> watchers;            /* sysops' monitor connections, from descriptor 4 on */
};

/* The first descriptor of the watchers handed to a node program. */
static const int FIRST_WATCHER_FD = 4;

static void SetVariable(std::vector<std::string> *env, const std::string &assignment) {
  std::string name = assignment.substr(0, assignment.find('=') + 1);
  for (std::string &e : *env)
    if (e.rfind(name, 0) == 0) {
      e = assignment;
      return;
    }
  env->push_back(assignment);
}

/* Start a child in the node's directory; its pid, or -1. */
static pid_t StartChild(const NodePlace &place, const ChildSetup &s) {
  std::vector<std::string> env;
  for (char **e = environ; *e; e++) env.push_back(*e);
  const char *path = getenv("PATH");
  /* Doors run RUNDOOR.BAT, whose first line calls CONVERT: the node
  ** directory's own converter is found first. */
  SetVariable(&env, "PATH=" + place.dir + ":" + (path ? path : "/usr/bin:/bin"));
  for (const std::string &e : s.environment) SetVariable(&env, e);
  std::vector<char *> argv, envp;
  for (const std::string &a : s.argv) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  /* The child: only async-signal-safe calls from here. */
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  setsid();
  if (chdir(place.dir.c_str()) != 0) _exit(127);
  int null = open("/dev/null", O_RDWR);
  if (null < 0) _exit(127);
  /* The watchers are moved out of the way first, so that none is
  ** overwritten by another's place before it is moved there itself. */
  int moved[8];
  size_t watchers = s.watchers.size() < 8 ? s.watchers.size() : 8;
  for (size_t i = 0; i < watchers; i++) moved[i] = fcntl(s.watchers[i], F_DUPFD, 64);
  if (s.lineIsStdio && s.lineFd >= 0) {
    dup2(s.lineFd, 0);
    dup2(s.lineFd, 1);
  } else {
    dup2(null, 0);
    dup2(null, 1);
    if (s.lineFd >= 0) dup2(s.lineFd, 3);
  }
  dup2(null, 2);
  for (size_t i = 0; i < watchers; i++)
    if (moved[i] >= 0) {
      dup2(moved[i], FIRST_WATCHER_FD + static_cast<int>(i));
      close(moved[i]);
    }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

/* The sysops watching the free node go on watching it as tarn draws it:
** their connections are the program's (TARN_WATCHERS), and the front
** end's monitor socket makes way for the program's own. */
static void HandWatchersOver(NodeSlot *n, ChildSetup *s) {
  CloseFreeNodeMonitor(n, false);
  if (n->watchers.empty()) return;
  std::string fds;
  for (size_t i = 0; i < n->watchers.size() && i < 8; i++) {
    s->watchers.push_back(n->watchers[i]);
    fds += (fds.empty() ? "" : ",") + std::to_string(FIRST_WATCHER_FD + static_cast<int>(i));
  }
  s->environment.push_back("TARN_WATCHERS=" + fds);
}

static void LetWatchersGo(NodeSlot *n) {
  for (int fd : n->watchers) close(fd);
  n->watchers.clear();
}

/* A new line for node n: tarnd's end kept in n->lineFd, the child's end
** returned (the caller closes it once the child has it). */
static int NewLine(NodeSlot *n) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  n->lineFd = pair[0];
  return pair[1];
}

static void CloseLine(NodeSlot *n) {
  if (n->lineFd >= 0) close(n->lineFd);
  n->lineFd = -1;
}

static int64_t FileSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

static void EnterBackoff(NodeSlot *n, int64_t nowMs) {
  int delay = BACKOFF_FIRST_SECONDS;
  for (int i = 1; i < n->failures && delay < BACKOFF_MAX_SECONDS; i++) delay *= 2;
  if (delay > BACKOFF_MAX_SECONDS) delay = BACKOFF_MAX_SECONDS;
  n->state = NodeState::Backoff;
  n->readyAtMs = nowMs + static_cast<int64_t>(delay) * 1000;
  TarndLog("node %d: free again in %d seconds", n->place.number, delay);
}

/* The file that keeps node n's caller's window size ("COLUMNS ROWS") while
** the call lasts: the node reads it when it needs the size. */
static std::string WindowFile(const NodeSlot *n) { return n->place.dir + "/WINDOW.SIZ"; }

static void WriteWindowFile(const NodeSlot *n) {
  const CallerLine *line = n->call ? n->call->line : nullptr;
  if (!line || line->columns <= 0 || line->rows <= 0) {
    remove(WindowFile(n).c_str());
    return;
  }
  std::string text = std::to_string(line->columns) + " " + std::to_string(line->rows) + "\n";
  if (WriteReplacing(WindowFile(n), text, 0644) != 0)
    TarndLog("node %d: cannot write %s: %s", n->place.number, WindowFile(n).c_str(), strerror(errno));
}

void WindowChanged(NodeSlot *n) {
  WriteWindowFile(n);
  if (n->state == NodeState::Door && n->lineFd >= 0 && n->call) {
    struct winsize ws;
    memset(&ws, 0, sizeof ws);
    ws.ws_col = static_cast<unsigned short>(n->call->line->columns);
    ws.ws_row = static_cast<unsigned short>(n->call->line->rows);
    ioctl(n->lineFd, TIOCSWINSZ, &ws); /* the door's terminal: SIGWINCH to the door */
  }
}

/* The name a caller gave his SSH client, as the node takes it (TARN_USER):
** one word, '_' for each blank ("ada_lovelace"; '.' is taken as a blank
** too), only what a name may hold, at most 25 characters; else "". */
static std::string OfferedName(const std::string &user) {
  std::string name;
  for (char c : user) {
    if (c == '.' || c == ' ') c = '_';
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '\'') return "";
    name.push_back(c);
  }
  return name.size() <= 25 ? name : "";
}

int StartNodeProgram(Daemon *d, NodeSlot *n) {
  Call *c = n->call;
  ChildSetup s;
  s.argv = {d->tarnProgram, std::to_string(d->settings.frontEnd.ConnectSpeed)};
  s.environment.push_back("TARN_LINE=fd:3");
  s.environment.push_back("TARN_MONITOR=" + n->place.dir + "/MONITOR");
  if (c) {
    s.environment.push_back("TARN_CALLER=" + c->line->address);
    s.environment.push_back(std::string("TARN_VIA=") + c->line->ops->kind);
    s.environment.push_back("TARN_WINDOW=" + WindowFile(n));
    if (!c->line->user.empty()) s.environment.push_back("TARN_USER=" + OfferedName(c->line->user));
    s.environment.push_back("TARN_CHARSET=" + c->charset);
    if (!c->line->terminalType.empty()) s.environment.push_back("TARN_TERM=" + c->line->terminalType);
    if (c->line->columns > 0) s.environment.push_back("TARN_COLUMNS=" + std::to_string(c->line->columns));
    if (c->line->rows > 0) s.environment.push_back("TARN_ROWS=" + std::to_string(c->line->rows));
  }
  WriteWindowFile(n);
  int childEnd = NewLine(n);
  s.lineFd = childEnd;
  HandWatchersOver(n, &s);
  pid_t pid = childEnd >= 0 ? StartChild(n->place, s) : -1;
  if (childEnd >= 0) close(childEnd);
  LetWatchersGo(n);
  int64_t now = MonotonicMs();
  if (pid < 0) {
    TarndLog("node %d: cannot start %s: %s", n->place.number, d->tarnProgram.c_str(), strerror(errno));
    CloseLine(n);
    n->failures++;
    DetachCall(d, n, now);
    EnterBackoff(n, now);
    return -1;
  }
  if (!c) shutdown(n->lineFd, SHUT_RDWR); /* resumed for a caller already gone */
  n->pid = pid;
  n->state = NodeState::Call;
  n->startedMs = now;
  if (c && c->stage != CallStage::Running) n->callerLogStart = FileSize(n->place.callerLog);
  if (c) c->stage = CallStage::Running;
  TarndLog("node %d: started for %s (pid %d)", n->place.number, c ? c->line->address.c_str() : "no caller",
           static_cast<int>(pid));
  return 0;
}

/* A script of the node directory run through sh, with no caller. */
static void StartEvent(NodeSlot *n, int number) {
  std::string script = "EVENT" + std::to_string(number) + ".SH";
  if (!FileExists(n->place.dir + "/" + script)) {
    TarndLog("node %d: %s is missing; nothing to run", n->place.number, script.c_str());
    n->state = NodeState::Free;
    return;
  }
  ChildSetup s;
  s.argv = {"/bin/sh", "./" + script};
  pid_t pid = StartChild(n->place, s);
  if (pid < 0) {
    TarndLog("node %d: cannot run %s: %s", n->place.number, script.c_str(), strerror(errno));
    n->state = NodeState::Free;
    return;
  }
  n->pid = pid;
  n->state = NodeState::Event;
}

/* tarn with the given mode letter on a free node, for no caller: the look
** for a due event (E) or the sysop's local logon (L).  It gets no line
** (TARN_LINE=none): tarnd answers every caller, so the node's own
** SerialPort is not the node's to open (in the demo it is the very port
** tarnd listens on).  The pid, or -1 with errno. */
static pid_t StartNodeWithoutLine(Daemon *d, NodeSlot *n, const char *mode) {
  ChildSetup s;
  s.argv = {d->tarnProgram, mode};
  s.environment.push_back("TARN_LINE=none");
  s.environment.push_back("TARN_MONITOR=" + n->place.dir + "/MONITOR");
  HandWatchersOver(n, &s);
  pid_t pid = StartChild(n->place, s);
  LetWatchersGo(n);
  return pid;
}

static void StartEventLook(Daemon *d, NodeSlot *n, int64_t nowMs) {
  pid_t pid = StartNodeWithoutLine(d, n, "E");
  if (pid < 0) {
    TarndLog("node %d: cannot start %s to look for its event: %s", n->place.number, d->tarnProgram.c_str(),
             strerror(errno));
    return; /* looked for again at the next event time */
  }
  n->pid = pid;
  n->state = NodeState::EventLook;
  n->startedMs = nowMs;
  TarndLog("node %d: an event's time; started to look whether it is due (pid %d)", n->place.number,
           static_cast<int>(pid));
}

void StartLocalLogonAt(Daemon *d, NodeSlot *n, int64_t nowMs) {
  pid_t pid = StartNodeWithoutLine(d, n, "L");
  if (pid < 0) {
    TarndLog("node %d: cannot start %s for a local logon: %s", n->place.number, d->tarnProgram.c_str(),
             strerror(errno));
    return;
  }
  n->pid = pid;
  n->state = NodeState::Call; /* no caller: the sysop at the monitor */
  n->localLogon = true;
  n->startedMs = nowMs;
  TarndLog("node %d: local logon for the sysop at the monitor (pid %d)", n->place.number, static_cast<int>(pid));
}

int64_t NextEventTime(const NodePlace &place, int64_t wallSeconds) {
  int64_t next = 0;
  for (int minute : place.eventMinutes) {
    for (int day = 0; day <= 1; day++) {
      struct tm t = LocalTime(wallSeconds);
      t.tm_mday += day;
      t.tm_hour = minute / 60;
      t.tm_min = minute % 60;
      t.tm_sec = 0;
      t.tm_isdst = -1;
      int64_t at = static_cast<int64_t>(mktime(&t));
      if (at <= wallSeconds) continue;
      if (next == 0 || at < next) next = at;
      break;
    }
  }
  return next;
}

/* RUNDOOR.BAT on a terminal of its own, whose other side is relayed to
** the caller as the node's line is: the door sees a terminal, as it does
** under the node loop.  The batch file's lines may end in CR LF: the CRs
** are dropped before the interpreter reads it. */
static void StartDoor(Daemon *d, NodeSlot *n, int64_t nowMs) {
  std::string text;
  if (!ReadWholeFile(n->place.dir + "/RUNDOOR.BAT", &text)) {
    TarndLog("node %d: RUNDOOR.BAT is missing; nothing to run", n->place.number);
    StartNodeProgram(d, n);
    return;
  }
  std::string script;
  for (char c : text)
    if (c != '\r') script.push_back(c);
  PtyOptions options;
  if (n->call && n->call->line->rows > 0) options.rows = n->call->line->rows;
  if (n->call && n->call->line->columns > 0) options.columns = n->call->line->columns;
  const char *path = getenv("PATH");
  options.environment.push_back("PATH=" + n->place.dir + ":" + (path ? path : "/usr/bin:/bin"));
  PtyChild child;
  std::string error;
  int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int rc = chdir(n->place.dir.c_str()) == 0 ? ChildStart(script, options, &child, &error) : -1;
  if (home >= 0) {
    if (fchdir(home) != 0) TarndLog("cannot return to the directory tarnd started in");
    close(home);
  }
  if (rc != 0) {
    TarndLog("node %d: cannot run RUNDOOR.BAT: %s", n->place.number, error.empty() ? strerror(errno) : error.c_str());
    StartNodeProgram(d, n);
    return;
  }
  n->pid = child.pid;
  n->lineFd = child.master;
  if (!n->call) CloseLine(n); /* the caller is gone: the door reads its end */
  n->state = NodeState::Door;
}

/* ------------------------------------------------------- ending a call */

/* Wrong passwords the node logged during the call just ended. */
static int FailedLogonsLogged(const NodeSlot *n) {
  std::string log;
  if (!ReadWholeFile(n->place.callerLog, &log)) return 0;
  if (n->callerLogStart > 0 && static_cast<size_t>(n->callerLogStart) <= log.size()) log.erase(0, n->callerLogStart);
  int count = 0;
  for (size_t at = log.find("Wrong Password!"); at != std::string::npos; at = log.find("Wrong Password!", at + 1))
    count++;
  return count;
}

void CloseCall(Call *c, int64_t nowMs) {
  if (c->stage == CallStage::Closing) return;
  c->stage = CallStage::Closing;
  c->closeByMs = nowMs + CLOSE_LIMIT_MS;
}

void DetachCall(Daemon *d, NodeSlot *n, int64_t nowMs) {
  if (n->lineFd >= 0) {
    while (RelayFromNode(n) > 0) {
    }
    CloseLine(n);
  }
  Call *c = n->call;
  if (!c) return;
  n->call = nullptr;
  c->node = nullptr;
  WriteWindowFile(n); /* no call: the file goes */
  int failed = FailedLogonsLogged(n);
  if (failed > 0) {
    TarndLog("node %d: %d wrong password(s) from %s", n->place.number, failed, c->line->address.c_str());
    if (NoteFailedLogons(&d->abuse, d->settings.frontEnd, c->line->address, failed, nowMs))
      TarndLog("%s: banned for %d minutes after failed logons", c->line->address.c_str(),
               d->settings.frontEnd.BanMinutes);
  }
  CloseCall(c, nowMs);
}

/* The last line of TARN.ERR, for the log. */
static std::string LastError(const NodeSlot *n) {
  std::string text;
  if (!ReadWholeFile(n->place.dir + "/TARN.ERR", &text)) return "no TARN.ERR";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t nl = text.find_last_of('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

/* tarn ended on node n with this status. */
static void NodeProgramEnded(Daemon *d, NodeSlot *n, int code, int64_t nowMs) {
  int number = n->place.number;
  if (code == 2) {
    TarndLog("node %d: exit 2, a door; running RUNDOOR.BAT, then starting again", number);
    while (RelayFromNode(n) > 0) {
    }
    CloseLine(n);
    n->failures = 0;
    StartDoor(d, n, nowMs);
    return;
  }
  DetachCall(d, n, nowMs);
  switch (code) {
    case 0:
      n->failures = 0;
      n->state = NodeState::Free;
      TarndLog("node %d: exit 0, the call ended (%lld ms)", number, static_cast<long long>(nowMs - n->startedMs));
      return;
    case 1:
    case 5:
    case 6: {
      int event = code == 1 ? 1 : code == 5 ? 2 : 3;
      n->failures = 0;
      TarndLog("node %d: exit %d, daily event %d is due; running EVENT%d.SH", number, code, event, event);
      StartEvent(n, event);
      return;
    }
    case 4:
      n->state = NodeState::Stopped;
      TarndLog("node %d: exit 4, the node was asked to stop; no more callers for it", number);
      return;
    case 126:
    case 127:
      n->state = NodeState::Stopped;
      TarndLog("node %d: cannot run the node program %s (status %d); the node stops", number, d->tarnProgram.c_str(),
               code);
      return;
    default:
      n->failures++;
      if (code == 3)
        TarndLog("node %d: exit 3, fatal error: %s", number, LastError(n).c_str());
      else
        TarndLog("node %d: exit %d, the node program failed", number, code);
      EnterBackoff(n, nowMs);
      return;
  }
}

void ChildEnded(Daemon *d, pid_t pid, int status, int64_t nowMs) {
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  for (NodeSlot &n : d->nodes) {
    if (n.pid != pid) continue;
    n.pid = -1;
    n.localLogon = false;
    switch (n.state) {
      case NodeState::Call: NodeProgramEnded(d, &n, code, nowMs); break;
      case NodeState::Door:
        if (code != 0) TarndLog("node %d: RUNDOOR.BAT ended with status %d", n.place.number, code);
        while (RelayFromNode(&n) > 0) {
        }
        CloseLine(&n);
        StartNodeProgram(d, &n);
        break;
      case NodeState::Event:
        TarndLog("node %d: the event ended with status %d; the node is free", n.place.number, code);
        n.state = NodeState::Free;
        break;
      case NodeState::EventLook:
        if (code == 0) {
          TarndLog("node %d: no event due", n.place.number);
          n.state = NodeState::Free;
        } else {
          n.state = NodeState::Call; /* its exit code is tarn's like any other */
          NodeProgramEnded(d, &n, code, nowMs);
        }
        break;
      default: break;
    }
    return;
  }
}

void WakeNodes(Daemon *d, int64_t nowMs, int64_t wallSeconds) {
  for (NodeSlot &n : d->nodes) {
    if (n.state == NodeState::Backoff && n.readyAtMs <= nowMs) n.state = NodeState::Free;
    if (n.place.eventMinutes.empty()) continue;
    if (n.nextEventAt == 0 || wallSeconds >= n.nextEventAt) {
      n.eventLook = true; /* at the start too: an event missed while the board was down */
      n.nextEventAt = NextEventTime(n.place, wallSeconds);
    }
    if (n.eventLook && n.state == NodeState::Free && !d->stopping) {
      n.eventLook = false;
      StartEventLook(d, &n, nowMs);
    }
  }
}

/* Whether node n's record names a caller (the caller has logged on). */
bool NodeNamesCaller(const NodeSlot *n) {
  DosFile f;
  if (FileOpen(&f, n->place.nodeInfo, FileAccess::Read, FileShare::DenyNone, 0) != 0) return false;
  uint8_t bytes[NODE_RECORD_SIZE];
  long got = FileReadAt(&f, NodeRecordOffset(n->place.number - 1), bytes, sizeof bytes);
  FileClose(&f);
  if (got != static_cast<long>(sizeof bytes)) return false;
  NodeRecord r;
  DecodeNodeRecord(bytes, &r);
  return !r.UserName.empty();
}

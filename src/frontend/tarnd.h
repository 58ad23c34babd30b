/*
** tarnd.h -- the front end's state: the listeners, the nodes of the hunt
** group and the calls, declared once here, and the operations that the
** daemon's files share.
**
**   daemon.cpp    the loop: accepting, relaying, timers, signals, shutdown
**   huntgroup.cpp the nodes: the lowest free node, starting tarn on a
**                 handed-over line, the batch procedure on its exit code
**   freemonitor.cpp the waiting screen of a free node on its monitor socket
**   abuse.cpp     the limits per address
**   charset.cpp   the caller's character set
**   tarndlog.cpp  the log
**   telnetline.cpp, sshline.cpp  the listeners (callerline.h)
*/
#ifndef TARN_FRONTEND_TARND_H
#define TARN_FRONTEND_TARND_H

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/callerline.h"
#include "frontend/settings.h"

/* ------------------------------------------------------------ the calls */

struct NodeSlot;

enum class CallStage {
  Negotiating, /* waiting for the terminal to say what it is */
  Asking,      /* the character set question is on the caller's screen */
  Running,     /* relayed to the node's line */
  Closing,     /* the last bytes go out, then the connection closes */
};

struct Call {
  CallerLine *line = nullptr;
  NodeSlot *node = nullptr; /* the node that serves it, or null */
  CallStage stage = CallStage::Negotiating;
  std::string charset;     /* "cp437" or "utf8" once decided */
  int64_t lastInputMs = 0; /* monotonic time of the caller's last byte */
  int64_t closeByMs = 0;   /* Closing: the last moment to close */
  int64_t askedMs = 0;     /* Asking: when the question went out */
  bool loggedOn = false;   /* the node's record has named the caller */
  bool admitted = false;   /* counted among the address's open calls */
};

/* ------------------------------------------------------------ the nodes */

enum class NodeState {
  Free,      /* ready for the next caller */
  Call,      /* tarn runs with a caller */
  Door,      /* RUNDOOR.BAT runs, the caller held */
  Event,     /* a daily event's script runs */
  EventLook, /* tarn E looks whether an event is due, and runs it */
  Backoff,   /* after a fatal error: free again at readyAtMs */
  Stopped,   /* exit 4, or tarn cannot be run: not used again */
};

struct NodeSlot {
  NodePlace place;
  NodeState state = NodeState::Free;
  pid_t pid = -1;  /* tarn, the door or the event */
  int lineFd = -1; /* tarnd's end of the node's line */
  Call *call = nullptr;
  int failures = 0; /* fatal exits in a row */
  int64_t readyAtMs = 0;
  int64_t callerLogStart = 0; /* the caller log's length when the call began */
  int64_t startedMs = 0;
  int64_t nextEventAt = 0;   /* wall clock: the next time of an event (0: not yet worked out) */
  bool eventLook = false;    /* that time has come: look once the node is free */
  bool localLogon = false;   /* tarn L runs for the sysop at the monitor */
  int monitorFd = -1;        /* the free node's monitor socket, served by tarnd */
  std::vector<int> watchers; /* sysops at the free node's waiting screen */
};

/* ------------------------------------------------------------ the limits */

struct AddressRecord {
  std::deque<int64_t> connects; /* this minute's connects */
  std::deque<int64_t> failures; /* failed logons within BanMinutes */
  int open = 0;                 /* admitted calls now */
  int64_t bannedUntil = 0;
  int64_t lastSeenMs = 0;
};

enum class Admission { Admit, TooFast, TooMany, Banned };

struct AbuseTable {
  std::unordered_map<std::string, AddressRecord> addresses;
};

/* Whether a connect from address may go on; counts it. *banned is set when
** this connect began a ban. */
Admission AdmitConnect(AbuseTable *t, const FrontEndDescription &f, const std::string &address, int64_t nowMs,
                       bool *banned);
/* An admitted call ended. */
void NoteCallClosed(AbuseTable *t, const std::string &address);
/* Failed logons seen in a call; true when they began a ban. */
bool NoteFailedLogons(AbuseTable *t, const FrontEndDescription &f, const std::string &address, int count,
                      int64_t nowMs);
/* The text a refused caller reads. */
const char *AdmissionText(Admission a);

/* --------------------------------------------------------- the charset */

/* "cp437" or "utf8" when a terminal type says which it uses, else "". */
std::string CharsetOfTerminal(const std::string &terminalType);
/* The question that lets the caller say: the same box drawn both ways. */
std::string CharsetQuestion();
/* The answer in what the caller typed: "utf8", "cp437", or "" for none. */
std::string CharsetAnswer(const std::string &typed);

/* ------------------------------------------------------------ the daemon */

struct Daemon {
  FrontEndSettings settings;
  std::string tarnProgram; /* the node program */
  std::vector<Listener> listeners;
  std::vector<NodeSlot> nodes;
  std::list<Call *> calls;
  AbuseTable abuse;
  std::string busyText; /* the busy file, read at start */
  int signalPipe[2] = {-1, -1};
  bool stopping = false;
  int64_t stopByMs = 0;
  int64_t acceptsRestUntilMs = 0; /* out of descriptors: no accepts before */
};

/* The lowest free node, or null. */
NodeSlot *FindFreeNode(Daemon *d);
/* Start tarn on node n for its call (the call's line decided).  0, or -1
** when it could not start (the node is then in backoff). */
int StartNodeProgram(Daemon *d, NodeSlot *n);
/* A child of the daemon ended: act on it as the batch procedure does. */
void ChildEnded(Daemon *d, pid_t pid, int status, int64_t nowMs);
/* Node n's caller's window changed: the node (or its door) learns it. */
void WindowChanged(NodeSlot *n);
/* Whether node n's record names a caller (the caller has logged on). */
bool NodeNamesCaller(const NodeSlot *n);
/* Nodes in backoff whose wait is over become free; a free node whose
** event time has come is held while tarn E looks whether the event is
** due and runs it.  wallSeconds is the wall clock. */
void WakeNodes(Daemon *d, int64_t nowMs, int64_t wallSeconds);
/* The sysop at node n's waiting screen asked for a local logon: tarn L
** starts on the free node, his screen and keys the node's console. */
void StartLocalLogonAt(Daemon *d, NodeSlot *n, int64_t nowMs);

/* Free nodes have tarnd's monitor socket, with a waiting screen; a node
** that is not free has none (its tarn serves its own). */
void ServeFreeNodeMonitors(Daemon *d);
/* Close node n's monitor socket (and remove it when unlink: the board
** stops); its watchers stay for the program that takes the node. */
void CloseFreeNodeMonitor(NodeSlot *n, bool unlinkIt);
/* A sysop connects to a free node's monitor socket. */
void AcceptNodeWatchers(NodeSlot *n);
/* A watcher of a free node typed (or left): the local logon key starts
** one. */
void ReadNodeWatcher(Daemon *d, NodeSlot *n, int fd, int64_t nowMs);

/* The first moment after wallSeconds at which one of the node's events
** has its time of day (local time), or 0 when it has none. */
int64_t NextEventTime(const NodePlace &place, int64_t wallSeconds);
/* The call of node n ends: what the node still sent goes out, and the
** connection closes once written. */
void DetachCall(Daemon *d, NodeSlot *n, int64_t nowMs);
/* Put a call in the Closing stage, with a bound on how long that may take. */
void CloseCall(Call *c, int64_t nowMs);

/* Read what waits on node n's line and pass it to its caller.  -1 when the
** line reached its end. */
int RelayFromNode(NodeSlot *n);

/* The whole run; the exit status of tarnd. */
int RunDaemon(Daemon *d);

/* --------------------------------------------------------------- the log */

/* Open DIR/TARND.LOG for appending (and keep writing to standard error). */
void OpenTarndLog(const std::string &systemDir);
/* One line, with the date and time. */
void TarndLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif

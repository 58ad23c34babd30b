/*
** callerline.h -- a caller's connection as a listener hands it to the
** daemon: the caller's bytes both ways, with where the caller comes from
** and what the caller's terminal said about itself.
**
** A listener accepts connections of its own protocol (telnet here; an SSH
** or WebSocket listener is added beside it the same way) and turns each
** into a CallerLine.  The rest of tarnd sees only this: plain bytes from
** the caller in fromCaller, plain bytes to the caller through Send, the
** caller's address, window size, terminal type and character set.  The
** hunt group never learns which protocol carries a call.
**
** Invariants:
**   1. fromCaller holds the caller's own bytes only: every protocol
**      sequence has been taken out by the listener.
**   2. Read, Flush and Send never block; a line that cannot take more
**      keeps it queued (Queued says how much), and the daemon stops
**      reading the node until it drains.
**   3. Settled turns true once, within SETTLE_LIMIT_MS of the connect:
**      a client that never answers the opening negotiation is not waited
**      for longer.
*/
#ifndef TARN_FRONTEND_CALLERLINE_H
#define TARN_FRONTEND_CALLERLINE_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int64_t SETTLE_LIMIT_MS = 250;

struct CallerLine;

struct CallerLineOps {
  const char *kind; /* "telnet", for the log */
  /* The descriptor is readable: read and decode what waits.  0, or -1
  ** when the caller is gone. */
  int (*Read)(CallerLine *line);
  /* Queue data for the caller, encoded for the protocol. */
  void (*Send)(CallerLine *line, const char *data, size_t n);
  /* Write what is queued, as much as the connection takes now.  0, or -1
  ** when the caller is gone. */
  int (*Flush)(CallerLine *line);
  size_t (*Queued)(const CallerLine *line);
  /* True once what the terminal says about itself is known (or will not
  ** come). */
  bool (*Settled)(CallerLine *line, int64_t nowMs);
  /* Close the connection and free the protocol's state. */
  void (*Close)(CallerLine *line);
};

struct CallerLine {
  const CallerLineOps *ops = nullptr;
  int fd = -1;                /* the descriptor to wait on */
  std::string address;        /* the caller's address, as text */
  int64_t connectedMs = 0;    /* monotonic time of the connect */
  std::string fromCaller;     /* the caller's bytes, not yet passed on */
  std::string terminalType;   /* "" when not said */
  int columns = 0, rows = 0;  /* 0 when not said */
  void *protocol = nullptr;   /* the listener's own state */
};

/* A listening socket and the way its connections become caller lines. */
struct Listener {
  const char *kind = "";
  int fd = -1;
  std::string address; /* as configured, for the log */
  /* Accept one waiting connection: a new line, or null when none waits
  ** (or it failed; *error then says why). */
  CallerLine *(*Accept)(Listener *listener, int64_t nowMs, std::string *error) = nullptr;
};

/* Open a TCP listener on "ADDRESS:PORT" (port 0: any free port). 0, or -1
** with the reason in *error. */
int OpenTcpListener(const std::string &address, Listener *out, std::string *error);

/* The telnet listener: a TCP listener whose connections speak telnet. */
int OpenTelnetListener(const std::string &address, Listener *out, std::string *error);

/* End a caller line and free it. */
void CloseCallerLine(CallerLine *line);

#endif

/*
** callerline.h -- a caller's connection as a listener hands it to the
** daemon: the caller's bytes both ways, with where the caller comes from
** and what the caller's terminal said about itself.
**
** A listener accepts connections of its own protocol (telnet, SSH, the
** web terminal's WebSocket) and turns each into a CallerLine.  The rest of
** tarnd sees only this: plain bytes from the caller in fromCaller, plain
** bytes to the caller through Send, the caller's address, window size,
** terminal type and character set.  The hunt group never learns which
** protocol carries a call.
**
** Invariants:
**   1. fromCaller holds the caller's own bytes only: every protocol
**      sequence has been taken out by the listener.
**   2. Read, Flush and Send never block; a line that cannot take more
**      keeps it queued (Queued says how much), and the daemon stops
**      reading the node until it drains.
**   3. Settled turns true once, by openByMs: a client that never answers
**      the opening negotiation is not waited for longer (telnet: it goes
**      on without the answers; SSH: the connection is let go).
**   4. A window size said after the line settled sets resized; the
**      daemon passes it to the node and clears it.
*/
#ifndef TARN_FRONTEND_CALLERLINE_H
#define TARN_FRONTEND_CALLERLINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int64_t SETTLE_LIMIT_MS = 250;    /* telnet's answers to the opening */
constexpr int64_t OPENING_LIMIT_MS = 30000; /* an SSH or WebSocket opening */

struct CallerLine;

struct CallerLineOps {
  const char *kind; /* "telnet", "ssh" or "web": for the log and the node */
  /* The descriptor is readable: read and decode what waits.  0, or -1
  ** when the caller is gone. */
  int (*Read)(CallerLine *line);
  /* Queue data for the caller, encoded for the protocol. */
  void (*Send)(CallerLine *line, const char *data, size_t n);
  /* Write what is queued, as much as the connection takes now.  0, or -1
  ** when the caller is gone. */
  int (*Flush)(CallerLine *line);
  size_t (*Queued)(const CallerLine *line);
  /* Whether the descriptor's turning writable would let Flush send more
  ** (null: whenever something is queued).  A protocol with a window of
  ** its own (SSH) holds data while the window is shut, writable or not. */
  bool (*WantsWrite)(const CallerLine *line);
  /* True once what the terminal says about itself is known (or will not
  ** come). */
  bool (*Settled)(CallerLine *line, int64_t nowMs);
  /* Close the connection and free the protocol's state. */
  void (*Close)(CallerLine *line);
};

struct CallerLine {
  const CallerLineOps *ops = nullptr;
  int fd = -1;               /* the descriptor to wait on */
  std::string address;       /* the caller's address, as text */
  int64_t connectedMs = 0;   /* monotonic time of the connect */
  int64_t openByMs = 0;      /* Settled by then, or the call ends */
  std::string fromCaller;    /* the caller's bytes, not yet passed on */
  std::string terminalType;  /* "" when not said */
  int columns = 0, rows = 0; /* 0 when not said */
  bool resized = false;      /* a new window size since the line settled */
  std::string charset;       /* the protocol's own character set when the
                             ** terminal type does not say, or "" to ask */
  std::string user;          /* the name the caller gave the protocol, or "" */
  void *protocol = nullptr;  /* the listener's own state */
};

/* A listening socket and the way its connections become caller lines. */
struct Listener {
  const char *kind = "";
  int fd = -1;
  /* The protocol's library opened fd and closes it in Shutdown: stopping
  ** must leave it alone, or the library would later close a number that
  ** may by then name another descriptor. */
  bool libraryOwnsFd = false;
  std::string address;      /* as configured, for the log */
  void *protocol = nullptr; /* the protocol's state for all its lines */
  /* Accept one waiting connection: a new line, or null when none waits
  ** (or it failed; *error then says why). */
  CallerLine *(*Accept)(Listener *listener, int64_t nowMs, std::string *error) = nullptr;
  /* Whether connections were accepted while serving other lines, for
  ** Accept to hand over without the socket turning readable (null: never). */
  bool (*Waiting)(const Listener *listener) = nullptr;
  /* Free the protocol's state once every line is closed (null: none). */
  void (*Shutdown)(Listener *listener) = nullptr;
};

/* Open a TCP listener on "ADDRESS:PORT" (port 0: any free port). 0, or -1
** with the reason in *error. */
int OpenTcpListener(const std::string &address, Listener *out, std::string *error);

/* Accept one waiting TCP connection on listener: its descriptor (non-
** blocking, close-on-exec, no Nagle delay) with the peer's address in
** *address, or -1 when none waits (or it failed: *error says why). */
int AcceptTcp(Listener *listener, std::string *address, std::string *error);

/* The telnet listener: a TCP listener whose connections speak telnet. */
int OpenTelnetListener(const std::string &address, Listener *out, std::string *error);

/* The SSH listener, with the host keys in hostKeys; oldClients adds the
** key exchanges, ciphers and MACs of old clients. */
int OpenSshListener(const std::string &address, const std::vector<std::string> &hostKeys, bool oldClients,
                    Listener *out, std::string *error);

/* The web terminal's listener: HTTP, or HTTPS with certificate and key
** (PEM files; both "" for plain HTTP). */
int OpenWebListener(const std::string &address, const std::string &certificate, const std::string &key, Listener *out,
                    std::string *error);

/* End a caller line and free it. */
void CloseCallerLine(CallerLine *line);

#endif

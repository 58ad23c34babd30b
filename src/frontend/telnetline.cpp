/*
** telnetline.cpp -- the telnet listener: TCP connections that speak the
** telnet protocol (platform/telnet.h does the protocol), as caller lines.
**
** The opening negotiation asks for the window size and the terminal type;
** the line is settled when the client has answered both (or refused), or
** SETTLE_LIMIT_MS after the connect, whichever comes first.
*/
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "frontend/callerline.h"
#include "platform/telnet.h"

/* ------------------------------------------------------ TCP listening */

int OpenTcpListener(const std::string &address, Listener *out, std::string *error) {
  // Splitting at the last colon keeps the colons of a bracketed IPv6 host together: "[::1]:23"
  // gives host "[::1]" and port "23".
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) {
    *error = address + ": not ADDRESS:PORT";
    return -1;
  }
  std::string host = address.substr(0, colon), port = address.substr(colon + 1);
  // getaddrinfo takes an IPv6 address without brackets, so "[::1]" (5 characters) becomes the 3
  // from index 1, "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  struct addrinfo hints, *found = nullptr;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With AI_PASSIVE an empty host, as in ":23", means the wildcard address; AI_NUMERICSERV makes
  // the port digits only, so no service name is looked up.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = address + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  // The first address that binds and listens ends the loop. *error may still hold an earlier
  // address's failure then, so the return value is what tells success.
  for (struct addrinfo *a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 256) != 0) {
      *error = address + ": " + strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    // Reached with no text when socket() itself failed for the addresses found, since only bind
    // and listen failures are recorded above.
    if (error->empty()) *error = address + ": no address to listen on";
    return -1;
  }
  out->fd = fd;
  out->address = address;
  return 0;
}

/* The peer's address as text; an IPv4 address mapped into IPv6 as IPv4. */
static std::string PeerAddress(const struct sockaddr_storage &sa) {
  // Stays "?" for any other address family.
  char text[INET6_ADDRSTRLEN] = "?";
  if (sa.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const struct sockaddr_in *>(&sa)->sin_addr, text, sizeof text);
  } else if (sa.ss_family == AF_INET6) {
    const struct in6_addr *a = &reinterpret_cast<const struct sockaddr_in6 *>(&sa)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(a))
      inet_ntop(AF_INET, &a->s6_addr[12], text, sizeof text);
    else
      inet_ntop(AF_INET6, a, text, sizeof text);
  }
  return text;
}

/* ------------------------------------------------------ the telnet line */

struct TelnetState {
  TelnetLink link;
  // An offset, so that a partial write need not shift the rest of the string; it must not pass the
  // string's size, or the subtraction in TelnetQueued would wrap.
  size_t sent = 0; /* of link.toNetwork, already written */
};

static TelnetState *State(const CallerLine *line) { return static_cast<TelnetState *>(line->protocol); }

/* What the client said about its terminal, copied to the line. */
static void TakeTerminal(CallerLine *line) {
  TelnetLink &l = State(line)->link;
  line->terminalType = l.terminalType;
  // Compared before the copy below, which would hide the change. The flag is only raised here, not
  // cleared.
  if (l.columns != line->columns || l.rows != line->rows) line->resized = true;
  line->columns = l.columns;
  line->rows = l.rows;
}

static int TelnetRead(CallerLine *line) {
  TelnetState *t = State(line);
  char buf[4096];
  // At most 4 reads of 4096 bytes, 16384 in all, so one busy caller cannot hold up the others; the
  // rest waits in the socket for the next call.
  for (int i = 0; i < 4; i++) {
    ssize_t n = recv(line->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      TelnetFromNetwork(&t->link, buf, static_cast<size_t>(n));
      line->fromCaller += t->link.toNode;
      t->link.toNode.clear();
      TakeTerminal(line);
      // A short read means the socket was most likely drained, which saves a further recv.
      if (static_cast<size_t>(n) < sizeof buf) return 0;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    // Zero bytes is the caller's orderly close and ends the line just as a real error does.
    return -1;
  }
  return 0;
}

static void TelnetSend(CallerLine *line, const char *data, size_t n) { TelnetToNetwork(&State(line)->link, data, n); }

static int TelnetFlush(CallerLine *line) {
  TelnetState *t = State(line);
  std::string &out = t->link.toNetwork;
  while (t->sent < out.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // could end the whole process.
    ssize_t n = send(line->fd, out.data() + t->sent, out.size() - t->sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      t->sent += static_cast<size_t>(n);
      continue;
    }
    // A full socket is no failure: if 600 of 1000 bytes went out, sent stays 600, TelnetQueued
    // says 400 and the next flush resumes at byte 600.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    return -1;
  }
  if (t->sent == out.size()) {
    out.clear();
    t->sent = 0;
  }
  return 0;
}

static size_t TelnetQueued(const CallerLine *line) {
  const TelnetState *t = State(line);
  return t->link.toNetwork.size() - t->sent;
}

static bool TelnetSettled(CallerLine *line, int64_t nowMs) {
  const TelnetLink &l = State(line)->link;
  bool size = l.columns > 0 || l.refusedWindowSize;
  bool type = !l.terminalType.empty() || l.refusedTerminalType;
  return (size && type) || nowMs >= line->openByMs;
}

// Clearing protocol and fd makes a second call harmless. The line itself is left for
// CloseCallerLine to delete.
static void TelnetCloseLine(CallerLine *line) {
  if (TelnetState *t = State(line)) {
    TelnetClose(&t->link);
    delete t;
    line->protocol = nullptr;
  }
  if (line->fd >= 0) close(line->fd);
  line->fd = -1;
}

// The entries go by position; the null one is where webOps has WebWantsWrite.
static const CallerLineOps telnetOps = {
    "telnet", TelnetRead, TelnetSend, TelnetFlush, TelnetQueued, nullptr, TelnetSettled, TelnetCloseLine,
};

// Returns -1 with *error untouched when no connection waits or the client gave up before being
// accepted; text in *error marks a real failure.
int AcceptTcp(Listener *listener, std::string *address, std::string *error) {
  struct sockaddr_storage sa;
  socklen_t len = sizeof sa;
  int fd = accept4(listener->fd, reinterpret_cast<struct sockaddr *>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
      *error = std::string("accept: ") + strerror(errno);
    return -1;
  }
  int on = 1;
  // Sends small writes such as echoed keys at once instead of gathering them.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  *address = PeerAddress(sa);
  return fd;
}

static CallerLine *AcceptTelnet(Listener *listener, int64_t nowMs, std::string *error) {
  std::string address;
  int fd = AcceptTcp(listener, &address, error);
  if (fd < 0) return nullptr;
  CallerLine *line = new CallerLine;
  line->ops = &telnetOps;
  line->fd = fd;
  line->address = address;
  line->connectedMs = nowMs;
  line->openByMs = nowMs + SETTLE_LIMIT_MS;
  TelnetState *t = new TelnetState;
  line->protocol = t;
  TelnetOpen(&t->link);
  return line;
}

int OpenTelnetListener(const std::string &address, Listener *out, std::string *error) {
  if (OpenTcpListener(address, out, error) != 0) return -1;
  out->kind = "telnet";
  out->Accept = AcceptTelnet;
  return 0;
}

// Close must run before the delete, because it reaches the protocol state and socket through the
// line. Going through ops lets it serve any kind of line.
void CloseCallerLine(CallerLine *line) {
  if (!line) return;
  line->ops->Close(line);
  delete line;
}

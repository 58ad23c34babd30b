/*
** telnet.cpp -- the virtual modem's telnet protocol over libtelnet.  See
** telnet.h for what is negotiated and the invariants.
**
** libtelnet does the option state (RFC 1143) and the IAC parsing; this file
** says which options the node wants, keeps what the client reports, and
** applies the line-end rules the library leaves to its user.
*/
#include "platform/telnet.h"

#include <libtelnet.h>

#include <cstring>

/* The options of the node's side and of the client's side. */
static const telnet_telopt_t nodeOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

/* The caller's data, with CR NUL and CR LF made CR. */
static void DataToNode(TelnetLink *link, const char *bytes, size_t n) {
  link->sawData = 1;
  if (link->discarding) return;
  if (link->transparent) {
    link->toNode.append(bytes, n);
    link->lastWasCr = 0;
    return;
  }
  for (size_t i = 0; i < n; i++) {
    char c = bytes[i];
    if (link->lastWasCr && (c == '\0' || c == '\n')) {
      link->lastWasCr = 0;
      continue;
    }
    link->toNode.push_back(c);
    link->lastWasCr = c == '\r';
  }
}

/* NAWS: two 16-bit big-endian numbers, width then height. */
static void WindowSize(TelnetLink *link, const char *buffer, size_t size) {
  if (size != 4) {
    link->errors++;
    return;
  }
  const unsigned char *b = reinterpret_cast<const unsigned char *>(buffer);
  link->columns = (b[0] << 8) | b[1];
  link->rows = (b[2] << 8) | b[3];
}

/* Only printable text is kept of a terminal type, at most 40 characters. */
static void TerminalType(TelnetLink *link, const char *name) {
  if (!name || !link->terminalType.empty()) return;
  std::string kept;
  for (const char *p = name; *p && kept.size() < 40; p++)
    if (*p > ' ' && *p < 127) kept.push_back(*p);
  link->terminalType = kept;
}

static void Event(telnet_t *protocol, telnet_event_t *ev, void *user) {
  TelnetLink *link = static_cast<TelnetLink *>(user);
  switch (ev->type) {
    case TELNET_EV_DATA: DataToNode(link, ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: link->toNetwork.append(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_WILL:
      if (ev->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(protocol);
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link->clientSendsBinary = 1;
      break;
    case TELNET_EV_WONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link->clientSendsBinary = 0;
      if (ev->neg.telopt == TELNET_TELOPT_NAWS) link->refusedWindowSize = 1;
      if (ev->neg.telopt == TELNET_TELOPT_TTYPE) link->refusedTerminalType = 1;
      break;
    case TELNET_EV_DO:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link->clientReceivesBinary = 1;
      break;
    case TELNET_EV_DONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) link->clientReceivesBinary = 0;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (ev->sub.telopt == TELNET_TELOPT_NAWS) WindowSize(link, ev->sub.buffer, ev->sub.size);
      /* The library would start to inflate what the client sends, though
      ** compression was never agreed: the protocol starts anew right after
      ** the sequence, and what follows is taken as it comes. */
      if (ev->sub.telopt == TELNET_TELOPT_COMPRESS2) link->restart = 1;
      break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_IS) TerminalType(link, ev->ttype.name);
      break;
    case TELNET_EV_IAC:
      if (ev->iac.cmd == TELNET_SE) link->discarding = 0;
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      /* The library gives up on an overlong sub-negotiation and reads on
      ** as data: what follows, up to IAC SE, is still that sequence.  (This
      ** version leaves the error code unset; its message says which it
      ** is.) */
      if (ev->error.msg && strstr(ev->error.msg, "size limit"))
        link->discarding = 1;
      else
        link->restart = 1;
      link->errors++;
      break;
    default:
      /* Compression, ZMP, environment, MSSP: nothing the node has a use
      ** for. */
      break;
  }
}

void TelnetOpen(TelnetLink *link) {
  TelnetClose(link);
  link->protocol = telnet_init(nodeOptions, Event, 0, link);
  if (!link->protocol) return;
  telnet_negotiate(link->protocol, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(link->protocol, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(link->protocol, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(link->protocol, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(link->protocol, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(link->protocol, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(link->protocol, TELNET_DO, TELNET_TELOPT_TTYPE);
}

void TelnetClose(TelnetLink *link) {
  if (link->protocol) telnet_free(link->protocol);
  *link = TelnetLink();
}

/* After a malformed sequence the library drops the rest of the bytes it
** was given, and the state it is left in swallows or lets through what
** comes next depending on where the next read begins.  So from an IAC on
** the bytes go over one at a time, until the library is back in its data
** state (it hands over data, or it was started anew); the runs of data
** between go in one piece.  After an error the protocol starts anew in
** its data state: the options agreed so far are kept in the link, and
** the library only answers negotiations (a repeated one again, which a
** client ignores). */
static void RestartProtocol(TelnetLink *link) {
  telnet_free(link->protocol);
  link->protocol = telnet_init(nodeOptions, Event, 0, link);
  link->restart = 0;
  link->inSequence = 0;
}

void TelnetFromNetwork(TelnetLink *link, const char *bytes, size_t n) {
  size_t at = 0;
  while (at < n && link->protocol) {
    if (!link->inSequence) {
      const void *iac = memchr(bytes + at, 0xFF, n - at);
      size_t end = iac ? static_cast<size_t>(static_cast<const char *>(iac) - bytes) : n;
      if (end > at) telnet_recv(link->protocol, bytes + at, end - at);
      if (link->restart) RestartProtocol(link);
      at = end;
      link->inSequence = at < n;
      continue;
    }
    link->sawData = 0;
    telnet_recv(link->protocol, bytes + at, 1);
    at++;
    if (link->sawData) link->inSequence = 0;
    if (link->restart) RestartProtocol(link);
  }
}

/* The data path's encoding is done here, a run at a time with memchr,
** rather than byte by byte in the library: the node's output is most of
** what crosses the line, and this is all the library would do with it
** (compression is never offered). */
void TelnetToNetwork(TelnetLink *link, const char *data, size_t n) {
  if (!link->protocol || n == 0) return;
  std::string &out = link->toNetwork;
  out.reserve(out.size() + n + n / 64 + 2);
  const char *p = data, *end = data + n;
  const char *iac = static_cast<const char *>(memchr(p, '\xff', n));
  const char *cr = link->clientReceivesBinary ? nullptr : static_cast<const char *>(memchr(p, '\r', n));
  while (p < end) {
    const char *q = end;
    if (iac && iac < q) q = iac;
    if (cr && cr < q) q = cr;
    out.append(p, static_cast<size_t>(q - p));
    if (q == end) break;
    if (q == iac) {
      out.append("\xff\xff", 2);
      iac = static_cast<const char *>(memchr(q + 1, '\xff', static_cast<size_t>(end - q - 1)));
    } else {
      /* Network virtual terminal: a bare CR is CR NUL. */
      out.push_back('\r');
      if (q + 1 == end || q[1] != '\n') out.push_back('\0');
      cr = static_cast<const char *>(memchr(q + 1, '\r', static_cast<size_t>(end - q - 1)));
    }
    p = q + 1;
  }
}

bool TelnetDataIsPlain(const TelnetLink *link, const char *data, size_t n) {
  if (memchr(data, '\xff', n)) return false;
  return link->clientReceivesBinary || !memchr(data, '\r', n);
}

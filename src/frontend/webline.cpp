/*
** webline.cpp -- the web terminal's listener: HTTP (or HTTPS when a
** certificate is configured) through libwebsockets, serving one page and
** its script, and a WebSocket at /ws that becomes a caller line.
**
** libwebsockets listens (so that TLS, when configured, applies to every
** connection) and accepts; each connection it takes becomes a caller line
** at once.  When the daemon's poll finds the listening socket or a line
** ready, libwebsockets services all of its sockets without waiting.  A connection that only fetches the page ends when
*libwebsockets
** closes it; one that opens the WebSocket settles once the page has said
** the window's size (or SETTLE_LIMIT_MS after the upgrade).
**
** What the page and tarnd say over the WebSocket:
**   binary messages, page to tarnd   the caller's keys, as bytes
**   text "size COLUMNS ROWS"         the terminal's size, on opening and
**                                    after every resize
**   binary messages, tarnd to page   the node's output (UTF-8)
**
** Only "/" (the page), "/tarnweb.js" (xterm.js, its fit addon and the
** page's own script, built into tarnd) and "/ws" are answered; anything
** else is a 404.
*/
#include <arpa/inet.h>
#include <fcntl.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "frontend/callerline.h"
#include "frontend/tarnd.h"
#include "platform/clock.h"

/* The page and its script, built into tarnd (webassets.S). */
extern "C" const char tarn_web_page[], tarn_web_page_end[];
extern "C" const char tarn_web_script[], tarn_web_script_end[];

static const size_t CALLER_INPUT_MAX = size_t{64} * 1024;
static const size_t WRITE_CHUNK = 16384;

struct Asset {
  const char *path, *mime;
  const char *data, *end;
};

static const Asset ASSETS[] = {
    {"/", "text/html; charset=utf-8", tarn_web_page, tarn_web_page_end},
    {"/tarnweb.js", "application/javascript; charset=utf-8", tarn_web_script, tarn_web_script_end},
};

struct WebState {
  struct lws *wsi = nullptr;
  bool gone = false;      /* libwebsockets closed the connection */
  bool upgraded = false;  /* the WebSocket is open */
  bool sized = false;     /* the page has said its size */
  bool throttled = false; /* reading stopped: the node is behind */
  std::string toCaller;
  const Asset *asset = nullptr; /* the page or script being sent */
  size_t assetSent = 0;
};

/* The listener's state: libwebsockets' context and the lines by socket. */
struct WebListener {
  struct lws_context *context = nullptr;
  struct lws_vhost *vhost = nullptr;
  bool tls = false;
  std::unordered_map<int, CallerLine *> lines;
  std::vector<CallerLine *> taken; /* accepted, not yet handed to the daemon */
};

static WebListener *theListener = nullptr; /* libwebsockets' callbacks find the lines here */

static WebState *State(const CallerLine *line) { return static_cast<WebState *>(line->protocol); }

static CallerLine *LineOfSocket(int fd) {
  if (!theListener) return nullptr;
  auto i = theListener->lines.find(fd);
  return i == theListener->lines.end() ? nullptr : i->second;
}

/* The line of a connection: set on it once adopted, found by its socket
** before that. */
static CallerLine *LineOf(struct lws *wsi) {
  if (!wsi) return nullptr;
  if (void *line = lws_get_opaque_user_data(wsi)) return static_cast<CallerLine *>(line);
  return LineOfSocket(lws_get_socket_fd(wsi));
}

/* ------------------------------------------------------ HTTP */

static int Headers(struct lws *wsi, const Asset *a) {
  unsigned char buf[LWS_PRE + 1024], *start = buf + LWS_PRE, *p = start, *end = buf + sizeof buf - 1;
  static const char POLICY[] =
      "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; connect-src 'self'; "
      "img-src 'self' data:; font-src 'self'";
  const struct {
    const char *name, *value;
  } extra[] = {
      {"content-security-policy:", POLICY},
      {"x-content-type-options:", "nosniff"},
      {"cache-control:", "no-store"},
      {"referrer-policy:", "no-referrer"},
  };
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, a->mime, static_cast<lws_filepos_t>(a->end - a->data), &p, end))
    return -1;
  for (const auto &h : extra)
    if (lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char *>(h.name),
                                    reinterpret_cast<const unsigned char *>(h.value), static_cast<int>(strlen(h.value)),
                                    &p, end))
      return -1;
  return lws_finalize_write_http_header(wsi, start, &p, end) ? -1 : 0;
}

static int OnHttp(struct lws *wsi, WebState *s, const char *uri) {
  for (const Asset &a : ASSETS) {
    if (strcmp(uri, a.path) != 0) continue;
    if (Headers(wsi, &a) != 0) return -1;
    s->asset = &a;
    s->assetSent = 0;
    lws_callback_on_writable(wsi);
    return 0;
  }
  lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

static int OnHttpWritable(struct lws *wsi, WebState *s) {
  if (!s->asset) return 0;
  size_t size = static_cast<size_t>(s->asset->end - s->asset->data);
  size_t n = std::min(WRITE_CHUNK, size - s->assetSent);
  std::string buf(LWS_PRE + n, '\0');
  memcpy(&buf[LWS_PRE], s->asset->data + s->assetSent, n);
  s->assetSent += n;
  bool last = s->assetSent == size;
  if (lws_write(wsi, reinterpret_cast<unsigned char *>(&buf[LWS_PRE]), n,
                last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) < static_cast<int>(n))
    return -1;
  if (!last) {
    lws_callback_on_writable(wsi);
    return 0;
  }
  s->asset = nullptr;
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

/* ------------------------------------------------------ the WebSocket */

static void TakeSizeMessage(CallerLine *line, const char *text, size_t len) {
  char msg[64];
  if (len >= sizeof msg) return;
  memcpy(msg, text, len);
  msg[len] = 0;
  int columns = 0, rows = 0;
  if (sscanf(msg, "size %d %d", &columns, &rows) != 2 || columns < 20 || rows < 5 || columns > 500 || rows > 300)
    return;
  if (columns != line->columns || rows != line->rows) line->resized = true;
  line->columns = columns;
  line->rows = rows;
  State(line)->sized = true;
}

static int OnReceive(struct lws *wsi, CallerLine *line, const char *in, size_t len) {
  WebState *s = State(line);
  if (!s->upgraded) return 0;
  if (lws_frame_is_binary(wsi)) {
    line->fromCaller.append(in, len);
    if (line->fromCaller.size() >= CALLER_INPUT_MAX && !s->throttled) {
      s->throttled = true;
      lws_rx_flow_control(wsi, 0);
    }
  } else if (lws_is_first_fragment(wsi) && lws_is_final_fragment(wsi)) {
    TakeSizeMessage(line, in, len);
  }
  return 0;
}

static int OnWritable(struct lws *wsi, WebState *s) {
  if (s->toCaller.empty()) return 0;
  size_t n = std::min(WRITE_CHUNK, s->toCaller.size());
  std::string buf(LWS_PRE + n, '\0');
  memcpy(&buf[LWS_PRE], s->toCaller.data(), n);
  if (lws_write(wsi, reinterpret_cast<unsigned char *>(&buf[LWS_PRE]), n, LWS_WRITE_BINARY) < static_cast<int>(n))
    return -1;
  s->toCaller.erase(0, n);
  if (!s->toCaller.empty()) lws_callback_on_writable(wsi);
  return 0;
}

extern const CallerLineOps webOps; /* the line's operations, below */

/* The only path a WebSocket may open on. */
static bool WebSocketPath(struct lws *wsi) {
  char uri[16];
  return lws_hdr_copy(wsi, uri, sizeof uri, WSI_TOKEN_GET_URI) > 0 && strcmp(uri, "/ws") == 0;
}

/* ------------------------------------------------------ the callback */

/* libwebsockets is done with the connection and closes the socket itself. */
static void Ended(CallerLine *line) {
  WebState *s = State(line);
  s->gone = true;
  s->wsi = nullptr;
  if (line->fd >= 0) theListener->lines.erase(line->fd);
  line->fd = -1;
}

/* libwebsockets accepted a connection: it is a caller line from now on. */
static int TakeConnection(struct lws *wsi) {
  int fd = lws_get_socket_fd(wsi);
  if (fd < 0) return -1;
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  char peer[INET6_ADDRSTRLEN + 8] = "?";
  lws_get_peer_simple(wsi, peer, sizeof peer);
  std::string address = peer;
  if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos) address.erase(0, 7);
  CallerLine *line = new CallerLine;
  line->ops = &webOps;
  line->fd = fd;
  line->address = address;
  line->connectedMs = MonotonicMs();
  line->openByMs = line->connectedMs + OPENING_LIMIT_MS;
  line->charset = "utf8";
  WebState *s = new WebState;
  s->wsi = wsi;
  line->protocol = s;
  theListener->lines[fd] = line;
  theListener->taken.push_back(line);
  lws_set_opaque_user_data(wsi, line);
  return 0;
}

static int Callback(struct lws *wsi, enum lws_callback_reasons reason, void *, void *in, size_t len) {
  if (reason == LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED) return TakeConnection(wsi);
  CallerLine *line = LineOf(wsi);
  if (!line) return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  WebState *s = State(line);
  switch (reason) {
    case LWS_CALLBACK_HTTP: return OnHttp(wsi, s, static_cast<const char *>(in));
    case LWS_CALLBACK_HTTP_WRITEABLE: return OnHttpWritable(wsi, s);
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: return WebSocketPath(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
      s->upgraded = true;
      line->terminalType = "xterm";
      line->openByMs = MonotonicMs() + SETTLE_LIMIT_MS; /* the page says its size at once */
      return 0;
    case LWS_CALLBACK_RECEIVE: return OnReceive(wsi, line, static_cast<const char *>(in), len);
    case LWS_CALLBACK_SERVER_WRITEABLE: return OnWritable(wsi, s);
    case LWS_CALLBACK_WSI_DESTROY: Ended(line); return 0;
    default: return lws_callback_http_dummy(wsi, reason, nullptr, in, len);
  }
}

static const struct lws_protocols PROTOCOLS[] = {
    {"tarnweb", Callback, 0, 4096, 0, nullptr, 0}, {nullptr, nullptr, 0, 0, 0, nullptr, 0}, /* the end of the list */
};

/* ------------------------------------------------------ the line */

/* Let libwebsockets act on whatever of its sockets is ready (it polls
** them itself, without waiting).  -1 once this connection is gone. */
static int Service(CallerLine *line) {
  WebState *s = State(line);
  if (!s->gone) lws_service(theListener->context, -1);
  if (s->gone) return -1;
  if (s->throttled && line->fromCaller.size() < CALLER_INPUT_MAX / 2) {
    s->throttled = false;
    lws_rx_flow_control(s->wsi, 1);
  }
  return 0;
}

static int WebRead(CallerLine *line) { return Service(line); }

static void WebSend(CallerLine *line, const char *data, size_t n) {
  WebState *s = State(line);
  s->toCaller.append(data, n);
  if (s->upgraded && s->wsi) lws_callback_on_writable(s->wsi);
}

static int WebFlush(CallerLine *line) { return Service(line); }

/* A connection libwebsockets closed reports a byte queued, so that the
** daemon's next Flush learns it is gone. */
static size_t WebQueued(const CallerLine *line) {
  const WebState *s = State(line);
  if (s->gone) return 1;
  return s->toCaller.size() + (s->wsi && lws_partial_buffered(s->wsi) ? 1 : 0);
}

/* Text for a caller whose WebSocket is not open (a refusal) cannot go
** out: it is no reason to wait for the socket. */
static bool WebWantsWrite(const CallerLine *line) {
  const WebState *s = State(line);
  if (s->gone) return false;
  return s->asset || (s->upgraded && !s->toCaller.empty()) || (s->wsi && lws_partial_buffered(s->wsi));
}

static bool WebSettled(CallerLine *line, int64_t nowMs) {
  const WebState *s = State(line);
  return s->upgraded && (s->sized || nowMs >= line->openByMs);
}

static void WebClose(CallerLine *line) {
  if (WebState *s = State(line)) {
    if (!s->gone && s->wsi) lws_set_timeout(s->wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_SYNC);
    if (!s->gone && line->fd >= 0) { /* libwebsockets never took it */
      theListener->lines.erase(line->fd);
      close(line->fd);
    }
    delete s;
    line->protocol = nullptr;
  }
  line->fd = -1;
}

extern const CallerLineOps webOps = {
    "web", WebRead, WebSend, WebFlush, WebQueued, WebWantsWrite, WebSettled, WebClose,
};

/* ------------------------------------------------------ the listener */

static CallerLine *AcceptWeb(Listener *, int64_t, std::string *) {
  WebListener *w = theListener;
  if (w->taken.empty()) lws_service(w->context, -1); /* accepts what waits */
  if (w->taken.empty()) return nullptr;
  CallerLine *line = w->taken.front();
  w->taken.erase(w->taken.begin());
  return line;
}

/* The listening socket libwebsockets opened on port: the one descriptor
** of this process listening there. */
static int ListeningSocket(int port) {
  for (int fd = 3; fd < 65536 && fd < sysconf(_SC_OPEN_MAX); fd++) {
    struct sockaddr_storage sa;
    socklen_t len = sizeof sa;
    int listening = 0;
    socklen_t optlen = sizeof listening;
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&sa), &len) != 0) continue;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) != 0 || !listening) continue;
    int bound = sa.ss_family == AF_INET    ? ntohs(reinterpret_cast<struct sockaddr_in *>(&sa)->sin_port)
                : sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<struct sockaddr_in6 *>(&sa)->sin6_port)
                                           : -1;
    if (bound == port) return fd;
  }
  return -1;
}

static void WebLog(int level, const char *line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (level & LLL_ERR) TarndLog("web: %s", text.c_str());
}

static bool WebWaiting(const Listener *listener) {
  return !static_cast<const WebListener *>(listener->protocol)->taken.empty();
}

static void ShutdownWeb(Listener *listener) {
  WebListener *w = static_cast<WebListener *>(listener->protocol);
  lws_context_destroy(w->context); /* closes the listening socket too */
  listener->fd = -1;
  delete w;
  theListener = nullptr;
  listener->protocol = nullptr;
}

int OpenWebListener(const std::string &address, const std::string &certificate, const std::string &key, Listener *out,
                    std::string *error) {
  size_t colon = address.rfind(':');
  std::string host = address.substr(0, colon);
  int port = atoi(address.c_str() + colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  /* The address is tried first as a telnet listener would be, so that a
  ** port in use is said in those words (the web library's own error
  ** gives only numbers). */
  Listener probe;
  if (OpenTcpListener(address, &probe, error) != 0) return -1;
  close(probe.fd);
  lws_set_log_level(LLL_ERR, WebLog);
  WebListener *w = new WebListener;
  w->tls = !certificate.empty();
  struct lws_context_creation_info info;
  memset(&info, 0, sizeof info);
  info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS |
                 LWS_SERVER_OPTION_DISABLE_IPV6 * (host.find(':') == std::string::npos && !host.empty());
  if (w->tls) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = PROTOCOLS;
  info.gid = -1; /* the daemon keeps its own group and user */
  info.uid = -1;
  info.timeout_secs = 30;
  theListener = w;
  w->context = lws_create_context(&info);
  if (w->context) {
    info.vhost_name = "tarnweb";
    info.port = port;
    info.iface = host.empty() ? nullptr : host.c_str();
    if (w->tls) {
      info.alpn = "http/1.1"; /* one request at a time per connection, as over plain HTTP */
      info.ssl_cert_filepath = certificate.c_str();
      info.ssl_private_key_filepath = key.c_str();
    }
    w->vhost = lws_create_vhost(w->context, &info);
  }
  int fd = w->vhost ? ListeningSocket(port) : -1;
  if (fd < 0) {
    *error = w->tls ? address + ": cannot listen with TLS (" + certificate + ", " + key + ")"
                    : address + ": cannot listen";
    if (w->context) lws_context_destroy(w->context);
    delete w;
    theListener = nullptr;
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  out->kind = "web";
  out->fd = fd;
  out->libraryOwnsFd = true;
  out->address = address;
  out->protocol = w;
  out->Accept = AcceptWeb;
  out->Waiting = WebWaiting;
  out->Shutdown = ShutdownWeb;
  return 0;
}

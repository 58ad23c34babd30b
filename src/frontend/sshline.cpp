/*
** sshline.cpp -- the SSH listener: TCP connections that speak SSH, through
** libssh's server API, as caller lines.
**
** A connection goes through three steps, each driven by the daemon's poll
** (the session never blocks):
**
**   KeyExchange  libssh's key exchange with the host keys of tarnsetup
**   Opening      authentication and the session channel: any user name
**                with any password, or keyboard-interactive with no
**                question, is let in -- the node asks for the caller's
**                password itself at its logon, never skipped; the pty
**                request gives the terminal type and window size
**   Open         the shell was asked for: the line is settled; the
**                caller's bytes are the channel's data, window changes
**                set the line's size
**
** Only the algorithms that today's OpenSSH accepts are offered (no "none"
** cipher, no SHA-1 key exchange, no CBC); [frontend] SshOldClients adds
** those of old clients.
**
** Invariants:
**   1. Data for the caller goes into the channel no faster than the
**      client's window allows: what the window cannot take stays in
**      toCaller (counted by Queued), so a client that never reads stops
**      its node, never tarnd.
**   2. One session channel per connection; exec, subsystems and port
**      forwarding are refused.
*/
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "frontend/callerline.h"
#include "frontend/tarnd.h"

/* What today's OpenSSH offers and accepts, and what old clients add. */
static const char KEX_MODERN[] =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
    "ecdh-sha2-nistp521,diffie-hellman-group16-sha512,diffie-hellman-group18-sha512,"
    "diffie-hellman-group14-sha256";
static const char KEX_OLD[] = ",diffie-hellman-group14-sha1,diffie-hellman-group1-sha1";
static const char CIPHERS_MODERN[] =
    "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,aes192-ctr,"
    "aes128-ctr";
static const char CIPHERS_OLD[] = ",aes256-cbc,aes192-cbc,aes128-cbc,3des-cbc";
static const char MACS_MODERN[] =
    "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,hmac-sha2-512";
static const char MACS_OLD[] = ",hmac-sha1-etm@openssh.com,hmac-sha1";
static const char HOSTKEYS_MODERN[] = "ssh-ed25519,rsa-sha2-512,rsa-sha2-256";
static const char HOSTKEYS_OLD[] = ",ssh-rsa";

static const size_t CALLER_INPUT_MAX = size_t{64} * 1024;

enum class SshStep { KeyExchange, Opening, Open };

struct SshState {
  ssh_session session = nullptr;
  ssh_event event = nullptr;     /* the session's poll, once keys are exchanged */
  ssh_channel channel = nullptr; /* the session channel */
  SshStep step = SshStep::KeyExchange;
  bool authenticated = false;
  std::string toCaller; /* not yet taken by the channel's window */
  struct ssh_server_callbacks_struct serverCallbacks;
  struct ssh_channel_callbacks_struct channelCallbacks;
};

static SshState *State(const CallerLine *line) { return static_cast<SshState *>(line->protocol); }

/* ------------------------------------------------------ the requests */

static void TakeSize(CallerLine *line, int columns, int rows) {
  if (columns <= 0 || rows <= 0 || columns > 1000 || rows > 1000) return;
  if (columns != line->columns || rows != line->rows) line->resized = true;
  line->columns = columns;
  line->rows = rows;
}

static CallerLine *LineOf(void *userdata) { return static_cast<CallerLine *>(userdata); }

static int OnPassword(ssh_session, const char *user, const char *, void *userdata) {
  CallerLine *line = LineOf(userdata);
  if (user && *user) line->user = user;
  State(line)->authenticated = true;
  return SSH_AUTH_SUCCESS;
}

/* Keyboard-interactive has no callback of its own: it comes as a message.
** No question is put; the empty answer lets the caller in.  Anything else
** (none, public keys) is refused with the two methods that work.  1 leaves
** the message to libssh's refusal. */
static int OnMessage(ssh_session, ssh_message m, void *userdata) {
  CallerLine *line = LineOf(userdata);
  if (ssh_message_type(m) != SSH_REQUEST_AUTH) return 1;
  const char *user = ssh_message_auth_user(m);
  if (ssh_message_subtype(m) == SSH_AUTH_METHOD_INTERACTIVE) {
    if (user && *user) line->user = user; /* the response does not repeat it */
    if (!ssh_message_auth_kbdint_is_response(m))
      return ssh_message_auth_interactive_request(m, "", "", 0, nullptr, nullptr) == SSH_OK ? 0 : 1;
    State(line)->authenticated = true;
    ssh_message_auth_reply_success(m, 0);
    return 0;
  }
  ssh_message_auth_set_methods(m, SSH_AUTH_METHOD_INTERACTIVE | SSH_AUTH_METHOD_PASSWORD);
  return 1;
}

static int OnPty(ssh_session, ssh_channel, const char *term, int columns, int rows, int, int, void *userdata) {
  CallerLine *line = LineOf(userdata);
  if (term && strlen(term) <= 40) line->terminalType = term;
  TakeSize(line, columns, rows);
  return 0;
}

static int OnWindowChange(ssh_session, ssh_channel, int columns, int rows, int, int, void *userdata) {
  TakeSize(LineOf(userdata), columns, rows);
  return 0;
}

static int OnShell(ssh_session, ssh_channel, void *userdata) {
  State(LineOf(userdata))->step = SshStep::Open;
  return 0;
}

/* LANG and the like: accepted and not used (the node decides). */
static int OnEnvironment(ssh_session, ssh_channel, const char *, const char *, void *) { return 0; }

static ssh_channel OnChannelOpen(ssh_session session, void *userdata) {
  CallerLine *line = LineOf(userdata);
  SshState *s = State(line);
  if (s->channel || !s->authenticated) return nullptr;
  s->channel = ssh_channel_new(session);
  if (!s->channel) return nullptr;
  memset(&s->channelCallbacks, 0, sizeof s->channelCallbacks);
  ssh_callbacks_init(&s->channelCallbacks);
  s->channelCallbacks.userdata = line;
  s->channelCallbacks.channel_pty_request_function = OnPty;
  s->channelCallbacks.channel_pty_window_change_function = OnWindowChange;
  s->channelCallbacks.channel_shell_request_function = OnShell;
  s->channelCallbacks.channel_env_request_function = OnEnvironment;
  ssh_set_channel_callbacks(s->channel, &s->channelCallbacks);
  return s->channel;
}

static void InstallCallbacks(CallerLine *line) {
  SshState *s = State(line);
  memset(&s->serverCallbacks, 0, sizeof s->serverCallbacks);
  ssh_callbacks_init(&s->serverCallbacks);
  s->serverCallbacks.userdata = line;
  s->serverCallbacks.auth_password_function = OnPassword;
  s->serverCallbacks.channel_open_request_session_function = OnChannelOpen;
  ssh_set_server_callbacks(s->session, &s->serverCallbacks);
  ssh_set_message_callback(s->session, OnMessage, line);
  ssh_set_auth_methods(s->session, SSH_AUTH_METHOD_INTERACTIVE | SSH_AUTH_METHOD_PASSWORD);
}

/* ------------------------------------------------------ the line */

static void Gone(const CallerLine *line, const char *why) { TarndLog("%s: ssh: %s", line->address.c_str(), why); }

/* Move the session on as far as it goes now: the key exchange, then the
** packets waiting both ways, the channel's data for the node, what the
** window takes for the caller.  -1 once the caller is gone. */
static int Pump(CallerLine *line) {
  SshState *s = State(line);
  if (s->step == SshStep::KeyExchange) {
    int rc = ssh_handle_key_exchange(s->session);
    if (rc == SSH_AGAIN) return 0;
    if (rc != SSH_OK) {
      Gone(line, ssh_get_error(s->session));
      return -1;
    }
    s->step = SshStep::Opening;
    s->event = ssh_event_new();
    if (!s->event || ssh_event_add_session(s->event, s->session) != SSH_OK) return -1;
  }
  if (ssh_event_dopoll(s->event, 0) == SSH_ERROR || !ssh_is_connected(s->session)) return -1;
  if (!s->channel) return 0;
  char buf[4096];
  int n;
  /* Read no more than the node is behind by: the rest waits in libssh,
  ** and the client's window shuts. */
  n = 0;
  while (line->fromCaller.size() < CALLER_INPUT_MAX &&
         (n = ssh_channel_read_nonblocking(s->channel, buf, sizeof buf, 0)) > 0)
    line->fromCaller.append(buf, static_cast<size_t>(n));
  if (n == SSH_ERROR || ssh_channel_is_eof(s->channel) || ssh_channel_is_closed(s->channel)) return -1;
  size_t room = std::min<size_t>(ssh_channel_window_size(s->channel), s->toCaller.size());
  if (s->step == SshStep::Open && room > 0) {
    int put = ssh_channel_write(s->channel, s->toCaller.data(), static_cast<uint32_t>(room));
    if (put == SSH_ERROR) return -1;
    if (put > 0) s->toCaller.erase(0, static_cast<size_t>(put));
  }
  return 0;
}

static int SshRead(CallerLine *line) { return Pump(line); }

static void SshSend(CallerLine *line, const char *data, size_t n) { State(line)->toCaller.append(data, n); }

static int SshFlush(CallerLine *line) { return Pump(line); }

static bool WritePending(const SshState *s) { return (ssh_get_poll_flags(s->session) & SSH_WRITE_PENDING) != 0; }

static size_t SshQueued(const CallerLine *line) {
  const SshState *s = State(line);
  return s->toCaller.size() + (WritePending(s) ? 1 : 0);
}

static bool SshWantsWrite(const CallerLine *line) {
  const SshState *s = State(line);
  if (WritePending(s)) return true;
  return s->channel && !s->toCaller.empty() && ssh_channel_window_size(s->channel) > 0;
}

static bool SshSettled(CallerLine *line, int64_t) { return State(line)->step == SshStep::Open; }

static void SshClose(CallerLine *line) {
  if (SshState *s = State(line)) {
    if (s->channel) {
      ssh_channel_request_send_exit_status(s->channel, 0);
      ssh_channel_send_eof(s->channel);
      ssh_channel_close(s->channel);
      ssh_channel_free(s->channel);
    }
    if (s->event) {
      ssh_event_remove_session(s->event, s->session);
      ssh_event_free(s->event);
    }
    ssh_disconnect(s->session); /* closes the connection's descriptor */
    ssh_free(s->session);
    delete s;
    line->protocol = nullptr;
  }
  line->fd = -1;
}

static const CallerLineOps sshOps = {
    "ssh", SshRead, SshSend, SshFlush, SshQueued, SshWantsWrite, SshSettled, SshClose,
};

/* ------------------------------------------------------ the listener */

static CallerLine *AcceptSsh(Listener *listener, int64_t nowMs, std::string *error) {
  std::string address;
  int fd = AcceptTcp(listener, &address, error);
  if (fd < 0) return nullptr;
  ssh_bind bind = static_cast<ssh_bind>(listener->protocol);
  ssh_session session = ssh_new();
  if (!session || ssh_bind_accept_fd(bind, session, fd) != SSH_OK) {
    *error = std::string("ssh: ") + (session ? ssh_get_error(bind) : "out of memory");
    if (session) ssh_free(session);
    close(fd);
    return nullptr;
  }
  ssh_set_blocking(session, 0);
  CallerLine *line = new CallerLine;
  line->ops = &sshOps;
  line->fd = fd;
  line->address = address;
  line->connectedMs = nowMs;
  line->openByMs = nowMs + OPENING_LIMIT_MS;
  line->charset = "utf8";
  SshState *s = new SshState;
  s->session = session;
  line->protocol = s;
  InstallCallbacks(line);
  return line;
}

static void ShutdownSsh(Listener *listener) {
  ssh_bind_free(static_cast<ssh_bind>(listener->protocol));
  listener->protocol = nullptr;
  ssh_finalize();
}

int OpenSshListener(const std::string &address, const std::vector<std::string> &hostKeys, bool oldClients,
                    Listener *out, std::string *error) {
  ssh_init();
  ssh_bind bind = ssh_bind_new();
  if (!bind) {
    *error = "ssh: out of memory";
    return -1;
  }
  bool no = false;
  ssh_bind_options_set(bind, SSH_BIND_OPTIONS_PROCESS_CONFIG, &no); /* this listener's own rules only */
  for (const std::string &k : hostKeys) {
    if (access(k.c_str(), R_OK) != 0) {
      *error = k + ": no host key (tarnsetup build makes it)";
      ssh_bind_free(bind);
      return -1;
    }
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY, k.c_str());
  }
  std::string kex = KEX_MODERN, ciphers = CIPHERS_MODERN, macs = MACS_MODERN, keys = HOSTKEYS_MODERN;
  if (oldClients) kex += KEX_OLD, ciphers += CIPHERS_OLD, macs += MACS_OLD, keys += HOSTKEYS_OLD;
  const struct {
    enum ssh_bind_options_e option;
    const std::string &value;
  } algorithms[] = {
      {SSH_BIND_OPTIONS_KEY_EXCHANGE, kex},    {SSH_BIND_OPTIONS_CIPHERS_C_S, ciphers},
      {SSH_BIND_OPTIONS_CIPHERS_S_C, ciphers}, {SSH_BIND_OPTIONS_HMAC_C_S, macs},
      {SSH_BIND_OPTIONS_HMAC_S_C, macs},       {SSH_BIND_OPTIONS_HOSTKEY_ALGORITHMS, keys},
  };
  for (const auto &a : algorithms)
    if (ssh_bind_options_set(bind, a.option, a.value.c_str()) != SSH_OK) {
      *error = std::string("ssh: ") + ssh_get_error(bind);
      ssh_bind_free(bind);
      return -1;
    }
  if (OpenTcpListener(address, out, error) != 0) {
    ssh_bind_free(bind);
    return -1;
  }
  out->kind = "ssh";
  out->protocol = bind;
  out->Accept = AcceptSsh;
  out->Shutdown = ShutdownSsh;
  return 0;
}

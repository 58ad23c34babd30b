/*
** serial_vmodem.cpp -- the virtual modem: a Hayes-style modem on a TCP
** address that answers telnet callers.
**
** To the node it is a modem on a serial line.  While no call is connected
** it is in command state: text the node sends is read as AT command lines,
** each answered with a result line ("OK", "CONNECT 38400", "NO CARRIER").
** A TCP connection that arrives while the modem is ready (initialised, on
** hook, DTR up, no other call) is a call ringing: "RING" at once and about
** every 3 seconds after, until the node answers with ATA ("CONNECT" and the
** port speed of the line-parameter byte) or the caller leaves ("NO
** CARRIER").  From CONNECT on, the line is the data path: the node's text
** goes to the caller through the telnet protocol and the caller's keys come
** back; carrier is "the connection is open"; DTR low closes it.
**
** Invariants:
**   1. At most one call: a connection that arrives while the modem is not
**      ready gets the busy text and is closed at once, so that it never
**      waits in silence.
**   2. The node's text is gathered (IAC doubled) and written at the pace
**      of serial.h (invariant 7); the caller's bytes reach the node only after CONNECT and only as data
**      (no IAC sequence); what the caller types before the answer is lost,
**      as it is on a real line.
**   3. Nothing blocks: the listening socket and the call are non-blocking,
**      and every driver call first does what the network has for it (new
**      connections, the caller's bytes, a RING that is due).
**   4. What waits for the node is bounded (RESULT_BUFFER_MAX); a caller who
**      types faster than the node reads is held back by TCP.
**   5. No result line follows the end of a connected call, so that the
**      node never reads "NO CARRIER" as a caller's keys.
*/
#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/pace.h"
#include "platform/serial.h"
#include "platform/telnet.h"
#include "platform/text.h"

static const int64_t RING_INTERVAL_MS = 3000;
static const size_t RESULT_BUFFER_MAX = 65536;
static const size_t COMMAND_LINE_MAX = 255;

enum LinePhase { LINE_IDLE, LINE_RINGING, LINE_CONNECTED };

struct VirtualModemState {
  int listenFd = -1;
  int port = 0;
  int initialised = 0; /* Init seen, no Deinit since */
  int dtr = 1;
  int offHook = 0; /* ATH1: the line is busy */
  int echo = 1;    /* E1: command text is echoed */
  uint8_t lineByte = 0x03;
  std::string commandLine;    /* command text since the last CR */
  SerialReceiveBuffer toNode; /* result lines and caller data for the node */
  /* The call. */
  int fd = -1;
  LinePhase phase = LINE_IDLE;
  TelnetLink telnet;
  int64_t nextRingMs = 0;
  Pace pace;
  int outputLeft = 1; /* everything written had left, at the last look */
  std::string busyText = "\r\nThe line is busy.  Please call again later.\r\n";
};
static VirtualModemState vm;

/* ------------------------------------------------------------ helpers */

static void ToNode(const std::string &text) { SerialReceiveAppend(&vm.toNode, text.data(), text.size()); }

static size_t NodeWaiting() { return SerialReceiveWaiting(&vm.toNode); }

static void Result(const char *text) { ToNode(std::string("\r\n") + text + "\r\n"); }

/* Read and drop what a connection sent, so that closing it sends the
** caller what was written rather than a reset. */
static void DiscardInput(int fd) {
  char buf[512];
  for (int i = 0; i < 8; i++)
    if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) break;
}

static void TurnAway(int fd) {
  DiscardInput(fd);
  (void)send(fd, vm.busyText.data(), vm.busyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(fd, SHUT_WR);
  close(fd);
}

static int CallPresent() { return vm.fd >= 0 ? 1 : 0; }

/* How a call ends: the caller left (a ringing call is then "NO CARRIER"
** to the node), the node hung up, or the node took the line for itself
** while the call rang (the caller hears the busy text). */
enum LineEnd { END_CALLER_LEFT, END_HUNG_UP, END_TURNED_AWAY };

/* The call is over. */
static void EndLine(LineEnd how) {
  if (vm.fd < 0) return;
  if (how == END_CALLER_LEFT && vm.phase == LINE_RINGING) Result("NO CARRIER");
  if (how == END_TURNED_AWAY)
    TurnAway(vm.fd);
  else
    close(vm.fd);
  vm.fd = -1;
  vm.phase = LINE_IDLE;
  TelnetClose(&vm.telnet);
}

/* What the telnet protocol has for the caller goes out now. */
static void FlushToCaller() {
  std::string &out = vm.telnet.toNetwork;
  if (vm.fd < 0 || out.empty()) return;
  int r = SerialWriteAll(vm.fd, out.data(), out.size(), CallPresent, 1);
  out.clear(); /* the buffer's room is kept for the next text */
  if (r != 0) EndLine(END_CALLER_LEFT);
}

static bool Ready() { return vm.initialised && vm.dtr && !vm.offHook && vm.phase == LINE_IDLE; }

/* ------------------------------------------------------ the network */

static void StartRinging(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  LimitSocketSendBuffer(fd);
  vm.fd = fd;
  vm.phase = LINE_RINGING;
  TelnetOpen(&vm.telnet);
  FlushToCaller();
  if (vm.fd < 0) return;
  Result("RING");
  vm.nextRingMs = MonotonicMs() + RING_INTERVAL_MS;
}

/* New connections: the first while the modem is ready rings, the others
** are turned away. */
static void AcceptCallers(bool mayRing) {
  if (vm.listenFd < 0) return;
  for (int i = 0; i < 16; i++) {
    int fd = accept4(vm.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (mayRing && Ready())
      StartRinging(fd);
    else
      TurnAway(fd);
  }
}

/* What the caller sent: telnet answers go back, data reaches the node once
** the call is connected. */
static void ReadCaller() {
  for (int i = 0; i < 16 && vm.fd >= 0; i++) {
    if (vm.phase == LINE_CONNECTED && NodeWaiting() >= RESULT_BUFFER_MAX) return;
    char buf[16384];
    ssize_t n = recv(vm.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) {
      EndLine(END_CALLER_LEFT);
      return;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) EndLine(END_CALLER_LEFT);
      return;
    }
    TelnetFromNetwork(&vm.telnet, buf, static_cast<size_t>(n));
    if (vm.phase == LINE_CONNECTED) ToNode(vm.telnet.toNode);
    vm.telnet.toNode.clear();
    FlushToCaller();
  }
}

static void RingIfDue() {
  if (vm.phase != LINE_RINGING || MonotonicMs() < vm.nextRingMs) return;
  Result("RING");
  vm.nextRingMs = MonotonicMs() + RING_INTERVAL_MS;
}

static void Pump() {
  AcceptCallers(true);
  ReadCaller();
  RingIfDue();
}

/* --------------------------------------------------- the AT commands */

static void Answer() {
  if (vm.phase != LINE_RINGING) {
    Result("NO CARRIER");
    return;
  }
  vm.phase = LINE_CONNECTED;
  vm.telnet.toNode.clear();
  ToNode("\r\nCONNECT " + std::to_string(DecodeLineByte(vm.lineByte).bps) + "\r\n");
}

/* The number after a command letter, 0 when none. */
static int Number(const std::string &s, size_t *i) {
  int v = 0;
  while (*i < s.size() && isdigit(static_cast<unsigned char>(s[*i]))) {
    int digit = s[(*i)++] - '0';
    if (v < 100000) v = v * 10 + digit;
  }
  return v;
}

/* One command line the node sent, without its CR. */
static void Command(std::string line) {
  for (char &c : line) c = AsciiUpper(c);
  size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos || line.compare(at, 2, "AT") != 0) return; /* not for the modem */
  size_t i = at + 2;
  while (i < line.size()) {
    char c = line[i++];
    switch (c) {
      case 'A': Answer(); return;
      case 'D': /* this modem does not dial out */
      case 'O': /* and has no call to return to */ Result("NO CARRIER"); return;
      case 'H':
        vm.offHook = Number(line, &i) == 1;
        if (vm.offHook && vm.phase == LINE_RINGING) EndLine(END_TURNED_AWAY);
        break;
      case 'E': vm.echo = Number(line, &i) != 0; break;
      case 'Z':
        Number(line, &i);
        vm.echo = 1;
        vm.offHook = 0;
        break;
      case 'S':
        Number(line, &i);
        if (i < line.size() && line[i] == '=') {
          i++;
          Number(line, &i);
        } else if (i < line.size() && line[i] == '?') {
          i++;
          ToNode("\r\n000");
        }
        break;
      case '&':
      case '\\':
      case '%':
      case '+':
        if (i < line.size()) i++;
        Number(line, &i);
        break;
      default:
        Number(line, &i); /* any other command is accepted as it stands */
        break;
    }
  }
  Result("OK");
}

static void CommandText(const char *data, size_t n) {
  for (size_t k = 0; k < n; k++) {
    char c = data[k];
    if (vm.echo) ToNode(std::string(1, c));
    if (c == '\r') {
      std::string line;
      line.swap(vm.commandLine);
      Command(line);
    } else if (c != '\n' && vm.commandLine.size() < COMMAND_LINE_MAX) {
      vm.commandLine.push_back(c);
    }
  }
}

/* --------------------------------------------------------- the driver */

static int VmInit() {
  vm.initialised = 1;
  return SERIAL_DRIVER_PRESENT;
}

static void VmDeinit() {
  FlushToCaller();
  vm.initialised = 0;
}

static void VmSetLine(uint8_t b) { vm.lineByte = b; }
static void VmFlowControl(uint8_t) {}
static void VmWatchdog(int) {}

static void VmDtr(int on) {
  if (vm.dtr && !on) {
    if (vm.phase == LINE_CONNECTED) {
      FlushToCaller();
      EndLine(END_HUNG_UP);
    }
    vm.offHook = 0;
    vm.commandLine.clear();
  }
  vm.dtr = on;
}

static void VmSend(const char *data, size_t n) {
  if (vm.phase == LINE_CONNECTED) {
    std::string &out = vm.telnet.toNetwork;
    if (out.empty() && n >= PACE_GATHER_MAX && TelnetDataIsPlain(&vm.telnet, data, n)) {
      /* A large text that needs no telnet encoding goes out without a copy. */
      if (SerialWriteAll(vm.fd, data, n, CallPresent, 1) != 0) EndLine(END_CALLER_LEFT);
      return;
    }
    size_t before = out.size();
    TelnetToNetwork(&vm.telnet, data, n);
    if (PaceGatherDue(&vm.pace, before, out.size())) FlushToCaller();
    return;
  }
  if (vm.dtr) CommandText(data, n);
}

static void VmFlush() { FlushToCaller(); }

static int VmReceive() {
  if (NodeWaiting() == 0) {
    FlushToCaller();
    Pump();
  }
  return SerialReceiveTake(&vm.toNode);
}

static size_t VmReceiveBlock(char *buf, size_t n) {
  if (NodeWaiting() == 0) {
    FlushToCaller();
    Pump();
  }
  return SerialReceiveTakeBlock(&vm.toNode, buf, n);
}

static uint16_t VmStatus() {
  if (PaceLookDue(&vm.pace)) {
    FlushToCaller();
    Pump();
    int unsent = 0;
    vm.outputLeft = vm.fd < 0 || ioctl(vm.fd, SIOCOUTQ, &unsent) != 0 || unsent == 0;
  }
  uint16_t s = 0;
  if (NodeWaiting() > 0) s |= SERIAL_STATUS_DATA_READY;
  if (vm.phase == LINE_CONNECTED) {
    s |= SERIAL_STATUS_CARRIER;
    if (vm.outputLeft && vm.telnet.toNetwork.empty()) s |= SERIAL_STATUS_OUTPUT_EMPTY;
  } else {
    s |= SERIAL_STATUS_OUTPUT_EMPTY;
  }
  return s;
}

static void VmPurge() {
  FlushToCaller();
  ReadCaller();
  SerialReceiveClear(&vm.toNode);
}

/* Between passes the node sleeps on the listening socket and the call.  A
** connection that cannot ring is turned away here, so that one arriving
** during a local session (when nobody asks the line for its status) still
** hears the busy text at once.  The call is waited on only while the node
** has read everything: bytes it leaves unread on purpose (the caller's
** keyboard switched off) must not wake it on every pass. */
static int VmWaitDescriptors(int *fds, int max) {
  FlushToCaller();
  PaceLookSoon(&vm.pace);
  if (!Ready()) AcceptCallers(false);
  int n = 0;
  if (vm.listenFd >= 0 && n < max) fds[n++] = vm.listenFd;
  if (vm.fd >= 0 && NodeWaiting() == 0 && n < max) fds[n++] = vm.fd;
  return n;
}

static void VmCallerInfo(SerialCallerInfo *info) {
  if (vm.fd < 0) return;
  info->terminalType = vm.telnet.terminalType;
  info->columns = vm.telnet.columns;
  info->rows = vm.telnet.rows;
}

static const SerialDriver vmodemDriver = {
    "vmodem",  VmInit,         VmDeinit, VmSetLine, VmFlowControl,     VmWatchdog,   VmDtr,   VmSend,
    VmReceive, VmReceiveBlock, VmStatus, VmPurge,   VmWaitDescriptors, VmCallerInfo, VmFlush,
};

/* ------------------------------------------------------------ opening */

void SetSerialBusyText(const std::string &text) { vm.busyText = text; }

void VirtualModemTransparent(int on) {
  vm.telnet.transparent = on ? 1 : 0;
  if (vm.fd >= 0) SizeSocketSendBuffer(vm.fd, on);
}

int VirtualModemPort() { return vm.port; }

/* The busy text is the node's setting, not the line's: it outlives the
** line. */
void CloseVirtualModemLine() {
  FlushToCaller();
  EndLine(END_HUNG_UP);
  if (vm.listenFd >= 0) close(vm.listenFd);
  std::string busyText = std::move(vm.busyText);
  vm = VirtualModemState();
  vm.busyText = std::move(busyText);
}

/* "HOST:PORT" with HOST a name, an IPv4 address or a bracketed IPv6
** address; "*" listens on every address. */
static int SplitAddress(const std::string &address, std::string *host, std::string *port) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return -1;
  *host = address.substr(0, colon);
  *port = address.substr(colon + 1);
  if (host->size() >= 2 && (*host)[0] == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
  if (*host == "*") host->clear();
  return 0;
}

const SerialDriver *OpenVirtualModem(const std::string &address, std::string *error) {
  CloseVirtualModemLine();
  std::string host, port;
  if (SplitAddress(address, &host, &port) != 0) {
    *error = "Cannot Listen on tcp:" + address + ": not an ADDRESS:PORT";
    return nullptr;
  }
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  struct addrinfo *found = nullptr;
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    *error = "Cannot Listen on tcp:" + address + ": " + gai_strerror(rc);
    return nullptr;
  }
  std::string why = "no address";
  for (struct addrinfo *a = found; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      why = strerror(errno);
      continue;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 8) != 0) {
      why = strerror(errno);
      close(fd);
      continue;
    }
    struct sockaddr_storage bound;
    socklen_t len = sizeof bound;
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&bound), &len) == 0) {
      if (bound.ss_family == AF_INET)
        vm.port = ntohs(reinterpret_cast<struct sockaddr_in *>(&bound)->sin_port);
      else if (bound.ss_family == AF_INET6)
        vm.port = ntohs(reinterpret_cast<struct sockaddr_in6 *>(&bound)->sin6_port);
    }
    vm.listenFd = fd;
    break;
  }
  freeaddrinfo(found);
  if (vm.listenFd < 0) {
    *error = "Cannot Listen on tcp:" + address + ": " + why;
    return nullptr;
  }
  return &vmodemDriver;
}

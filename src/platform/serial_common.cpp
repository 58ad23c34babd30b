/*
** serial_common.cpp -- what the serial backends share: the meaning of the
** line-parameter byte, programming a terminal device with it, writing a
** whole text to a descriptor without ever hanging on a vanished caller, and
** the buffer that holds what was received until the node reads it.
**
** Invariants:
**   1. The line-parameter byte is read bit by bit as the driver's 00h call
**      reads it; the node's seven rates and its two framings (03h 8N1, 1Ah
**      7E1) are the cases that matter, the other bit patterns decode too.
**   2. SerialWriteAll never blocks in write(2): the descriptor is written
**      non-blocking and the wait for room is a poll(2) of at most 100 ms at
**      a time, between which the carrier is checked and the stall counted.
**   3. SIGPIPE is held back around writes and swallowed, so a caller who
**      left shows up as a failed write, never as a dead program; the signal
**      mask is put back before returning, and no disposition is changed
**      (programs the node runs later inherit none of this).
*/
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/serial.h"

/* ------------------------------------------------- the parameter byte */

SerialLineSettings DecodeLineByte(uint8_t b) {
  static const int32_t rates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
  SerialLineSettings s;
  s.bps = rates[(b >> 5) & 7];
  s.dataBits = 5 + (b & 3);
  s.stopBits = (b & 4) ? 2 : 1;
  switch ((b >> 3) & 3) {
    case 1: s.parity = 'O'; break;
    case 3: s.parity = 'E'; break;
    default: s.parity = 'N'; break;
  }
  return s;
}

static speed_t SpeedConstant(int32_t bps) {
  switch (bps) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B38400;
  }
}

void MakeLineTermios(uint8_t parameterByte, int rtsCts, struct termios *t) {
  SerialLineSettings s = DecodeLineByte(parameterByte);
  cfmakeraw(t);
  /* The node watches the carrier itself: the line must neither wait for
  ** DCD nor drop DTR when the program ends (a door in exit mode keeps the
  ** caller on the line between two runs). */
  t->c_cflag |= CLOCAL | CREAD;
  t->c_cflag &= ~static_cast<tcflag_t>(HUPCL | CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  static const tcflag_t sizes[4] = {CS5, CS6, CS7, CS8};
  t->c_cflag |= sizes[s.dataBits - 5];
  if (s.stopBits == 2) t->c_cflag |= CSTOPB;
  if (s.parity != 'N') t->c_cflag |= PARENB;
  if (s.parity == 'O') t->c_cflag |= PARODD;
  if (rtsCts) t->c_cflag |= CRTSCTS;
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  cfsetispeed(t, SpeedConstant(s.bps));
  cfsetospeed(t, SpeedConstant(s.bps));
}

int ApplyLineSettings(int fd, uint8_t parameterByte, int rtsCts) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return -1;
  MakeLineTermios(parameterByte, rtsCts, &t);
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : -1;
}

/* ----------------------------------------------------------- sending */

static int64_t stallLimitMs = SERIAL_SEND_STALL_MS;

void SetSerialSendStallLimit(int64_t ms) { stallLimitMs = ms > 0 ? ms : SERIAL_SEND_STALL_MS; }

void LimitSocketSendBuffer(int fd) { SizeSocketSendBuffer(fd, 0); }

void SizeSocketSendBuffer(int fd, int transfer) {
  int size = transfer ? SERIAL_SOCKET_TRANSFER_BUFFER : SERIAL_SOCKET_SEND_BUFFER;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

void SetSerialTransparent(int on) {
  VirtualModemTransparent(on);
  StdioLineTransparent(on);
}

/* One write attempt with SIGPIPE held back and swallowed. */
static ssize_t WriteOnce(int fd, const char *data, size_t n, bool socket) {
  if (socket) return send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  return WriteHoldingSigpipe(fd, data, n);
}

int SerialWriteAll(int fd, const char *data, size_t n, int (*carrierPresent)(), int isSocket) {
  if (fd < 0) return -1;
  bool socket = isSocket != 0;
  int flags = socket ? 0 : fcntl(fd, F_GETFL);
  bool madeNonBlocking = false;
  if (!socket && flags >= 0 && !(flags & O_NONBLOCK)) {
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    madeNonBlocking = true;
  }
  int result = 0;
  int64_t stalledMs = 0;
  while (n > 0) {
    ssize_t w = WriteOnce(fd, data, n, socket);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
      stalledMs = 0;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      result = -1; /* EPIPE, ECONNRESET, EIO: the caller is gone */
      break;
    }
    if (carrierPresent && !carrierPresent()) {
      result = -1;
      break;
    }
    if (stalledMs >= stallLimitMs) {
      result = -1;
      break;
    }
    struct pollfd p = {fd, POLLOUT, 0};
    int r = poll(&p, 1, 100);
    stalledMs += r == 0 ? 100 : 1;
    if (r > 0 && (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & POLLOUT)) {
      result = -1;
      break;
    }
  }
  if (madeNonBlocking) fcntl(fd, F_SETFL, flags);
  return result;
}

/* --------------------------------------------------------- receiving */

void SerialReceiveAppend(SerialReceiveBuffer *b, const char *data, size_t n) {
  if (b->read > 0 && b->read == b->bytes.size()) SerialReceiveClear(b);
  b->bytes.append(data, n);
}

int SerialReceiveTake(SerialReceiveBuffer *b) {
  if (SerialReceiveWaiting(b) == 0) return 0;
  return static_cast<unsigned char>(b->bytes[b->read++]);
}

size_t SerialReceiveTakeBlock(SerialReceiveBuffer *b, char *buf, size_t n) {
  size_t take = SerialReceiveWaiting(b) < n ? SerialReceiveWaiting(b) : n;
  if (take > 0) memcpy(buf, b->bytes.data() + b->read, take);
  b->read += take;
  return take;
}

void SerialReceiveClear(SerialReceiveBuffer *b) {
  b->bytes.clear();
  b->read = 0;
}

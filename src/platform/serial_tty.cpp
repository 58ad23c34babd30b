/*
** serial_tty.cpp -- a real serial device through termios: the modem on a
** serial port.
**
** The line-parameter byte sets the speed and 8N1/7E1 framing; carrier is
** DCD (TIOCMGET); DTR is lowered and raised with TIOCMBIC/TIOCMBIS; RTS/CTS
** flow control follows the flow mask; the send buffer is empty when
** TIOCOUTQ says so.
**
** Invariants:
**   1. The device is opened non-blocking, without becoming the controlling
**      terminal, with CLOCAL and without HUPCL: opening never waits for
**      carrier, and closing (the end of a run) never drops DTR, so that a
**      caller survives the program's exit for a door.
**   2. A device that cannot report modem lines (a pseudo-terminal, a
**      three-wire cable) counts as having carrier; DTR requests are then
**      ignored.
**   3. Received bytes are read into a buffer of RECEIVE_BUFFER_MAX bytes
**      and handed out one at a time; past that the kernel holds them.
**   4. The terminal's settings as found are put back when the line is
**      closed (CloseTtyLine).
*/
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/serial.h"

static const size_t RECEIVE_BUFFER_MAX = 4096;

struct TtyLineState {
  int fd = -1;
  struct termios saved;
  int haveSaved = 0;
  uint8_t lineByte = 0x03;
  int rtsCts = 0;
  SerialReceiveBuffer input;
};
static TtyLineState tty;

static size_t Waiting() { return SerialReceiveWaiting(&tty.input); }

/* Move what the device has into the buffer. */
static void ReadDevice() {
  if (tty.fd < 0) return;
  while (Waiting() < RECEIVE_BUFFER_MAX) {
    char buf[512];
    ssize_t n = read(tty.fd, buf, sizeof buf);
    if (n > 0) {
      SerialReceiveAppend(&tty.input, buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

static int Carrier() {
  if (tty.fd < 0) return 0;
  int lines = 0;
  if (ioctl(tty.fd, TIOCMGET, &lines) != 0) return 1;
  return (lines & TIOCM_CAR) ? 1 : 0;
}

static int TtyInit() { return tty.fd >= 0 ? SERIAL_DRIVER_PRESENT : 0; }
static void TtyDeinit() {}

static void TtySetLine(uint8_t b) {
  tty.lineByte = b;
  if (tty.fd >= 0) ApplyLineSettings(tty.fd, b, tty.rtsCts);
}

static void TtyFlowControl(uint8_t mask) {
  tty.rtsCts = (mask & 0x02) ? 1 : 0;
  if (tty.fd >= 0) ApplyLineSettings(tty.fd, tty.lineByte, tty.rtsCts);
}

static void TtyWatchdog(int) {}

static void TtyDtr(int on) {
  if (tty.fd < 0) return;
  int bits = TIOCM_DTR;
  ioctl(tty.fd, on ? TIOCMBIS : TIOCMBIC, &bits);
}

static void TtySend(const char *data, size_t n) { SerialWriteAll(tty.fd, data, n, Carrier, 0); }

static int TtyReceive() {
  if (Waiting() == 0) ReadDevice();
  return SerialReceiveTake(&tty.input);
}

static uint16_t TtyStatus() {
  ReadDevice();
  uint16_t s = 0;
  if (Waiting() > 0) s |= SERIAL_STATUS_DATA_READY;
  int queued = 0;
  if (tty.fd < 0 || ioctl(tty.fd, TIOCOUTQ, &queued) != 0 || queued == 0) s |= SERIAL_STATUS_OUTPUT_EMPTY;
  if (Carrier()) s |= SERIAL_STATUS_CARRIER;
  return s;
}

static void TtyPurge() {
  if (tty.fd >= 0) tcflush(tty.fd, TCIFLUSH);
  SerialReceiveClear(&tty.input);
}

static int TtyWaitDescriptors(int *fds, int max) {
  if (tty.fd < 0 || max < 1 || Waiting() > 0) return 0;
  fds[0] = tty.fd;
  return 1;
}

static void TtyCallerInfo(SerialCallerInfo *) {}

static const SerialDriver ttyDriver = {
    "tty",   TtyInit, TtyDeinit,  TtySetLine, TtyFlowControl, TtyWatchdog,        TtyDtr,
    TtySend, TtyReceive, TtyStatus, TtyPurge, TtyWaitDescriptors, TtyCallerInfo,
};

void CloseTtyLine() {
  if (tty.fd >= 0) {
    if (tty.haveSaved) tcsetattr(tty.fd, TCSANOW, &tty.saved);
    close(tty.fd);
  }
  tty = TtyLineState();
}

const SerialDriver *OpenTtyDriver(const std::string &path, std::string *error) {
  CloseTtyLine();
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "Cannot Open Serial Port " + path + ": " + strerror(errno);
    return nullptr;
  }
  if (!isatty(fd) || tcgetattr(fd, &tty.saved) != 0) {
    close(fd);
    *error = "Cannot Open Serial Port " + path + ": not a terminal device";
    return nullptr;
  }
  tty.fd = fd;
  tty.haveSaved = 1;
  ApplyLineSettings(fd, tty.lineByte, tty.rtsCts);
  return &ttyDriver;
}

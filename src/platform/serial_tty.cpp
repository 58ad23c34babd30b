/*
** serial_tty.cpp -- a real serial device through termios: the modem on a
** serial port, a USB adapter, or a pseudo-terminal that a program such as
** socat or ser2net carries to a modem.
**
** The line-parameter byte sets the speed and 8N1/7E1 framing; RTS/CTS
** flow control follows the flow mask; the send buffer is empty when
** TIOCOUTQ says so.  The carrier comes one of two ways:
**
**   modem lines   carrier is DCD (TIOCMGET); the hang-up drops DTR
**                 (TIOCMBIC/TIOCMBIS).
**   result codes  for a line without modem-control signals: the carrier
**                 is what the modem said last, on from a "CONNECT" (or
**                 "CARRIER") line, off at "NO CARRIER"; the hang-up is the
**                 escape dialogue: a second of silence, "+++", the
**                 modem's "OK", then ATH0 and its answer.
**
** Invariants:
**   1. The device is opened non-blocking, without becoming the controlling
**      terminal, with CLOCAL and without HUPCL: opening never waits for
**      carrier, and closing (the end of a run) never drops DTR, so that a
**      caller survives the program's exit for a door.
**   2. With result codes the carrier counts as present from the opening
**      until the modem says "NO CARRIER" or the node hangs up: a run that
**      starts in a call (returning from a door, tarn <speed>) keeps its
**      caller, and the first hang-up of a run always sends the escape.
**   3. A line that hung up (end of file or EIO on read, a hang-up in
**      poll: the far side of a pseudo-terminal closed, the adapter
**      unplugged) has no carrier for the rest of the run, whichever way
**      the carrier comes; it is never waited on again.
**   4. Received bytes are read into a buffer of RECEIVE_BUFFER_MAX bytes
**      and handed out one at a time; past that the kernel holds them.  The
**      escape dialogue's own answers never reach that buffer.
**   5. The terminal's settings as found are put back when the line is
**      closed (CloseTtyLine).
*/
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/wait.h"

static const size_t RECEIVE_BUFFER_MAX = 4096;
static const size_t RESULT_LINE_MAX = 64;

/* The escape dialogue: the silence a Hayes modem wants on each side of
** "+++" (its S12 register: one second), and how long each answer may
** take. */
static const int64_t ESCAPE_GUARD_MS = 1100;
static const int64_t ESCAPE_ANSWER_MS = 2500;
static const int64_t HANG_UP_ANSWER_MS = 3000;
static const int64_t DIALOGUE_STEP_MS = 50;
static const char HANG_UP_COMMAND[] = "ATH0\r";

struct TtyLineState {
  int fd = -1;
  struct termios saved;
  int haveSaved = 0;
  uint8_t lineByte = 0x03;
  int rtsCts = 0;
  SerialCarrierWay way = SerialCarrierWay::ModemLines;
  int online = 0;         /* result codes: what the modem said last */
  int hungUp = 0;         /* invariant 3 */
  std::string resultLine; /* result codes: the line under way */
  int64_t lastSendMs = 0; /* for the escape's guard time */
  SerialReceiveBuffer input;
};
static TtyLineState tty;

static size_t Waiting() { return SerialReceiveWaiting(&tty.input); }

/* --------------------------------------------- the modem's result codes */

static bool StartsWith(const std::string &s, const char *word) { return s.compare(0, strlen(word), word) == 0; }

/* A whole line from the modem: the words that move the carrier. */
static void TakeResultLine() {
  std::string &line = tty.resultLine;
  size_t start = line.find_first_not_of(' ');
  std::string words = start == std::string::npos ? std::string() : line.substr(start);
  if (StartsWith(words, "NO CARRIER")) {
    tty.online = 0;
  } else if (StartsWith(words, "CONNECT") || StartsWith(words, "CARRIER")) {
    tty.online = 1;
  }
  line.clear();
}

/* Every byte received passes here before anyone reads it. */
static void WatchResultCodes(const char *data, size_t n) {
  if (tty.way != SerialCarrierWay::ResultCodes) return;
  for (size_t i = 0; i < n; i++) {
    char ch = data[i];
    if (ch == '\r' || ch == '\n') {
      TakeResultLine();
    } else if (tty.resultLine.size() < RESULT_LINE_MAX) {
      tty.resultLine.push_back(ch);
    }
  }
}

/* ------------------------------------------------------------ reading */

static void LineHungUp() {
  tty.hungUp = 1;
  tty.online = 0;
}

/* Read what the device has, at most max bytes, into out; the hang-up of
** invariant 3 is noticed here. */
static size_t ReadSome(char *out, size_t max) {
  if (tty.fd < 0 || tty.hungUp) return 0;
  for (;;) {
    ssize_t n = read(tty.fd, out, max);
    if (n > 0) {
      WatchResultCodes(out, static_cast<size_t>(n));
      return static_cast<size_t>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) LineHungUp();
    return 0;
  }
}

/* Move what the device has into the buffer. */
static void ReadDevice() {
  while (Waiting() < RECEIVE_BUFFER_MAX) {
    char buf[512];
    size_t n = ReadSome(buf, sizeof buf);
    if (n == 0) return;
    SerialReceiveAppend(&tty.input, buf, n);
  }
}

static int Carrier() {
  if (tty.fd < 0 || tty.hungUp) return 0;
  if (tty.way == SerialCarrierWay::ResultCodes) return tty.online;
  int lines = 0;
  if (ioctl(tty.fd, TIOCMGET, &lines) != 0) return 1;
  return (lines & TIOCM_CAR) ? 1 : 0;
}

/* --------------------------------------------------- the escape dialogue */

static void WriteCommand(const char *text) {
  SerialWriteAll(tty.fd, text, strlen(text), nullptr, 0);
  tty.lastSendMs = MonotonicMs();
}

/* Read the modem's answer until one of the words comes (true) or ms pass
** (false).  What is read is the dialogue's, not the caller's. */
static bool AwaitAnswer(const char *word1, const char *word2, int64_t ms) {
  std::string heard;
  int64_t giveUp = MonotonicMs() + ms;
  for (;;) {
    char buf[256];
    size_t n = ReadSome(buf, sizeof buf);
    heard.append(buf, n);
    if (heard.size() > RESULT_LINE_MAX * 4) heard.erase(0, heard.size() - RESULT_LINE_MAX);
    if (heard.find(word1) != std::string::npos || (word2 && heard.find(word2) != std::string::npos)) return true;
    if (tty.hungUp || MonotonicMs() >= giveUp) return false;
    if (n == 0) SleepMs(DIALOGUE_STEP_MS);
  }
}

static void SleepUntil(int64_t monotonicMs) {
  int64_t now = MonotonicMs();
  if (monotonicMs > now) SleepMs(monotonicMs - now);
}

/* Bring an on-line modem back to its commands and put it on hook. */
static void HangUpByEscape() {
  SerialReceiveClear(&tty.input);
  if (tty.online) {
    SleepUntil(tty.lastSendMs + ESCAPE_GUARD_MS);
    WriteCommand("+++");
    AwaitAnswer("OK", nullptr, ESCAPE_GUARD_MS + ESCAPE_ANSWER_MS);
  }
  WriteCommand(HANG_UP_COMMAND);
  AwaitAnswer("OK", "NO CARRIER", HANG_UP_ANSWER_MS);
  tty.online = 0;
  tty.resultLine.clear();
}

/* ------------------------------------------------------ the operations */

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
  if (tty.fd < 0 || tty.hungUp) return;
  if (tty.way == SerialCarrierWay::ResultCodes) {
    if (!on) HangUpByEscape();
    return;
  }
  int bits = TIOCM_DTR;
  ioctl(tty.fd, on ? TIOCMBIS : TIOCMBIC, &bits);
}

static void TtySend(const char *data, size_t n) {
  if (tty.hungUp) return;
  SerialWriteAll(tty.fd, data, n, Carrier, 0);
  tty.lastSendMs = MonotonicMs();
}

static int TtyReceive() {
  if (Waiting() == 0) ReadDevice();
  return SerialReceiveTake(&tty.input);
}

static size_t TtyReceiveBlock(char *buf, size_t n) {
  if (Waiting() == 0) ReadDevice();
  return SerialReceiveTakeBlock(&tty.input, buf, n);
}

static uint16_t TtyStatus() {
  ReadDevice();
  uint16_t s = 0;
  if (Waiting() > 0) s |= SERIAL_STATUS_DATA_READY;
  int queued = 0;
  if (tty.fd < 0 || tty.hungUp || ioctl(tty.fd, TIOCOUTQ, &queued) != 0 || queued == 0) s |= SERIAL_STATUS_OUTPUT_EMPTY;
  if (Carrier()) s |= SERIAL_STATUS_CARRIER;
  return s;
}

static void TtyPurge() {
  if (tty.fd >= 0 && !tty.hungUp) tcflush(tty.fd, TCIFLUSH);
  SerialReceiveClear(&tty.input);
}

static int TtyWaitDescriptors(int *fds, int max) {
  if (tty.fd < 0 || tty.hungUp || max < 1 || Waiting() > 0) return 0;
  fds[0] = tty.fd;
  return 1;
}

static void TtyCallerInfo(SerialCallerInfo *) {}

/* A serial line writes each text as it comes: the line's speed, not the
** system calls, sets the pace of its output. */
static void TtyFlush() {}

static const SerialDriver ttyDriver = {
    "tty",      TtyInit,         TtyDeinit, TtySetLine, TtyFlowControl,     TtyWatchdog,   TtyDtr,   TtySend,
    TtyReceive, TtyReceiveBlock, TtyStatus, TtyPurge,   TtyWaitDescriptors, TtyCallerInfo, TtyFlush,
};

/* ------------------------------------------------------ opening, closing */

void CloseTtyLine() {
  if (tty.fd >= 0) {
    if (tty.haveSaved) tcsetattr(tty.fd, TCSANOW, &tty.saved);
    close(tty.fd);
  }
  SetWaitSourcePolled(WAIT_SOURCE_SERIAL, false);
  tty = TtyLineState();
}

/* Whether the device reports and sets modem-control signals: a pseudo-
** terminal and many adapters answer neither call. */
static bool HasModemLines(int fd) {
  int lines = 0, none = 0;
  return ioctl(fd, TIOCMGET, &lines) == 0 && ioctl(fd, TIOCMBIS, &none) == 0;
}

const SerialDriver *OpenTtyDriver(const std::string &path, SerialCarrierWay way, std::string *error) {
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
  if (way == SerialCarrierWay::Auto)
    way = HasModemLines(fd) ? SerialCarrierWay::ModemLines : SerialCarrierWay::ResultCodes;
  tty.way = way;
  /* The modem lines' DCD shows on no descriptor: the waits look at it
  ** every pass. */
  SetWaitSourcePolled(WAIT_SOURCE_SERIAL, way == SerialCarrierWay::ModemLines);
  tty.online = 1; /* invariant 2 */
  tty.lastSendMs = MonotonicMs();
  ApplyLineSettings(fd, tty.lineByte, tty.rtsCts);
  return &ttyDriver;
}

SerialCarrierWay TtyCarrierWay() { return tty.way; }

/*
** serial_stdio.cpp -- a caller already connected on inherited descriptors:
** standard input and output, or one descriptor for both ("fd:N"), as a
** front end (inetd, sshd's ForceCommand, socat, a hunt-group program)
** hands the call to tarn <speed>.
**
** Carrier is "the peer has not closed": end of file or an error on input,
** a failed write, or a hang-up on the output ends it for good.  The send
** buffer counts as always empty.  Lowering DTR hangs up: the descriptors
** are closed, so the peer sees the end of the call.
**
** Invariants:
**   1. The caller's descriptors are the driver's alone: they are duplicated
**      above the standard three, and each standard descriptor that leads
**      to the caller is pointed at /dev/null, so that no message of the
**      program (and no local console) writes into the call or reads the
**      caller's keys.
**   2. When the caller's input is a terminal (a pseudo-terminal under sshd,
**      a serial line under getty) it runs raw at the line-parameter byte's
**      speed and framing while the driver is initialised; its settings as
**      found, and the descriptors' flags, are put back on Deinit and on
**      hang-up.
**   3. Received bytes wait in a buffer of RECEIVE_BUFFER_MAX bytes; past
**      that the peer is held back by its own buffers.
**   4. What the node sends is gathered and written, and the peer looked
**      at, at the pace of serial.h (invariant 7).
*/
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/pace.h"
#include "platform/serial.h"

static const size_t RECEIVE_BUFFER_MAX = 65536;

struct StdioLineState {
  int inFd = -1, outFd = -1;
  int inFlags = -1, outFlags = -1; /* as found, -1 when not changed */
  int carrier = 0;
  int initialised = 0;
  int isTerminal = 0;
  int outIsSocket = 0;
  struct termios saved;
  uint8_t lineByte = 0x03;
  int rtsCts = 0;
  SerialReceiveBuffer input;
  std::string gathered; /* sent by the node, not yet written */
  Pace pace;
};
static StdioLineState sd;

static size_t Waiting() { return SerialReceiveWaiting(&sd.input); }

static int Carrier() { return sd.carrier; }

/* The peer went away: nothing more is read or written. */
static void LoseCarrier() { sd.carrier = 0; }

static void ReadCaller() {
  if (sd.inFd < 0 || !sd.carrier) return;
  for (int i = 0; i < 16 && Waiting() < RECEIVE_BUFFER_MAX; i++) {
    struct pollfd p = {sd.inFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) LoseCarrier();
      return;
    }
    char buf[16384];
    ssize_t n = read(sd.inFd, buf, sizeof buf);
    if (n > 0) {
      SerialReceiveAppend(&sd.input, buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    LoseCarrier(); /* end of file, or EIO after a terminal hang-up */
    return;
  }
}

/* A reader that left the output pipe shows as an error on it. */
static void WatchOutput() {
  if (sd.outFd < 0 || sd.outFd == sd.inFd || !sd.carrier) return;
  struct pollfd p = {sd.outFd, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) LoseCarrier();
}

static void SetNonBlocking(int fd, int *saved) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  *saved = flags;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

static void RestoreFlags(int fd, int *saved) {
  if (fd >= 0 && *saved >= 0) fcntl(fd, F_SETFL, *saved);
  *saved = -1;
}

/* Put the caller's terminal and descriptors back as they were found. */
static void Release() {
  if (!sd.initialised) return;
  if (sd.isTerminal && sd.inFd >= 0) tcsetattr(sd.inFd, TCSANOW, &sd.saved);
  /* Output first: when both descriptors share one open file, the input's
  ** flags are the ones as found. */
  if (sd.outFd != sd.inFd) RestoreFlags(sd.outFd, &sd.outFlags);
  sd.outFlags = -1;
  RestoreFlags(sd.inFd, &sd.inFlags);
  sd.initialised = 0;
}

static int StdioInit() {
  if (sd.inFd < 0) return SERIAL_DRIVER_PRESENT; /* hung up: present, no carrier */
  if (sd.initialised) return SERIAL_DRIVER_PRESENT;
  sd.initialised = 1;
  SetNonBlocking(sd.inFd, &sd.inFlags);
  if (sd.outFd != sd.inFd) SetNonBlocking(sd.outFd, &sd.outFlags);
  if (sd.isTerminal) ApplyLineSettings(sd.inFd, sd.lineByte, sd.rtsCts);
  return SERIAL_DRIVER_PRESENT;
}

static void Flush() {
  if (sd.gathered.empty()) return;
  if (sd.carrier && sd.outFd >= 0 &&
      SerialWriteAll(sd.outFd, sd.gathered.data(), sd.gathered.size(), Carrier, sd.outIsSocket) != 0)
    LoseCarrier();
  sd.gathered.clear();
}

static void StdioDeinit() {
  Flush();
  Release();
}

static void StdioSetLine(uint8_t b) {
  sd.lineByte = b;
  if (sd.isTerminal && sd.initialised) ApplyLineSettings(sd.inFd, b, sd.rtsCts);
}

static void StdioFlowControl(uint8_t mask) { sd.rtsCts = (mask & 0x02) ? 1 : 0; }
static void StdioWatchdog(int) {}

static void StdioDtr(int on) {
  if (on || sd.inFd < 0) return;
  Flush();
  Release();
  close(sd.inFd);
  if (sd.outFd != sd.inFd) close(sd.outFd);
  sd.inFd = sd.outFd = -1;
  LoseCarrier();
}

static void StdioSend(const char *data, size_t n) {
  if (!sd.carrier || sd.outFd < 0) return;
  size_t before = sd.gathered.size();
  if (before == 0 && n >= PACE_GATHER_MAX) {
    /* A large text goes out without a copy. */
    if (SerialWriteAll(sd.outFd, data, n, Carrier, sd.outIsSocket) != 0) LoseCarrier();
    return;
  }
  sd.gathered.append(data, n);
  if (PaceGatherDue(&sd.pace, before, sd.gathered.size())) Flush();
}

static int StdioReceive() {
  if (Waiting() == 0) {
    Flush();
    ReadCaller();
  }
  return SerialReceiveTake(&sd.input);
}

static size_t StdioReceiveBlock(char *buf, size_t n) {
  if (Waiting() == 0) {
    Flush();
    ReadCaller();
  }
  return SerialReceiveTakeBlock(&sd.input, buf, n);
}

/* The send buffer counts as always empty; what is gathered does not. */
static uint16_t StdioStatus() {
  if (PaceLookDue(&sd.pace)) {
    Flush();
    ReadCaller();
    WatchOutput();
  }
  uint16_t s = sd.gathered.empty() ? SERIAL_STATUS_OUTPUT_EMPTY : 0;
  if (Waiting() > 0) s |= SERIAL_STATUS_DATA_READY;
  if (sd.carrier) s |= SERIAL_STATUS_CARRIER;
  return s;
}

static void StdioPurge() {
  Flush();
  ReadCaller();
  SerialReceiveClear(&sd.input);
}

static int StdioWaitDescriptors(int *fds, int max) {
  Flush();
  PaceLookSoon(&sd.pace);
  if (sd.inFd < 0 || !sd.carrier || max < 1 || Waiting() > 0) return 0;
  fds[0] = sd.inFd;
  return 1;
}

/* Kept apart from the line: it is said before the line opens. */
static SerialCallerInfo handedOverInfo;

void SetHandedOverCallerInfo(const SerialCallerInfo &info) { handedOverInfo = info; }

static std::string windowFile;

void SetHandedOverWindowFile(const std::string &path) { windowFile = path; }

/* The window's size as the front end last wrote it ("COLUMNS ROWS"). */
static void ReadWindowFile(SerialCallerInfo *info) {
  if (windowFile.empty()) return;
  FILE *f = fopen(windowFile.c_str(), "re");
  if (!f) return;
  int columns = 0, rows = 0;
  if (fscanf(f, "%d %d", &columns, &rows) == 2 && columns > 0 && columns <= 1000 && rows > 0 && rows <= 1000) {
    info->columns = columns;
    info->rows = rows;
  }
  fclose(f);
}

static void StdioCallerInfo(SerialCallerInfo *info) {
  *info = handedOverInfo;
  ReadWindowFile(info);
}

static const SerialDriver stdioDriver = {
    "stdio",   StdioInit,    StdioDeinit,       StdioSetLine, StdioFlowControl, StdioWatchdog,        StdioDtr,
    StdioSend, StdioReceive, StdioReceiveBlock, StdioStatus,  StdioPurge,       StdioWaitDescriptors, StdioCallerInfo,
    Flush,
};

void StdioLineTransparent(int on) {
  if (sd.outFd >= 0 && sd.outIsSocket) SizeSocketSendBuffer(sd.outFd, on);
}

void CloseStdioLine() {
  Flush();
  Release();
  if (sd.inFd >= 0) close(sd.inFd);
  if (sd.outFd >= 0 && sd.outFd != sd.inFd) close(sd.outFd);
  sd = StdioLineState();
}

static bool SameFile(int a, int b) {
  struct stat sa, sb;
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/* Point each standard descriptor that leads to the caller at /dev/null. */
static void HideStandardDescriptors(int inFd, int outFd) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int std = 0; std <= 2; std++)
    if (SameFile(std, inFd) || SameFile(std, outFd)) dup2(null, std);
  close(null);
}

const SerialDriver *OpenStdioDriver(int inFd, int outFd, std::string *error) {
  CloseStdioLine();
  if (fcntl(inFd, F_GETFD) < 0 || fcntl(outFd, F_GETFD) < 0) {
    *error = "Cannot Open Serial Port: descriptor " + std::to_string(fcntl(inFd, F_GETFD) < 0 ? inFd : outFd) +
             " is not open";
    return nullptr;
  }
  int in = fcntl(inFd, F_DUPFD_CLOEXEC, 3);
  int out = inFd == outFd ? in : fcntl(outFd, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0) {
    *error = std::string("Cannot Open Serial Port: ") + strerror(errno);
    if (in >= 0) close(in);
    return nullptr;
  }
  HideStandardDescriptors(in, out);
  if (inFd > 2) close(inFd);
  if (outFd > 2 && outFd != inFd) close(outFd);
  sd.inFd = in;
  sd.outFd = out;
  sd.carrier = 1;
  sd.isTerminal = isatty(in) && tcgetattr(in, &sd.saved) == 0;
  struct stat st;
  sd.outIsSocket = fstat(out, &st) == 0 && S_ISSOCK(st.st_mode);
  if (sd.outIsSocket) LimitSocketSendBuffer(out);
  return &stdioDriver;
}

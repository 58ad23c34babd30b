/*
** serial.h -- the serial driver: the functions the node's serial layer
** calls, with the results a FOSSIL driver gives, over interchangeable
** backends.
**
** The node's serial layer (node/terminal/serial.cpp) calls only these
** operations; each backend gives them meaning:
**
**   - a real serial device (termios: speed and framing from the line
**     parameter byte, RTS/CTS; carrier from DCD and DTR to hang up, or on
**     a line without those signals from the modem's result codes);
**   - the virtual modem: a Hayes-style modem on a TCP port that answers
**     telnet callers;
**   - a caller already connected on inherited descriptors (stdin/stdout or
**     a given descriptor);
**   - the fake: a scripted caller for tests.
**
** Invariants:
**   1. Init answers SERIAL_DRIVER_PRESENT (1954h) when the backend is ready.
**   2. Status: bit 8 (AH bit 0) set when a received character waits; bit 14
**      (AH bit 6) set when everything sent has left; bit 7 (AL bit 7) set
**      while carrier is present.
**   3. Send takes a whole text and writes it in as few system calls as the
**      backend allows; it waits for room but gives up when the carrier is
**      gone, so a vanished caller never hangs the node.
**   4. Receive is called only after Status showed a waiting character,
**      except by the modem answer, which may wait; with nothing waiting the
**      backends answer 0 at once rather than block the node.
**   5. A send that makes no progress for SERIAL_SEND_STALL_MS (the caller
**      takes no output at all) is treated as a lost carrier.
**   6. A line whose far end is gone (end of file or an error on reading,
**      a failed write, a hang-up seen by poll: the caller or the program
**      that carried the line closed it) has no carrier from then on.
**   7. The network backends gather what the node sends and write it in
**      few system calls (platform/pace.h): when PACE_GATHER_MAX bytes
**      wait, when the oldest has waited PACE_LOOK_MS while more text
**      follows, on Flush, and before any wait (WaitDescriptors), receive,
**      purge or hang-up.  While the node only talks, Status looks at the
**      line (the caller's bytes, a hang-up, a new connection) at most once
**      per PACE_LOOK_MS, and at once after a wait: a key or a lost carrier
**      is seen within that time, and a Print costs no system call.
*/
#ifndef TARN_PLATFORM_SERIAL_H
#define TARN_PLATFORM_SERIAL_H

#include <cstddef>
#include <cstdint>
#include <string>

/* What the caller's terminal told the line about itself (the telnet
** terminal type and window size); empty and 0 where it said nothing. */
struct SerialCallerInfo {
  std::string terminalType;
  int columns = 0;
  int rows = 0;
};

constexpr int SERIAL_DRIVER_PRESENT = 0x1954;

constexpr uint16_t SERIAL_STATUS_DATA_READY = 0x0100;   /* AH bit 0 */
constexpr uint16_t SERIAL_STATUS_OUTPUT_EMPTY = 0x4000; /* AH bit 6 */
constexpr uint16_t SERIAL_STATUS_CARRIER = 0x0080;      /* AL bit 7 */

struct SerialDriver {
  const char *name;
  int (*Init)();                            /* SERIAL_DRIVER_PRESENT or 0 */
  void (*Deinit)();                         /* release the port */
  void (*SetLine)(uint8_t parameterByte);   /* rate and framing */
  void (*FlowControl)(uint8_t mask);        /* F0h none, F2h RTS/CTS */
  void (*Watchdog)(int on);                 /* reboot on carrier loss: never used on */
  void (*Dtr)(int on);                      /* lower (0) or raise (1) DTR */
  void (*Send)(const char *data, size_t n); /* waits for room */
  int (*Receive)();                         /* waits for a character */
  /* Everything waiting, up to n bytes, in one piece (a file transfer's
  ** data): the count, 0 when nothing waits.  Never waits. */
  size_t (*ReceiveBlock)(char *buf, size_t n);
  uint16_t (*Status)();   /* the bits above */
  void (*PurgeReceive)(); /* drop what the caller typed */
  /* Descriptors to wait on in poll(2) for readability; returns the count
  ** written into fds (at most max). */
  int (*WaitDescriptors)(int *fds, int max);
  /* What the caller's terminal said about itself, when the line knows. */
  void (*CallerInfo)(SerialCallerInfo *info);
  /* Write what was gathered for the caller now. */
  void (*Flush)();
};

/* Where a serial device's carrier comes from (SerialCarrier): the modem-
** control signals (DCD, and DTR to hang up), the modem's own result codes
** ("CONNECT", "NO CARRIER"; the escape and ATH0 to hang up), or whichever
** the device has: its signals when it reports them, else the codes. */
enum class SerialCarrierWay { Auto, ModemLines, ResultCodes };

/* Choose and open the backend that a SerialPort setting names: "none", a
** device path, "tcp:ADDRESS:PORT", "stdio" or "fd:N"; way is for a device.
** Returns 0, or -1 with a message in *error. */
int OpenSerialDriver(const std::string &serialPort, SerialCarrierWay way, std::string *error);

/* The driver in use, never null: with no port it is a driver that answers
** 0 to Init and has no carrier. */
const SerialDriver *CurrentSerialDriver();

/* Install a driver directly (tests; the modem answer's own backends).
** From here on the node's waits watch the descriptors of the driver in
** use. */
void InstallSerialDriver(const SerialDriver *driver);

/* The driver of a node without a port. */
const SerialDriver *NullSerialDriver();

/* What the caller's terminal said about itself on the line in use. */
SerialCallerInfo CurrentCallerInfo();

/* The text the virtual modem gives callers who arrive while the node is
** busy (a call in progress, the line off hook, a local session). */
void SetSerialBusyText(const std::string &text);

/* A file transfer runs (on) or has ended (off): the virtual modem passes
** the caller's data untouched meanwhile (no telnet line-end rules), as a
** binary stream needs.  The other lines carry bytes as they are anyway. */
void SetSerialTransparent(int on);

/* The backends' part of it (SetSerialTransparent calls them). */
void VirtualModemTransparent(int on);
void StdioLineTransparent(int on);

/* ------------------------------------------------------- the backends */

/* Each opens its line and returns its driver, or null with a message in
** *error.  OpenSerialDriver calls them; tests call them directly. */
const SerialDriver *OpenTtyDriver(const std::string &path, SerialCarrierWay way, std::string *error);
/* The way the open device found for its carrier (never Auto). */
SerialCarrierWay TtyCarrierWay();
const SerialDriver *OpenVirtualModem(const std::string &address, std::string *error);
/* A caller already connected on inFd (input) and outFd (output); the
** descriptors are taken over: the standard descriptors that lead to the
** caller are pointed at /dev/null, so nothing else in the program can
** write into the call or read the caller's keys. */
const SerialDriver *OpenStdioDriver(int inFd, int outFd, std::string *error);

/* What the front end that handed the call over said about the caller's
** terminal: the stdio backend's CallerInfo from then on. */
void SetHandedOverCallerInfo(const SerialCallerInfo &info);
/* The file in which the front end keeps the caller's window size as it
** changes during the call ("" for none): it overrides the size said at
** the start. */
void SetHandedOverWindowFile(const std::string &path);

/* Close whatever line the backends hold (tests: before opening another). */
void CloseSerialLines();
void CloseTtyLine();
void CloseVirtualModemLine();
void CloseStdioLine();

/* The TCP port the virtual modem listens on (tests bind port 0). */
int VirtualModemPort();

/* ----------------------------------------------- the line-parameter byte */

/* The settings a line-parameter byte stands for, bit by bit as the driver
** reads it: bits 5-7 the rate, bits 3-4 the parity, bit 2 the stop bits,
** bits 0-1 the data bits. */
struct SerialLineSettings {
  int32_t bps;
  int dataBits; /* 5-8 */
  int stopBits; /* 1 or 2 */
  char parity;  /* 'N', 'O' or 'E' */
};
SerialLineSettings DecodeLineByte(uint8_t parameterByte);

/* Make terminal settings raw at the byte's speed and framing, RTS/CTS
** flow when rtsCts is set, without waiting for carrier and without
** dropping DTR on close. */
struct termios;
void MakeLineTermios(uint8_t parameterByte, int rtsCts, struct termios *t);

/* Program a terminal device (a serial port, or a caller's terminal) so.
** 0 or -1.  (A pseudo-terminal keeps 8 data bits whatever it is told.) */
int ApplyLineSettings(int fd, uint8_t parameterByte, int rtsCts);

/* ----------------------------------------------------- sending, shared */

/* How long a send may make no progress before the caller counts as gone,
** unless the node sets its own limit (SendStallSeconds). */
constexpr int64_t SERIAL_SEND_STALL_MS = 60000;

/* The send buffer of a caller's socket: what may wait for a caller who
** takes no output is bounded by it (and his own receive window), not by
** what the system would grow it to. */
constexpr int SERIAL_SOCKET_SEND_BUFFER = 16384;

/* While a file transfer runs the caller takes output as fast as the line
** goes, and the send buffer is what keeps the line full. */
constexpr int SERIAL_SOCKET_TRANSFER_BUFFER = 262144;

/* Bound the send buffer of a caller's socket (SERIAL_SOCKET_SEND_BUFFER). */
void LimitSocketSendBuffer(int fd);

/* The send buffer of a caller's socket for a transfer (on) or for the
** call's text again (off). */
void SizeSocketSendBuffer(int fd, int transfer);

/* The node's stall limit (SendStallSeconds), tests' shorter ones; 0 puts
** the default back. */
void SetSerialSendStallLimit(int64_t ms);

/* Write all of data to fd (non-blocking: MSG_DONTWAIT for a socket, else
** O_NONBLOCK for the time of the call unless already set), waiting for
** room in poll(2).  Returns 0 when everything was written, -1 when the
** peer is gone, the carrier check (when given) says the carrier dropped,
** or the stall limit passed.  SIGPIPE never reaches the program. */
int SerialWriteAll(int fd, const char *data, size_t n, int (*carrierPresent)(), int isSocket);

/* --------------------------------------------------- receiving, shared */

/* What a backend has received for the node and the node has not read yet,
** handed out a byte at a time.  The bytes already taken stay until all
** have been taken, and are dropped when more arrive. */
struct SerialReceiveBuffer {
  std::string bytes;
  size_t read = 0; /* how much of bytes the node has taken */
};

/* The bytes waiting for the node. */
inline size_t SerialReceiveWaiting(const SerialReceiveBuffer *b) { return b->bytes.size() - b->read; }

/* Add received bytes after those waiting. */
void SerialReceiveAppend(SerialReceiveBuffer *b, const char *data, size_t n);

/* The next waiting byte (0-255), or 0 when nothing waits. */
int SerialReceiveTake(SerialReceiveBuffer *b);

/* Up to n waiting bytes at once: the count. */
size_t SerialReceiveTakeBlock(SerialReceiveBuffer *b, char *buf, size_t n);

/* Drop everything, read or not (a purge). */
void SerialReceiveClear(SerialReceiveBuffer *b);

/* ----------------------------------------------------------- the fake */

/* A scripted caller: what the node sends is kept, what the caller types is
** fed in, carrier and the send buffer are set by the test. */
const SerialDriver *FakeSerialDriver();
void FakeSerialReset();                        /* empty, carrier on, present */
void FakeSerialFeed(const std::string &bytes); /* the caller types */
std::string FakeSerialTakeOutput();            /* what was sent, then empty */
const std::string &FakeSerialOutput();         /* what was sent so far */
void FakeSerialSetCarrier(int on);
void FakeSerialSetOutputEmpty(int empty); /* a send buffer that never empties */
void FakeSerialSetPresent(int present);   /* Init answers 0 when clear */
int FakeSerialDtr();                      /* last DTR state */
int FakeSerialDtrDrops();                 /* times DTR went low */
uint8_t FakeSerialLineByte();             /* last SetLine parameter */
uint8_t FakeSerialFlowMask();
int FakeSerialPending(); /* characters not yet read */
/* A scripted modem: bytes that arrive once the monotonic clock reaches a
** time; a hook that sees every text sent (and may feed the answer); a hook
** run on every status call (a test's way to stop a loop that never ends);
** what the caller's terminal reports. */
void FakeSerialFeedAt(int64_t monotonicMs, const std::string &bytes);
void FakeSerialOnSend(void (*hook)(const std::string &text));
void FakeSerialOnStatus(void (*hook)());
void FakeSerialSetCallerInfo(const SerialCallerInfo &info);

#endif

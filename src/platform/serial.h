/*
** serial.h -- the serial driver: the functions the node's serial layer
** calls, with the results a FOSSIL driver gives, over interchangeable
** backends.
**
** The node's serial layer (node/terminal/serial.cpp) calls only these
** operations; each backend gives them meaning:
**
**   - a real serial device (termios: speed and framing from the line
**     parameter byte, carrier from DCD, DTR, RTS/CTS);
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
**      except by the modem answer, which may wait.
*/
#ifndef TARN_PLATFORM_SERIAL_H
#define TARN_PLATFORM_SERIAL_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int SERIAL_DRIVER_PRESENT = 0x1954;

constexpr uint16_t SERIAL_STATUS_DATA_READY = 0x0100;   /* AH bit 0 */
constexpr uint16_t SERIAL_STATUS_OUTPUT_EMPTY = 0x4000; /* AH bit 6 */
constexpr uint16_t SERIAL_STATUS_CARRIER = 0x0080;      /* AL bit 7 */

struct SerialDriver {
  const char *name;
  int (*Init)();                              /* SERIAL_DRIVER_PRESENT or 0 */
  void (*Deinit)();                           /* release the port */
  void (*SetLine)(uint8_t parameterByte);     /* rate and framing */
  void (*FlowControl)(uint8_t mask);          /* F0h none, F2h RTS/CTS */
  void (*Watchdog)(int on);                   /* reboot on carrier loss: never used on */
  void (*Dtr)(int on);                        /* lower (0) or raise (1) DTR */
  void (*Send)(const char *data, size_t n);   /* waits for room */
  int (*Receive)();                           /* waits for a character */
  uint16_t (*Status)();                       /* the bits above */
  void (*PurgeReceive)();                     /* drop what the caller typed */
  /* Descriptors to wait on in poll(2) for readability; returns the count
  ** written into fds (at most max). */
  int (*WaitDescriptors)(int *fds, int max);
};

/* Choose and open the backend that a SerialPort setting names: "none", a
** device path, "tcp:ADDRESS:PORT", "stdio" or "fd:N".  Returns 0, or -1
** with a message in *error. */
int OpenSerialDriver(const std::string &serialPort, std::string *error);

/* The driver in use, never null: with no port it is a driver that answers
** 0 to Init and has no carrier. */
const SerialDriver *CurrentSerialDriver();

/* Install a driver directly (tests; the modem answer's own backends). */
void InstallSerialDriver(const SerialDriver *driver);

/* The driver of a node without a port. */
const SerialDriver *NullSerialDriver();

/* ----------------------------------------------------------- the fake */

/* A scripted caller: what the node sends is kept, what the caller types is
** fed in, carrier and the send buffer are set by the test. */
const SerialDriver *FakeSerialDriver();
void FakeSerialReset();                        /* empty, carrier on, present */
void FakeSerialFeed(const std::string &bytes); /* the caller types */
std::string FakeSerialTakeOutput();            /* what was sent, then empty */
const std::string &FakeSerialOutput();         /* what was sent so far */
void FakeSerialSetCarrier(int on);
void FakeSerialSetOutputEmpty(int empty);      /* a send buffer that never empties */
void FakeSerialSetPresent(int present);        /* Init answers 0 when clear */
int FakeSerialDtr();                           /* last DTR state */
int FakeSerialDtrDrops();                      /* times DTR went low */
uint8_t FakeSerialLineByte();                  /* last SetLine parameter */
uint8_t FakeSerialFlowMask();
int FakeSerialPending();                       /* characters not yet read */

#endif

/*
** serial.cpp -- the node's serial line over the serial driver.
**
** Every part of the node reaches the modem and the caller through these
** operations and never the driver directly.  With NoModem set each returns
** at once with the answer of a node that has no port: no carrier, no key.
**
** The line-parameter byte is the rate code plus the framing code; a rate
** outside the table keeps the rate part of the previous byte (19200 on the
** first call), as the driver's single-byte call cannot express it.
*/
#include "terminal/serial.h"

#include "call/fatal.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/serial.h"
#include "records/config.h"
#include "terminal/callwatch.h"
#include "terminal/charset.h"

static uint8_t lineByte = 0x00; /* the last byte given to SetLine */

static const SerialDriver *Driver() { return CurrentSerialDriver(); }

/* ------------------------------------------------------- the line byte */

/* The rate part of the byte for a speed, or -1 for a speed not in the
** table. */
static int RateCode(int32_t bps) {
  switch (bps) {
    case 300: return 0x40;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    case 19200: return 0x00;
    case 38400: return 0x20;
    default: return -1;
  }
}

static const uint8_t FRAMING_8N1 = 0x03;
static const uint8_t FRAMING_7E1 = 0x1A;
static const uint8_t FRAMING_MASK = 0x1F;

/* --------------------------------------------------------- operations */

void FossilInit() {
  if (SystemConfig.NoModem) return;
  if (Driver()->Init() != SERIAL_DRIVER_PRESENT) FatalError("Cannot Initialize FOSSIL Driver");
  Driver()->FlowControl(SystemConfig.CtsRtsFlow ? 0xF2 : 0xF0);
  Driver()->Watchdog(0);
}

void FossilSetLine() {
  if (SystemConfig.NoModem) return;
  int rate = RateCode(Connection.PortBps);
  uint8_t ratePart = rate >= 0 ? static_cast<uint8_t>(rate) : static_cast<uint8_t>(lineByte & ~FRAMING_MASK);
  lineByte = static_cast<uint8_t>(ratePart | (Connection.EightBitLine ? FRAMING_8N1 : FRAMING_7E1));
  Driver()->SetLine(lineByte);
}

void SwitchTo7E1() {
  Connection.EightBitLine = 0;
  FossilSetLine();
}

void FossilDeinit() {
  if (SystemConfig.NoModem) return;
  Driver()->Deinit();
}

/* ------------------------------------------------ the caller's screen */

/* What the caller was sent since his screen was last cleared (a form
** feed), only its last part once it grows long: kept as bytes, cheap on
** every send, and drawn only when the screen is asked for.  Cut at a line's
** start, the text left still draws the rows the screen shows. */
static std::string callerStream;
static const size_t CALLER_STREAM_KEPT = 64 * 1024;

static void KeepForCallerScreen(const std::string &text) {
  size_t ff = text.rfind('\x0c');
  if (ff != std::string::npos) {
    callerStream.assign(text, ff + 1, std::string::npos);
    return;
  }
  callerStream += text;
  if (callerStream.size() <= 2 * CALLER_STREAM_KEPT) return;
  size_t cut = callerStream.find('\n', callerStream.size() - CALLER_STREAM_KEPT);
  callerStream.erase(0, cut == std::string::npos ? callerStream.size() - CALLER_STREAM_KEPT : cut + 1);
}

ScreenModel CallerScreen() {
  ScreenModel m;
  ScreenReset(&m);
  ScreenWrite(&m, callerStream);
  return m;
}

void ResetCallerScreen() { callerStream.clear(); }

/* ------------------------------------------------------ text to the caller */

void SendRemoteChar(char ch) {
  if (Connection.RemoteSuspended || SystemConfig.NoModem) return;
  if (CallerUsesUtf8() && static_cast<unsigned char>(ch) >= 0x80) {
    SendRemote(std::string(1, ch));
    return;
  }
  KeepForCallerScreen(std::string(1, ch));
  Driver()->Send(&ch, 1);
}

void SendRemote(const std::string &text) {
  if (Connection.RemoteSuspended || SystemConfig.NoModem || text.empty()) return;
  KeepForCallerScreen(text);
  if (CallerUsesUtf8()) {
    std::string translated = TextForCaller(text);
    Driver()->Send(translated.data(), translated.size());
    return;
  }
  Driver()->Send(text.data(), text.size());
}

void SendRemoteBytes(const char *data, size_t n) {
  if (Connection.RemoteSuspended || SystemConfig.NoModem || n == 0) return;
  Driver()->Send(data, n);
}

size_t ReadRemoteBytes(char *buf, size_t n) {
  if (SystemConfig.NoModem) return 0;
  if (Driver()->ReceiveBlock) return Driver()->ReceiveBlock(buf, n);
  size_t got = 0; /* a driver without block reads: a byte at a time */
  while (got < n && (Driver()->Status() & SERIAL_STATUS_DATA_READY))
    buf[got++] = static_cast<char>(Driver()->Receive() & 0xFF);
  return got;
}

/* A UTF-8 caller: take what the driver holds until a whole key is
** queued (a character cut between reads waits for its last byte). */
static bool QueueCallerKey() {
  while (!CallerKeyQueued() && (Driver()->Status() & SERIAL_STATUS_DATA_READY))
    FeedCallerByte(static_cast<uint8_t>(Driver()->Receive() & 0xFF));
  return CallerKeyQueued();
}

int RemoteKeyReady() {
  if (Connection.RemoteKeyboardOff || Connection.RemoteSuspended || SystemConfig.NoModem) return 0;
  if (CallerUsesUtf8()) return QueueCallerKey() ? 1 : 0;
  return (Driver()->Status() & SERIAL_STATUS_DATA_READY) ? 1 : 0;
}

int ReadRemoteKey() {
  if (SystemConfig.NoModem) return 0;
  if (CallerUsesUtf8()) {
    if (QueueCallerKey()) return TakeCallerKey();
    /* Asked without a key ready: wait for a byte as the driver does. */
    FeedCallerByte(static_cast<uint8_t>(Driver()->Receive() & 0xFF));
    return CallerKeyQueued() ? TakeCallerKey() : 0;
  }
  int ch = Driver()->Receive() & 0xFF;
  if (Connection.WaitingForCall) CallWatch.ShowModemChar(static_cast<char>(ch));
  return ch;
}

int CarrierLost() {
  /* A SIGTERM or SIGHUP drops the line as the caller's hang-up would. */
  if (SystemConfig.NoModem || EndSignalReceived()) return 1;
  return (Driver()->Status() & SERIAL_STATUS_CARRIER) ? 0 : 1;
}

void PurgeInput() {
  if (SystemConfig.NoModem) return;
  ResetCallerInput();
  if (Connection.WaitingForCall) {
    /* The modem-response reader must still see what arrives. */
    while (RemoteKeyReady()) ReadRemoteKey();
    return;
  }
  Driver()->PurgeReceive();
}

void FlushRemote() {
  if (SystemConfig.NoModem) return;
  Driver()->Flush();
}

void DrainOutput() {
  FlushRemote();
  if (SystemConfig.NoModem || CarrierLost()) return;
  int64_t giveUp = MonotonicMs() + 10000;
  while (!(Driver()->Status() & SERIAL_STATUS_OUTPUT_EMPTY)) {
    if (CarrierLost() || MonotonicMs() >= giveUp) return;
    SleepMs(10);
  }
}

bool LineIsHandedOver() {
  const std::string &port = SystemConfig.SerialPort;
  return !SystemConfig.NoModem && (port == "stdio" || port.rfind("fd:", 0) == 0);
}

void HangUp() {
  if (SystemConfig.NoModem) return;
  DrainOutput();
  if (LineIsHandedOver()) {
    /* Closing the descriptors is the whole hang-up: nothing to settle. */
    Driver()->Dtr(0);
    Driver()->Dtr(1);
    return;
  }
  SleepMs(1500);
  Driver()->Dtr(0);
  SleepMs(500);
  Driver()->Dtr(1);
  SleepMs(500);
}

std::string SerialCarrierText(bool brief) {
  if (SystemConfig.NoModem || std::string(Driver()->name) != "tty") return std::string();
  if (TtyCarrierWay() == SerialCarrierWay::ModemLines)
    return brief ? "Carrier: DCD" : "carrier from DCD, hang-up by dropping DTR";
  return brief ? "Carrier: result codes"
               : "no modem-control signals: carrier from the modem's result codes, hang-up by +++ and ATH0";
}

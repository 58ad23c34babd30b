/*
** serial_fake.cpp -- the driver in use, the driver of a node without a
** port, and the scripted caller that tests talk to.  See serial.h.
*/
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/wait.h"

/* ------------------------------------------------------ no port at all */

static int NullInit() { return 0; }
static void NullDeinit() {}
static void NullSetLine(uint8_t) {}
static void NullFlowControl(uint8_t) {}
static void NullWatchdog(int) {}
static void NullDtr(int) {}
static void NullSend(const char *, size_t) {}
static int NullReceive() { return 0; }
static size_t NullReceiveBlock(char *, size_t) { return 0; }
static uint16_t NullStatus() { return SERIAL_STATUS_OUTPUT_EMPTY; }
static void NullPurge() {}
static int NullWaitDescriptors(int *, int) { return 0; }
static void NullCallerInfo(SerialCallerInfo *) {}

/* The fake and the null line write each text as it comes: nothing to flush. */
static void NullFlush() {}

static const SerialDriver nullDriver = {
    "none",      NullInit,         NullDeinit, NullSetLine, NullFlowControl,     NullWatchdog,   NullDtr,   NullSend,
    NullReceive, NullReceiveBlock, NullStatus, NullPurge,   NullWaitDescriptors, NullCallerInfo, NullFlush,
};

const SerialDriver *NullSerialDriver() { return &nullDriver; }

static const SerialDriver *driverInUse = &nullDriver;

const SerialDriver *CurrentSerialDriver() { return driverInUse; }

/* The node's waits ask whichever driver is in use at the time. */
static int InstalledWaitDescriptors(int *fds, int max) { return driverInUse->WaitDescriptors(fds, max); }

/* The line's descriptors join the node's waits as soon as a driver is in
** use, before it is initialised, so that the virtual modem can turn
** callers away while the node is busy with a local session. */
void InstallSerialDriver(const SerialDriver *driver) {
  driverInUse = driver ? driver : &nullDriver;
  SetWaitSource(WAIT_SOURCE_SERIAL, InstalledWaitDescriptors);
}

SerialCallerInfo CurrentCallerInfo() {
  SerialCallerInfo info;
  driverInUse->CallerInfo(&info);
  return info;
}

/* ------------------------------------------------------------ the fake */

struct FakeSerialState {
  std::deque<char> input;
  std::string output;
  int carrier = 1;
  int outputEmpty = 1;
  int present = 1;
  int dtr = 1;
  int dtrDrops = 0;
  uint8_t lineByte = 0;
  uint8_t flowMask = 0;
  std::vector<std::pair<int64_t, std::string>> scheduled; /* (monotonic ms, bytes) */
  void (*onSend)(const std::string &text) = nullptr;
  void (*onStatus)() = nullptr;
  SerialCallerInfo callerInfo;
};
static FakeSerialState fake;

/* Input whose time has come joins what the caller typed, in time order. */
static void DeliverScheduled() {
  int64_t now = MonotonicMs();
  for (size_t i = 0; i < fake.scheduled.size();) {
    if (fake.scheduled[i].first <= now) {
      fake.input.insert(fake.input.end(), fake.scheduled[i].second.begin(), fake.scheduled[i].second.end());
      fake.scheduled.erase(fake.scheduled.begin() + static_cast<long>(i));
    } else {
      i++;
    }
  }
}

static int FakeInit() { return fake.present ? SERIAL_DRIVER_PRESENT : 0; }
static void FakeDeinit() {}
static void FakeSetLine(uint8_t b) { fake.lineByte = b; }
static void FakeFlowControl(uint8_t m) { fake.flowMask = m; }
static void FakeWatchdog(int) {}
static void FakeDtr(int on) {
  if (fake.dtr && !on) fake.dtrDrops++;
  fake.dtr = on;
}
static void FakeSend(const char *data, size_t n) {
  if (fake.carrier) fake.output.append(data, n);
  if (fake.onSend) fake.onSend(std::string(data, n));
}
static int FakeReceive() {
  DeliverScheduled();
  if (fake.input.empty()) return 0;
  char c = fake.input.front();
  fake.input.pop_front();
  return static_cast<unsigned char>(c);
}
static size_t FakeReceiveBlock(char *buf, size_t n) {
  DeliverScheduled();
  size_t take = fake.input.size() < n ? fake.input.size() : n;
  std::copy(fake.input.begin(), fake.input.begin() + static_cast<long>(take), buf);
  fake.input.erase(fake.input.begin(), fake.input.begin() + static_cast<long>(take));
  return take;
}
static uint16_t FakeStatus() {
  if (fake.onStatus) fake.onStatus();
  DeliverScheduled();
  uint16_t s = 0;
  if (!fake.input.empty()) s |= SERIAL_STATUS_DATA_READY;
  if (fake.outputEmpty) s |= SERIAL_STATUS_OUTPUT_EMPTY;
  if (fake.carrier) s |= SERIAL_STATUS_CARRIER;
  return s;
}
static void FakePurge() {
  DeliverScheduled();
  fake.input.clear();
}
static void FakeCallerInfo(SerialCallerInfo *info) { *info = fake.callerInfo; }

static const SerialDriver fakeDriver = {
    "fake",      FakeInit,         FakeDeinit, FakeSetLine, FakeFlowControl,     FakeWatchdog,   FakeDtr,   FakeSend,
    FakeReceive, FakeReceiveBlock, FakeStatus, FakePurge,   NullWaitDescriptors, FakeCallerInfo, NullFlush,
};

const SerialDriver *FakeSerialDriver() { return &fakeDriver; }

void FakeSerialReset() { fake = FakeSerialState(); }

void FakeSerialFeed(const std::string &bytes) { fake.input.insert(fake.input.end(), bytes.begin(), bytes.end()); }

std::string FakeSerialTakeOutput() {
  std::string out;
  out.swap(fake.output);
  return out;
}

const std::string &FakeSerialOutput() { return fake.output; }
void FakeSerialSetCarrier(int on) { fake.carrier = on; }
void FakeSerialSetOutputEmpty(int empty) { fake.outputEmpty = empty; }
void FakeSerialSetPresent(int present) { fake.present = present; }
int FakeSerialDtr() { return fake.dtr; }
int FakeSerialDtrDrops() { return fake.dtrDrops; }
uint8_t FakeSerialLineByte() { return fake.lineByte; }
uint8_t FakeSerialFlowMask() { return fake.flowMask; }
int FakeSerialPending() { return static_cast<int>(fake.input.size()); }
void FakeSerialFeedAt(int64_t monotonicMs, const std::string &bytes) {
  fake.scheduled.emplace_back(monotonicMs, bytes);
}
void FakeSerialOnSend(void (*hook)(const std::string &text)) { fake.onSend = hook; }
void FakeSerialOnStatus(void (*hook)()) { fake.onStatus = hook; }
void FakeSerialSetCallerInfo(const SerialCallerInfo &info) { fake.callerInfo = info; }

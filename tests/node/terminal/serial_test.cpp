// The node's serial line over the scripted caller.
#include "terminal/serial.h"

#include <gtest/gtest.h>

#include "call/exit.h"
#include "call/state.h"
#include "callerfixture.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "records/config.h"

using SerialLine = CallerTest;

// The top three bits hold the rate and the low five the format, 0x03 for 8N1 and 0x1A for 7E1.
// 2400 is 0xA0, which gives 0xA3 or 0xBA.
TEST_F(SerialLine, LineParameterBytes) {
  struct Case {
    int32_t bps;
    int eightBit;
    int expect;
  } cases[] = {
      {2400, 1, 0xA3}, {2400, 0, 0xBA},  {300, 1, 0x43},   {1200, 1, 0x83},  {4800, 1, 0xC3},
      {9600, 1, 0xE3}, {19200, 1, 0x03}, {38400, 1, 0x23}, {38400, 0, 0x3A},
  };
  for (const Case &c : cases) {
    Connection.PortBps = c.bps;
    Connection.EightBitLine = c.eightBit;
    FossilSetLine();
    EXPECT_EQ(c.expect, FakeSerialLineByte()) << c.bps << " " << c.eightBit;
  }
  // A rate outside the table keeps the rate of the previous byte.
  Connection.PortBps = 2400;
  Connection.EightBitLine = 1;
  FossilSetLine();
  // 57600 has no rate bits, so 0xA0 stays from the 2400 set before and only the format changes:
  // 0xA0 + 0x1A = 0xBA.
  Connection.PortBps = 57600;
  SwitchTo7E1();
  EXPECT_EQ(0xBA, FakeSerialLineByte());
  EXPECT_EQ(0, Connection.EightBitLine);
}

TEST_F(SerialLine, InitSetsFlowControlAndRefusesAMissingDriver) {
  SystemConfig.CtsRtsFlow = 1;
  FossilInit();
  // The CTS/RTS setting accounts for bit 0x02 alone; 0xF0 is sent either way.
  EXPECT_EQ(0xF2, FakeSerialFlowMask());
  SystemConfig.CtsRtsFlow = 0;
  FossilInit();
  EXPECT_EQ(0xF0, FakeSerialFlowMask());
  FakeSerialSetPresent(0);
  try {
    FossilInit();
    FAIL() << "a missing driver must stop the node";
  } catch (const NodeExit &e) {
    EXPECT_EQ(3, e.code);
  }
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("): Cannot Initialize FOSSIL Driver\n"));
}

TEST_F(SerialLine, NoModemAnswersAtOnce) {
  // Without a modem the carrier counts as lost, fed keys are not seen, and HangUp and DrainOutput
  // neither wait nor touch DTR.
  SystemConfig.NoModem = 1;
  FakeSerialFeed("abc");
  EXPECT_EQ(1, CarrierLost());
  EXPECT_EQ(0, RemoteKeyReady());
  EXPECT_EQ(0, ReadRemoteKey());
  SendRemote("hello");
  int64_t before = MonotonicMs();
  HangUp();
  DrainOutput();
  EXPECT_EQ(before, MonotonicMs());
  EXPECT_EQ("", FakeSerialOutput());
  EXPECT_EQ(0, FakeSerialDtrDrops());
}

TEST_F(SerialLine, SuspendedAndKeyboardOff) {
  FakeSerialFeed("x");
  Connection.RemoteSuspended = 1;
  SendRemote("hidden");
  EXPECT_EQ(0, RemoteKeyReady());
  // Suspending hides the caller but does not count as losing him, so the call goes on.
  EXPECT_EQ(0, CarrierLost());
  Connection.RemoteSuspended = 0;
  Connection.RemoteKeyboardOff = 1;
  EXPECT_EQ(0, RemoteKeyReady());
  EXPECT_EQ(1, FakeSerialPending());  // left in the driver
  Connection.RemoteKeyboardOff = 0;
  EXPECT_EQ(1, RemoteKeyReady());
  EXPECT_EQ('x', ReadRemoteKey());
  // Output sent during the suspension is dropped, not held back for later.
  EXPECT_EQ("", FakeSerialOutput());
}

TEST_F(SerialLine, DrainGivesUpAfterTenSecondsAndHangUpStillDropsDtr) {
  // Output that never empties forces the full wait. The upper bound of 10100 leaves room for the
  // last polling step.
  FakeSerialSetOutputEmpty(0);
  int64_t start = MonotonicMs();
  DrainOutput();
  EXPECT_GE(MonotonicMs() - start, 10000);
  EXPECT_LT(MonotonicMs() - start, 10100);
  start = MonotonicMs();
  HangUp();
  // HangUp drains first, so the ten seconds are spent again before its own 2500 ms of waits. DTR
  // is raised again at the end.
  EXPECT_GE(MonotonicMs() - start, 10000 + 1500 + 500 + 500);
  EXPECT_EQ(1, FakeSerialDtrDrops());
  EXPECT_EQ(1, FakeSerialDtr());
}

TEST_F(SerialLine, DrainReturnsAtOnceWithoutCarrier) {
  FakeSerialSetOutputEmpty(0);
  FakeSerialSetCarrier(0);
  int64_t start = MonotonicMs();
  DrainOutput();
  EXPECT_EQ(start, MonotonicMs());
}

// Ports named "fd:" or "stdio" skip the 1500 + 500 + 500 ms, but DTR is dropped for them too.
// Output is empty here, so draining adds no time and the waits can be compared exactly.
TEST_F(SerialLine, AHandedOverLineHangsUpWithoutTheModemsWaits) {
  const struct {
    const char *port;
    int64_t waited;
  } cases[] = {{"fd:3", 0}, {"stdio", 0}, {"tcp:127.0.0.1:2323", 1500 + 500 + 500}, {"/dev/ttyS0", 2500}};
  for (const auto &c : cases) {
    SystemConfig.SerialPort = c.port;
    int drops = FakeSerialDtrDrops();
    int64_t start = MonotonicMs();
    HangUp();
    EXPECT_EQ(c.waited, MonotonicMs() - start) << c.port;
    EXPECT_EQ(drops + 1, FakeSerialDtrDrops()) << c.port;
  }
}

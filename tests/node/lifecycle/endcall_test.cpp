// The end of a call: each reason's farewell, the log-off lines, the
// hang-up and the exit code; closing out; a call ends once.
#include "lifecycle/logoff.h"

#include <gtest/gtest.h>

#include "../terminal/terminalfixture.h"
#include "call/state.h"
#include "multinode/chat.h"
#include "multinode/noderecord.h"
#include "terminal/output.h"

namespace {

class EndCallTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    Caller.LoggedOn = 1;
    Caller.UserName = "JOHN SMITH";
  }
  int End(int reason) {
    return ExitCodeOf([reason] { EndCall(reason); });
  }
};

}  // namespace

TEST_F(EndCallTest, EachReasonsFarewellLogLineAndExitCode) {
  struct Case {
    int reason;
    int32_t eventCut;
    int exitCode;
    const char *sent; /* to the caller before the off-hook command */
    const char *logText;
  } cases[] = {
      {END_FORCED_OFF, 0, 0, "", " Forced Off"},
      {END_GOODBYE, 0, 0, "\r\n", " Logged Off"},
      {END_TIME_EXPIRED, 0, 0, "\x1b[31;1m\r\n\r\nDaily Time Limit Exceeded ...\r\n\r\n", " Time Expired"},
      {END_TIME_EXPIRED, 600, 0, "\x1b[31;1m\r\n\r\nTime for Daily Event!  Call Back Later ...\r\n\r\n", " Event Time"},
      {END_IDLE, 0, 0, "\x1b[31;1m\r\n\r\nKeyboard Idle Time Exceeded ...\r\n\r\n", " Idle Time Up"},
      {END_GOODBYE_EXIT, 0, 4, "\r\n", " Logged Off & Exited"},
  };
  for (const Case &c : cases) {
    Connection.EndingCall = 0;
    CallTime.EventCut = c.eventCut;
    if (!FileIsOpen(&DataFiles.CallerLog)) {  // the last exit closed it
      ASSERT_EQ(0, FileOpen(&DataFiles.CallerLog, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
    }
    FileSetLength(&DataFiles.CallerLog, 0);
    LogEntryCount = 0;
    Sent();
    int drops = FakeSerialDtrDrops();
    int64_t start = MonotonicMs();
    EXPECT_EQ(c.exitCode, End(c.reason)) << c.reason;
    EXPECT_EQ(std::string(c.sent) + "ATH1\r", Sent()) << c.reason;
    std::string mainLine = "10:42 12/20/91 JOHN SMITH" + std::string(c.logText);
    EXPECT_EQ(mainLine + std::string(77 - mainLine.size(), ' ') + "\r\n" + "10:42 " + std::string(71, '*') + "\r\n",
              Log())
        << c.reason;
    EXPECT_EQ(drops + 1, FakeSerialDtrDrops());
    EXPECT_GE(MonotonicMs() - start, 4000 + 2500);
  }
}

// The goodbye file greets the caller by name: a caller whose call ends
// before he gave one (idle at the name prompt) sees the farewell without it.
TEST_F(EndCallTest, TheGoodbyeFileOnlyForACallerWhoGaveHisName) {
  dir->Write("GOODBYE", "Goodbye, $FIRSTNAMEM$, and thank you for calling.\r\n");
  struct Case {
    const char *name;
    int reason;
    bool goodbye;
  } cases[] = {
      {"JOHN SMITH", END_IDLE, true},
      {"JOHN SMITH", END_GOODBYE, true},
      {"", END_IDLE, false},
      {"", END_TIME_EXPIRED, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.reason));
    Connection.EndingCall = 0;
    Caller.LoggedOn = c.name[0] != 0;
    Caller.UserName = c.name;
    Caller.FirstNameMixed = c.name[0] ? "John" : "";
    Sent();
    End(c.reason);
    std::string sent = Sent();
    EXPECT_EQ(c.goodbye, sent.find("Goodbye, John, and thank you for calling.") != std::string::npos) << sent;
    EXPECT_EQ(std::string::npos, sent.find("Goodbye, ,"));
  }
}

TEST_F(EndCallTest, CarrierLostIsToldToTheSysopOnly) {
  FakeSerialSetCarrier(0);
  EXPECT_EQ(0, End(END_CARRIER_LOST));
  EXPECT_TRUE(FakeConsoleEverShowed("Carrier Lost ..."));
  EXPECT_NE(std::string::npos, Log().find("JOHN SMITH Dropped Carrier"));
}

TEST_F(EndCallTest, NoLogLinesBeforeANameAndNoHangUpLocally) {
  Caller.LoggedOn = 0;
  Connection.LocalLogon = 1;
  Connection.WatchRings = 1;
  EXPECT_EQ(0, End(END_FORCED_OFF));
  EXPECT_EQ("", Log());
  EXPECT_EQ(0, FakeSerialDtrDrops());
  EXPECT_EQ("", FakeSerialOutput());  // no off-hook while the modem watches for rings
}

TEST_F(EndCallTest, ExitNextInTheNodeRecordStopsTheNode) {
  OpenNodeInformationFile();
  Node.NodeBuffer.DropToDos = 1;
  WriteNodeRecord(OwnNodeIndex(), true);
  Node.NodeBuffer.DropToDos = 0;  // set by another node since: read again
  EXPECT_EQ(4, End(END_GOODBYE));
}

TEST_F(EndCallTest, AChattingNodeLeavesTheForcedOffRecord) {
  dir->Write("NODECHAT.DAT", "abc");
  ASSERT_EQ(0, FileOpen(&DataFiles.NodeChat, "NODECHAT.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  Chat.InNodeChat = 1;
  Chat.ChatChannel = 7;
  SystemConfig.NodeNumber = 3;
  End(END_FORCED_OFF);
  EXPECT_EQ(std::string("abc\x07\xFD\x03", 6), dir->Read("NODECHAT.DAT"));
}

TEST_F(EndCallTest, TheFarewellCannotEndTheCallAgain) {
  // The carrier goes during the farewell: its Print must not end the call
  // a second time (one log-off line, the first reason).
  FakeSerialSetCarrier(0);
  EXPECT_EQ(0, End(END_IDLE));
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("JOHN SMITH Idle Time Up"));
  EXPECT_EQ(std::string::npos, log.find("Dropped Carrier"));
  EXPECT_EQ(2u * 79, log.size());
}

TEST_F(EndCallTest, CloseOutCountsTheMinutesUsedToday) {
  CallTime.CarriedSeconds = 600;
  CallTime.LogonTime = ClockSeconds() - 125;
  CallTime.ElapsedSeconds = 725;
  CloseOutCall();
  EXPECT_EQ(12, Caller.User.MinutesUsedToday);
}

TEST_F(EndCallTest, AHandedOverCallEndsWithoutAPauseAndWithItsAddressLogged) {
  SystemConfig.SerialPort = "fd:3";
  Connection.CallerAddress = "192.0.2.7";
  LogLogonLine("12/20/91 JOHN SMITH (38400) (C)");
  int64_t start = MonotonicMs();
  EXPECT_EQ(0, End(END_GOODBYE));
  EXPECT_EQ(start, MonotonicMs());
  EXPECT_EQ(1, FakeSerialDtrDrops());
  EXPECT_NE(std::string::npos, Log().find("10:42    Caller Address: 192.0.2.7"));
}

// A handed-over line has no modem: its caller never gets the off-hook
// command, also when a damaged TARN.SYS made the call a local one (so
// that no hang-up closed the line first).
TEST_F(EndCallTest, AHandedOverLineNeverGetsModemCommands) {
  struct Case {
    const char *port;
    int local;
    bool offHook;
  } cases[] = {{"stdio", 0, false}, {"stdio", 1, false}, {"fd:3", 1, false}, {"tcp:127.0.0.1:2323", 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.local));
    SystemConfig.SerialPort = c.port;
    Connection.LocalLogon = c.local;
    Connection.EndingCall = 0;
    FakeSerialTakeOutput();
    End(END_FORCED_OFF);
    EXPECT_EQ(c.offHook, FakeSerialOutput().find("ATH1") != std::string::npos) << FakeSerialOutput();
  }
}

// The node notices: what the requests another node writes into this
// node's record do at the next check from Print, and what they leave in
// the caller's record and the node record.
#include "multinode/notices.h"

#include <gtest/gtest.h>

#include <functional>

#include "../session/callfixture.h"
#include "call/state.h"
#include "lifecycle/logoff.h"
#include "multinode/noderecord.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

namespace {

class NoticesTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    SystemConfig.NodeCheckInterval = 5;
    UserRecord u = StandardUser();
    Caller.RecordNumber = StoreUser(u);
    Caller.User = u;
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    CallTime.AllowedSeconds = 3600;
    Node.NodeBuffer.UserName = "JOHN SMITH";
    Node.NodeBuffer.Status = 'd';
    WriteNodeRecord(OwnNodeIndex(), false);
  }

  /* Another node reads this node's record, changes it and writes it back
  ** whole, as the requesting node of the original system does. */
  void OtherNodeWrites(const std::function<void(NodeRecord *)> &change) {
    NodeRecord r = NodeOnDisk(1);
    change(&r);
    uint8_t raw[NODE_RECORD_SIZE];
    EncodeNodeRecord(r, raw);
    ASSERT_EQ(static_cast<long>(sizeof raw), FileWriteAt(&DataFiles.NodeInfo, 0, raw, sizeof raw));
  }

  /* The node prints a line once the check is due; the exit code when the
  ** call ended in it, -1 when it did not. */
  int PrintAfter(int64_t ms, const std::string &text) {
    AdvanceFakeClock(ms);
    return ExitCodeOf([&] { Print(1, text); });
  }
};

}  // namespace

TEST_F(NoticesTest, LogOffAndLockOutEndTheCallAtTheNextCheck) {
  struct Case {
    uint8_t command;
    int carrier;       /* the line stays up through the message */
    const char *shown; /* before the off-hook command */
    int16_t levelAfter;
    const char *logged;
  } cases[] = {
      {1, 1, "", 20, "JOHN SMITH Forced Off"},
      {2, 1, "\r\nYou have been Locked Out!\r\n", 0, "JOHN SMITH Forced Off"},
      // The line drops while the lock-out is told: it is saved all the same.
      {2, 0, "", 0, "JOHN SMITH Dropped Carrier"},
  };
  for (const Case &c : cases) {
    Connection.EndingCall = 0;
    Caller.User.SecurityLevel = 20;
    Node.LastNodeCheck = MonotonicMs() / 1000;
    if (!FileIsOpen(&DataFiles.CallerLog)) {
      ASSERT_EQ(0, FileOpen(&DataFiles.CallerLog, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
    }
    FileSetLength(&DataFiles.CallerLog, 0);
    LogEntryCount = 0;
    FakeSerialSetCarrier(1);
    OtherNodeWrites([&](NodeRecord *r) { r->RemoteCommand = c.command; });

    // Not before the interval has passed.
    EXPECT_EQ(-1, PrintAfter(1000, "before")) << int(c.command);
    EXPECT_EQ("before\r\n", Sent());

    FakeSerialSetCarrier(c.carrier);
    EXPECT_EQ(0, PrintAfter(4000, "after")) << int(c.command);
    std::string sent = Sent();
    EXPECT_EQ(std::string(c.shown) + (c.carrier ? "ATH1\r" : ""), sent) << int(c.command);
    EXPECT_EQ(c.levelAfter, RecordOf(Caller.RecordNumber).SecurityLevel) << int(c.command);
    EXPECT_TRUE(Logged(c.logged)) << Log();
    // The exit clears the request.
    EXPECT_EQ(0, NodeOnDisk(1).RemoteCommand);
  }
}

TEST_F(NoticesTest, APageIsShownOnceAndTheNodesOwnFieldsStay) {
  OtherNodeWrites([](NodeRecord *r) { r->ChatPaged = 1; });
  Node.NodeBuffer.Status = 'f';  // changed, not yet written
  Caller.TerminalType = TerminalKind::AnsiColour;
  EXPECT_EQ(-1, PrintAfter(5000, "x"));
  EXPECT_EQ("\r\n\x1b[31;1mYou have been paged to Node Chat!  Use (NO)de Chat from the Menu to Chat.\r\n\r\nx\r\n",
            Sent());
  NodeRecord disk = NodeOnDisk(1);
  EXPECT_EQ(0, disk.ChatPaged);
  EXPECT_EQ('d', disk.Status);
  EXPECT_EQ("JOHN SMITH", disk.UserName);
  EXPECT_EQ('f', Node.NodeBuffer.Status);
  EXPECT_EQ(0, Node.NodeBuffer.ChatPaged);

  EXPECT_EQ(-1, PrintAfter(5000, "y"));
  EXPECT_EQ("y\r\n", Sent());
}

TEST_F(NoticesTest, WithoutAnIntervalNothingIsActedUpon) {
  SystemConfig.NodeCheckInterval = 0;
  OtherNodeWrites([](NodeRecord *r) {
    r->RemoteCommand = 1;
    r->ChatPaged = 1;
  });
  EXPECT_EQ(-1, PrintAfter(600000, "x"));
  EXPECT_EQ("x\r\n", Sent());
  EXPECT_EQ(1, NodeOnDisk(1).ChatPaged);
}

TEST_F(NoticesTest, DropToDosIsPendingAndStopsTheNodeAfterTheCall) {
  OtherNodeWrites([](NodeRecord *r) { r->DropToDos = 1; });
  EXPECT_EQ(-1, PrintAfter(5000, "x"));
  EXPECT_EQ("x\r\n", Sent());  // nothing for the caller
  EXPECT_EQ(1, Node.DropPending);
  EXPECT_NE(std::string::npos, StatusLineText(1, 2).find("Exit Next On"));
  EXPECT_EQ(4, ExitCodeOf([] { EndCall(END_GOODBYE); }));
}

TEST_F(NoticesTest, NoRequestEndsACallThatIsEndingAlready) {
  OtherNodeWrites([](NodeRecord *r) {
    r->RemoteCommand = 2;
    r->ChatPaged = 1;
  });
  Connection.EndingCall = 1;
  AdvanceFakeClock(7000);
  CheckNodeNotices();
  EXPECT_EQ(7, Node.LastNodeCheck);
  EXPECT_EQ("", Sent());
  EXPECT_EQ(20, Caller.User.SecurityLevel);
  EXPECT_EQ(1, NodeOnDisk(1).ChatPaged);  // not cleared unseen
}

// A caller who sits at a prompt without typing sees a page at the next
// check, and gets his question back with what he had typed of it.
TEST_F(NoticesTest, APageReachesACallerWaitingAtAPrompt) {
  OtherNodeWrites([](NodeRecord *r) { r->ChatPaged = 1; });
  FakeSerialFeed("R");
  FakeSerialFeedAt(MonotonicMs() + 20000, "\r");
  EXPECT_EQ(-1, ExitCodeOf([] { InputLine(20, 0, 0, "Command", ""); }));
  std::string sent = Sent();
  size_t notice = sent.find("You have been paged to Node Chat!");
  ASSERT_NE(std::string::npos, notice) << sent;
  EXPECT_NE(std::string::npos, sent.find("Command? ", notice)) << sent;
  EXPECT_NE(std::string::npos, sent.find("R", sent.find("Command? ", notice))) << sent;
  EXPECT_EQ("R", Term.InputBuffer);
  EXPECT_EQ(0, NodeOnDisk(1).ChatPaged);
}

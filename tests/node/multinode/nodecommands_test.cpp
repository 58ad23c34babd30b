// The sysop's node commands "8" and "11" and the requests they leave in
// other nodes' records: which nodes they accept, what they write, and that
// a request never puts back what the target node wrote itself.
#include "multinode/nodecommands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "../session/callfixture.h"
#include "call/state.h"
#include "multinode/noderecord.h"

namespace {

/* Run once when the node sends a text holding a prompt. */
std::string promptText;
std::function<void()> atPrompt;

// Looks for the prompt inside one sent text, so a prompt split over two sends would not set the
// hook off.
void WatchSends(const std::string &text) {
  if (!atPrompt || text.find(promptText) == std::string::npos) return;
  std::function<void()> f = atPrompt;
  // Cleared before f runs, so that a send made by f, or the same prompt shown again, cannot run it
  // a second time.
  atPrompt = nullptr;
  f();
}

class NodeCommandsTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    Caller.User.SecurityLevel = 100;
    Caller.UserName = "SYSOP";
    Node.NodeBuffer.UserName = "SYSOP";
    Node.NodeBuffer.Status = 'd';
    // Puts the buffer's name and status on disk as well; the drop-to-DOS test later expects to
    // find status 'd' in node 1's record.
    WriteNodeRecord(OwnNodeIndex(), false);
    atPrompt = nullptr;
    FakeSerialOnSend(WatchSends);
  }
  void TearDown() override {
    // Dropped before the base class tears down, since the function may hold references to locals
    // of a test that has already returned.
    atPrompt = nullptr;
    CallTest::TearDown();
  }
  void AtPrompt(const std::string &prompt, std::function<void()> f) {
    promptText = prompt;
    atPrompt = std::move(f);
  }
  /* The target node's own routine update: its Status byte alone. */
  void OwnerSetsStatus(int node, uint8_t status) {
    // The status is the first byte of a record, so node 3's lies at 2 * NODE_RECORD_SIZE. Writing
    // one byte leaves a request in the same record alone.
    ASSERT_EQ(1, FileWriteAt(&DataFiles.NodeInfo, static_cast<int64_t>(node - 1) * NODE_RECORD_SIZE, &status, 1));
  }
  bool Shows(const std::string &text) { return AllSent().find(text) != std::string::npos; }
};

const char notActive[] = "That Node is not Currently Active!\r\n\r\n";
const char noUser[] = "\r\nThere is no User on that Node!\r\n\r\n";
const char userGone[] = "\r\nThat User is no Longer on that Node!\r\n\r\n";

}  // namespace

TEST_F(NodeCommandsTest, NodeNumbersTypedAtTheQuestions) {
  struct Case {
    const char *answer;
    int node;
  } cases[] = {{"1", 1}, {"3", 3}, {"03", 3}, {"", 0}, {"0", 0}, {"4", 0}, {"x", 0}, {"1x", 0}, {"-1", 0}, {"123", 0}};
  // 0 stands for an answer that names no node: empty, signed, not all digits, or above the node
  // count, as 4 is here. A leading zero is accepted.
  for (const Case &c : cases) EXPECT_EQ(c.node, NodeNumberAnswer(c.answer)) << c.answer;
  SystemConfig.NodeCount = 120;  // beyond the file's 99 records
  EXPECT_EQ(99, NodeNumberAnswer("99"));
  EXPECT_EQ(0, NodeNumberAnswer("100"));
}

// The first Enter in the keys ends the node number and the second answers the lock-out question,
// where Enter alone means no. Request 1 logs the caller off and 2 locks him out. A refused node
// gets no second question, so those cases type only one answer.
TEST_F(NodeCommandsTest, LogOffOrLockOutTheCallerOfANode) {
  struct Case {
    const char *name;
    uint8_t status;
    const char *user;
    std::string keys;
    uint8_t request;
    const char *shown; /* after the node question, "" for none */
  } cases[] = {
      {"log off by default", 'd', "MARY JONES", "3\r\r", 1, ""},
      {"lock out", 'd', "MARY JONES", "3\ry\r", 2, ""},
      {"answered no", 'e', "MARY JONES", "3\rN\r", 1, ""},
      {"a caller in chat channel 7", 7, "MARY JONES", "3\r\r", 1, ""},
      {"a caller logging on", 'o', "MARY JONES", "03\r\r", 1, ""},
      {"not running", 0, "MARY JONES", "3\r", 0, notActive},
      {"waiting for calls", 'm', "MARY JONES", "3\r", 0, noUser},
      {"no name", 'd', "", "3\r", 0, noUser},
      {"aborted", 'd', "MARY JONES", "\r", 0, ""},
      {"out of range", 'd', "MARY JONES", "4\r", 0, ""},
  };
  for (const Case &c : cases) {
    // Writes a fresh record for each case, which also removes the request left by the case before.
    PutNode(3, c.status, c.user);
    FakeSerialReset();
    FakeSerialOnSend(WatchSends);
    Type(c.keys);
    LogOffNode();
    EXPECT_TRUE(Shows("#  Status ")) << c.name;
    EXPECT_TRUE(Shows("\r\nLog Off/Lock Out Which Node Number, (Enter)=abort? ")) << c.name;
    EXPECT_EQ(c.request != 0, Shows("\r\nLock Out the User? ")) << c.name;
    if (*c.shown) {
      EXPECT_TRUE(Shows(c.shown)) << c.name << "\n" << AllSent();
    }
    NodeRecord three = NodeOnDisk(3);
    EXPECT_EQ(c.request, three.RemoteCommand) << c.name;
    EXPECT_EQ(c.status, three.Status) << c.name;
    EXPECT_EQ(c.user, three.UserName) << c.name;
    // The list and the checks read other nodes' records, and none of them may end up in the buffer
    // that holds this node's own.
    EXPECT_EQ("SYSOP", Node.NodeBuffer.UserName) << c.name;
    // No key may be left over: a pending one would mean that an expected question was not asked.
    EXPECT_EQ(0, FakeSerialPending()) << c.name;
  }
}

// The change happens once the lock-out question is on its way, after the node was accepted and
// before the request is written. The user name is therefore compared again: a new status with the
// same name still gets request 2, while another name or an empty one gets none.
TEST_F(NodeCommandsTest, TheRequestGoesOnlyToTheCallerWhoWasChosen) {
  struct Case {
    const char *name;
    std::function<void()> meanwhile; /* while the sysop answers */
    uint8_t request;
    uint8_t status;
    const char *user;
  } cases[] = {
      // The target's own update in between is kept: only the request is written.
      {"the caller moved on", [&] { OwnerSetsStatus(3, 'i'); }, 2, 'i', "MARY JONES"},
      {"another caller", [&] { PutNode(3, 'o', "BOB BROWN"); }, 0, 'o', "BOB BROWN"},
      {"node stopped", [&] { PutNode(3, 0, ""); }, 0, 0, ""},
  };
  for (const Case &c : cases) {
    PutNode(3, 'd', "MARY JONES");
    FakeSerialReset();
    FakeSerialOnSend(WatchSends);
    // Set anew for each case, because the hook is spent after one run.
    AtPrompt("Lock Out the User", c.meanwhile);
    Type("3\rY\r");
    LogOffNode();
    NodeRecord three = NodeOnDisk(3);
    EXPECT_EQ(c.request, three.RemoteCommand) << c.name;
    EXPECT_EQ(c.status, three.Status) << c.name;
    EXPECT_EQ(c.user, three.UserName) << c.name;
    EXPECT_EQ(c.request == 0, Shows(userGone)) << c.name;
  }
}

TEST_F(NodeCommandsTest, DropToDosTogglesOnlyTheOwnNode) {
  PutNode(2, 'd', "MARY JONES");
  PutNode(3, 0, "");
  // The steps build on each other, as the records are not reset between them. Node 1 goes 0, 1, 0,
  // while node 2 goes to 1 and stays there when asked again. Node 3 is refused with a message;
  // Enter alone and 9 change nothing.
  struct Step {
    std::string keys;
    int16_t own, two;
    int32_t pending;
    bool refused;
  } steps[] = {
      {"1\r", 1, 0, 1, false}, {"1\r", 0, 0, 0, false}, {"2\r", 0, 1, 0, false}, {"2\r", 0, 1, 0, false},
      {"3\r", 0, 1, 0, true},  {"\r", 0, 1, 0, false},  {"9\r", 0, 1, 0, false},
  };
  for (const Step &s : steps) {
    FakeSerialReset();
    Type(s.keys);
    DropNodeToDos();
    EXPECT_TRUE(Shows("\r\nDrop Which Node Number to DOS, (Enter)=abort? ")) << s.keys;
    EXPECT_EQ(s.own, NodeOnDisk(1).DropToDos) << s.keys;
    EXPECT_EQ(s.two, NodeOnDisk(2).DropToDos) << s.keys;
    EXPECT_EQ(s.pending, Node.DropPending) << s.keys;
    EXPECT_EQ(s.own, Node.NodeBuffer.DropToDos) << s.keys;
    EXPECT_EQ(s.refused, Shows(std::string("\r\n\r\n") + notActive)) << s.keys << AllSent();
    EXPECT_EQ(0, NodeOnDisk(3).DropToDos);
    EXPECT_EQ('d', NodeOnDisk(1).Status);
    EXPECT_EQ("MARY JONES", NodeOnDisk(2).UserName);
  }
}

TEST_F(NodeCommandsTest, ARecordHeldTooLongIsWrittenAllTheSame) {
  // Another node holds node 3's record and never lets go: the request
  // waits its while and is then written rather than lost.
  PutNode(3, 'd', "MARY JONES");
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "NODEINFO.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  // Offset 2 * NODE_RECORD_SIZE is node 3's record, and the locked region is one record long.
  ASSERT_EQ(0, FileLockRegion(&other, 2 * NODE_RECORD_SIZE, NODE_RECORD_SIZE));
  EXPECT_EQ(-1, LockNodeRecord(3));
  EXPECT_EQ(0, LockNodeRecord(2));  // only that record is held
  UnlockNodeRecord(2);
  // Taken after the LockNodeRecord calls above, so that their waiting is not counted as the
  // command's.
  int64_t start = MonotonicMs();
  Type("3\r\r");
  LogOffNode();
  EXPECT_GE(MonotonicMs() - start, NODE_LOCK_WAIT_MS);
  EXPECT_EQ(1, NodeOnDisk(3).RemoteCommand);
  FileClose(&other);
  EXPECT_EQ(0, LockNodeRecord(3));
  UnlockNodeRecord(3);
}

TEST_F(NodeCommandsTest, RequestsNeverPutBackWhatTheTargetWrote) {
  // Node 2 is a real second process doing its routine updates as fast as
  // it can and checking after each that nothing undid it; this node sends
  // it requests meanwhile.
  UseRealClock();
  const int rounds = 3000;
  PutNode(2, 'd', "CALLER");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DosFile own;
    if (FileOpen(&own, "NODEINFO.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) _exit(2);
    // A descriptor inherited through fork shares its open file with the parent, so the child works
    // through a handle it opened itself, as a separate node program would.
    DataFiles.NodeInfo = own;
    int undone = 0;
    for (int i = 0; i < rounds; i++) {
      Node.NodeBuffer.Status = static_cast<uint8_t>(i % 2 ? 'e' : 'd');
      // The round number in the name makes an older record recognisable if it is put back.
      Node.NodeBuffer.UserName = "CALLER " + std::to_string(i);
      // The index counts from 0, so 1 is node 2, which ReadNodeOf below calls by its number.
      WriteNodeRecord(1, false);
      NodeRecord r;
      for (int look = 0; look < 3; look++)
        if (ReadNodeOf(2, &r) && r.UserName != Node.NodeBuffer.UserName) undone++;
    }
    // _exit skips the test program's own exit work in the child. Code 1 means an update was
    // undone, 2 that the file did not open.
    _exit(undone == 0 ? 0 : 1);
  }
  for (int i = 0; i < rounds; i++) ToggleDropToDos(2);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the target's own update was put back";
  NodeRecord two = NodeOnDisk(2);
  EXPECT_EQ("CALLER " + std::to_string(rounds - 1), two.UserName);
  // After 3000 requests, an even number, a real toggle would be back at 0; for another node the
  // request is only ever set.
  EXPECT_EQ(1, two.DropToDos);
}

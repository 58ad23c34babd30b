// Who is on line: the other-node check of the logon and the who's-on-line
// list with its line layout and chat colours.
#include "multinode/nodelist.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "../session/callfixture.h"
#include "call/state.h"
#include "multinode/nodecall.h"
#include "multinode/noderecord.h"
#include "records/config.h"

namespace {

class NodeListTest : public CallTest {};

NodeRecord Record(uint8_t status, const std::string &name, const std::string &door = "") {
  NodeRecord r;
  r.Status = status;
  r.UserName = name;
  r.DoorName = door;
  return r;
}

/* 60 columns: the number at 0, the status at 3, the name at 34. */
std::string Columns(int n, const std::string &status, const std::string &user) {
  std::string line = std::to_string(n);
  line.resize(3, ' ');
  line += status;
  line.resize(34, ' ');
  line += user;
  line.resize(60, ' ');
  return line;
}

}  // namespace

TEST_F(NodeListTest, ANameIsOnAnotherNodeOnlyWhileThatNodeRuns) {
  PutNode(2, 'd', "JOHN SMITH");
  PutNode(3, 0, "MARY JONES");  // a stale name on a node that is not running
  EXPECT_TRUE(IsUserOnAnotherNode("JOHN SMITH"));
  EXPECT_FALSE(IsUserOnAnotherNode("MARY JONES"));
  EXPECT_FALSE(IsUserOnAnotherNode("john smith"));  // byte for byte
  PutNode(2, 'm', "JOHN SMITH");                    // any status but 0 counts
  EXPECT_TRUE(IsUserOnAnotherNode("JOHN SMITH"));

  // The own node never counts, and the buffer keeps the own record.
  Node.NodeBuffer.UserName = "OWN NAME";
  Node.NodeBuffer.Status = 'o';
  WriteNodeRecord(OwnNodeIndex(), false);
  Node.NodeBuffer.UserName = "OWN NAME";
  EXPECT_FALSE(IsUserOnAnotherNode("OWN NAME"));
  EXPECT_EQ("OWN NAME", Node.NodeBuffer.UserName);
  EXPECT_EQ('o', Node.NodeBuffer.Status);
}

TEST_F(NodeListTest, NodesPastTheEndOfTheFileAreNotOnLine) {
  // A node information file cut short: nodes 2 and 3 have no record, and
  // the own record read before them must not be taken for theirs.
  Node.NodeBuffer.UserName = "JOHN SMITH";
  Node.NodeBuffer.Status = 'o';
  WriteNodeRecord(OwnNodeIndex(), true);
  PutNode(2, 'o', "MARY JONES");
  ASSERT_EQ(0, FileSetLength(&DataFiles.NodeInfo, 2 * NODE_RECORD_SIZE));
  EXPECT_TRUE(IsUserOnAnotherNode("MARY JONES"));  // node 2's record is whole
  ASSERT_EQ(0, FileSetLength(&DataFiles.NodeInfo, NODE_RECORD_SIZE));
  EXPECT_FALSE(IsUserOnAnotherNode("MARY JONES"));
  EXPECT_FALSE(IsUserOnAnotherNode("JOHN SMITH"));
}

// Node 2's program (a child process opening the file as node 2 does)
// has a caller on line, then is killed with SIGKILL: its record still names
// him, but nobody holds node 2's running lock any more.
TEST_F(NodeListTest, AKilledNodesCallerIsGone) {
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SystemConfig.NodeNumber = 2;
    OpenNodeInformationFile();
    Node.NodeBuffer.Status = 'd';
    Node.NodeBuffer.UserName = "MARY JONES";
    WriteNodeRecord(OwnNodeIndex(), true);
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  EXPECT_TRUE(NodeIsRunning(2));
  EXPECT_TRUE(IsUserOnAnotherNode("MARY JONES"));
  ShowNodeList(false);
  EXPECT_NE(std::string::npos, Sent().find("MARY JONES"));

  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ("MARY JONES", NodeOnDisk(2).UserName);  // left as it was
  EXPECT_FALSE(NodeIsRunning(2));
  EXPECT_FALSE(IsUserOnAnotherNode("MARY JONES"));
  ShowNodeList(false);
  EXPECT_EQ(std::string::npos, Sent().find("MARY JONES"));
  EXPECT_TRUE(ClaimUserNameOnNode("MARY JONES"));
  EXPECT_EQ("MARY JONES", NodeOnDisk(1).UserName);
}

// Eight nodes (child processes) whose callers all gave MARY JONES's
// password at the same moment: exactly one of them gets the name, round
// after round.
TEST_F(NodeListTest, NodesClaimingOneNameAtOnceResolveToOne) {
  const int kNodes = 8, kRounds = 20;
  SystemConfig.NodeCount = kNodes + 1;
  for (int round = 0; round < kRounds; round++) {
    int gate[2], results[2], done[2];
    ASSERT_EQ(0, pipe(gate));
    ASSERT_EQ(0, pipe(results));
    ASSERT_EQ(0, pipe(done));
    std::vector<pid_t> children;
    for (int node = 2; node <= kNodes + 1; node++) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (int fd : {gate[1], results[0], done[1]}) close(fd);
        SystemConfig.NodeNumber = node;
        OpenNodeInformationFile();
        Node.NodeBuffer.Status = 'o';  // at the password prompt: no name yet
        Node.NodeBuffer.UserName.clear();
        WriteNodeRecord(OwnNodeIndex(), true);
        char go;
        if (read(gate[0], &go, 1) != 1) _exit(2);
        char claimed = ClaimUserNameOnNode("MARY JONES") ? 'y' : 'n';
        (void)!write(results[1], &claimed, 1);
        /* Still running while the others look. */
        if (read(done[0], &go, 1) < 0) _exit(2);
        _exit(0);
      }
      children.push_back(child);
    }
    close(gate[0]);
    std::string go(kNodes, 'g');
    ASSERT_EQ(kNodes, write(gate[1], go.data(), go.size()));
    std::string answers;
    while (answers.size() < static_cast<size_t>(kNodes)) {
      char buf[16];
      ssize_t n = read(results[0], buf, sizeof buf);
      ASSERT_GT(n, 0);
      answers.append(buf, static_cast<size_t>(n));
    }
    close(done[1]);
    for (pid_t child : children) waitpid(child, nullptr, 0);
    for (int fd : {gate[1], results[0], results[1], done[0]}) close(fd);
    EXPECT_EQ(1, std::count(answers.begin(), answers.end(), 'y')) << "round " << round << ": " << answers;
  }
}

TEST_F(NodeListTest, LineLayout) {
  struct Case {
    int node;
    NodeRecord record;
    std::string line;
  } cases[] = {
      {1, Record('d', "JOHN SMITH"), Columns(1, "Available for Chat", "JOHN SMITH")},
      {2, Record('e', "MARY JONES"), Columns(2, "Unavailable for Chat", "MARY JONES")},
      {3, Record('f', "A B"), Columns(3, "Entering a Message", "A B")},
      {4, Record('g', "A B", "TRADEWARS"), Columns(4, "In TRADEWARS Door", "A B")},
      {5, Record('g', "A B", "ABCDEFGHIJKLMNOPQRST"), Columns(5, "In ABCDEFGHIJKLMNOPQRST Door", "A B")},
      {6, Record('h', "A B"), Columns(6, "In Remote DOS", "A B")},
      {7, Record('i', "A B"), Columns(7, "Transferring a File", "A B")},
      {8, Record('l', "A B"), Columns(8, "Node Chat - Main Channel", "A B")},
      {9, Record('m', "STALE NAME"), Columns(9, "Waiting for Calls", "")},
      {10, Record('n', "A B"), Columns(10, "Chatting with SysOp", "A B")},
      {11, Record('o', "A B"), Columns(11, "Logging Onto BBS", "A B")},
      {12, Record(7, "A B"), Columns(12, "Node Chat - Channel # 7", "A B")},
      {13, Record('j', "A B"), Columns(13, "Node Chat - Channel # 106", "A B")},
      {14, Record('d', "ABCDEFGHIJKLMNOPQRSTUVWXY"), Columns(14, "Available for Chat", "ABCDEFGHIJKLMNOPQRSTUVWXY")},
  };
  for (const Case &c : cases) {
    std::string line = NodeListLine(c.node, c.record);
    EXPECT_EQ(NODE_LINE_WIDTH, line.size()) << c.line;
    EXPECT_EQ(c.line, line);
  }
  EXPECT_EQ(28u, NodeStatusText(Record('g', "", "ABCDEFGHIJKLMNOPQRST")).size());
}

TEST_F(NodeListTest, TheListWithoutColours) {
  Node.NodeBuffer.UserName = "OWN CALLER";
  Node.NodeBuffer.Status = 'd';  // not written yet: the list writes it
  PutNode(2, 0, "GONE CALLER");
  PutNode(3, 'g', "DOOR CALLER", "CHESS");
  ShowNodeList(false);
  EXPECT_EQ(
      "#  Status                         User                      Via\r\n"
      "-- ------------------------------ ------------------------- ------\r\n"
      "1  Available for Chat             OWN CALLER\r\n"
      "3  In CHESS Door                  DOOR CALLER\r\n",
      Sent());
  EXPECT_EQ("OWN CALLER", NodeOnDisk(1).UserName);
}

/* How node n's call came, as its program wrote it at the call's start. */
void PutNodeCall(int n, const std::string &via, const std::string &address) {
  int own = SystemConfig.NodeNumber;
  SystemConfig.NodeNumber = n;
  Connection.CallerVia = via;
  Connection.CallerAddress = address;
  WriteOwnNodeCall();
  SystemConfig.NodeNumber = own;
}

// Every caller sees how each call came; only a caller at the sysop's level
// sees from where.  A node waiting for calls, a stale record and a node
// whose call record was blanked at the call's end show no way.
TEST_F(NodeListTest, TheWhoListShowsHowEachCallCameAndTheSysopFromWhere) {
  SystemConfig.NodeCount = 6;
  Node.NodeBuffer.UserName = "OWN CALLER";
  Node.NodeBuffer.Status = 'd';
  PutNodeCall(1, "telnet", "198.51.100.7:4100");
  PutNode(2, 'e', "SSH CALLER");
  PutNodeCall(2, "ssh", "[2001:db8::2]:50022");
  PutNode(3, 'f', "WEB CALLER");
  PutNodeCall(3, "web", "203.0.113.9:443");
  PutNode(4, 'm', "");
  PutNodeCall(4, "telnet", "192.0.2.4:23");  // left from a call that ended badly
  PutNode(5, 'd', "LOCAL CALLER");
  PutNodeCall(5, "", "");
  PutNode(6, 0, "GONE CALLER");
  PutNodeCall(6, "web", "192.0.2.6:80");
  const std::string lines = Columns(1, "Available for Chat", "OWN CALLER") + "telnet\r\n" +
                            Columns(2, "Unavailable for Chat", "SSH CALLER") + "ssh\r\n" +
                            Columns(3, "Entering a Message", "WEB CALLER") + "web\r\n" +
                            "4  Waiting for Calls\r\n"
                            "5  Available for Chat             LOCAL CALLER\r\n";
  struct Case {
    int level;
    std::string shown;
  } cases[] = {
      {20, lines},
      {SystemConfig.SysopMenuLevel,
       Columns(1, "Available for Chat", "OWN CALLER") + "telnet\r\n" + "   From: 198.51.100.7:4100\r\n" +
           Columns(2, "Unavailable for Chat", "SSH CALLER") + "ssh\r\n" + "   From: [2001:db8::2]:50022\r\n" +
           Columns(3, "Entering a Message", "WEB CALLER") + "web\r\n" +
           "   From: 203.0.113.9:443\r\n"
           "4  Waiting for Calls\r\n"
           "5  Available for Chat             LOCAL CALLER\r\n"},
  };
  for (const Case &c : cases) {
    Caller.User.SecurityLevel = static_cast<int16_t>(c.level);
    ShowNodeList(false);
    EXPECT_EQ(
        "#  Status                         User                      Via\r\n"
        "-- ------------------------------ ------------------------- ------\r\n" +
            c.shown,
        Sent())
        << "level " << c.level;
  }

  // The own call's end blanks its record; the list with chat colours
  // never shows the way.
  ClearOwnNodeCall();
  NodeCallRecord own;
  ASSERT_TRUE(ReadNodeCallOf(1, &own));
  EXPECT_EQ("", own.Via);
  EXPECT_EQ("", own.Address);
  ShowNodeList(true);
  EXPECT_EQ(std::string::npos, Sent().find("ssh"));
}

TEST_F(NodeListTest, TheListWithChatColours) {
  SystemConfig.NodeCount = 12;
  Caller.TerminalType = TerminalKind::AnsiColour;
  Node.NodeBuffer.Status = 'm';
  for (int n : {6, 7, 12}) PutNode(n, 'l', "CHATTER " + std::to_string(n));
  ShowNodeList(true);
  std::string shown = Sent();
  EXPECT_NE(std::string::npos,
            shown.find("#  Status                         User                      Chat Color\r\n"));
  EXPECT_NE(std::string::npos, shown.find("------------------------- ----------\r\n"));
  auto colourLine = [](int n, const char *seq, const char *name) {
    std::string line = std::to_string(n) + (n < 10 ? "  " : " ") + "Node Chat - Main Channel";
    line.resize(NODE_LINE_USER_COLUMN, ' ');
    line += "CHATTER " + std::to_string(n);
    line.resize(NODE_LINE_WIDTH, ' ');
    return line + seq + name + "\r\n";
  };
  EXPECT_NE(std::string::npos, shown.find(colourLine(6, "\x1b[34;1m", "Blue")));
  EXPECT_NE(std::string::npos, shown.find(colourLine(7, "\x1b[33;1m", "Yellow")));
  EXPECT_NE(std::string::npos, shown.find(colourLine(12, "\x1b[34;1m", "Blue")));
  EXPECT_STREQ("Green", NodeChatColorName(2));
  EXPECT_STREQ("Red", NodeChatColorName(5));
}

TEST_F(NodeListTest, ANameIsShownAsItIsNotAsAMacro) {
  PutNode(2, 'd', "$CLS$ $USERNAME$");
  ShowNodeList(false);
  EXPECT_NE(std::string::npos, Sent().find("2  Available for Chat             $CLS$ $USERNAME$\r\n"));
}

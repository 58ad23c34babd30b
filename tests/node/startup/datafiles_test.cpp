// The files opened at start-up, the node record prepared, the caller log.
#include "call/datafiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "call/callerlog.h"
#include "call/exit.h"
#include "call/state.h"
#include "multinode/noderecord.h"
#include "nodefixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "records/config.h"
#include "startup/datafiles.h"

using DataFiles_ = NodeTest;

TEST_F(DataFiles_, FreshDirectoryGetsEmptyFilesAndNodeFile) {
  SystemConfig.NodeNumber = 2;
  OpenDataFiles();
  for (const char *f : {"CALLER1", "USERS.DAT", "NODECHAT.DAT", "FILES.DAT"}) EXPECT_EQ(0, dir->Size(f)) << f;
  EXPECT_EQ(7227, dir->Size("NODEINFO.DAT"));
  EXPECT_EQ('m', Node.NodeBuffer.Status);
  WriteNodeRecord(OwnNodeIndex(), true);
  std::string file = dir->Read("NODEINFO.DAT");
  EXPECT_EQ('m', file[73]);  // node 2's record
  EXPECT_EQ(0, file[0]);     // node 1 untouched
  EXPECT_EQ(1, file[2]);     // PageBell of a blank record
  EXPECT_EQ("00/00/00", std::string(&file[4]));
  EXPECT_EQ("00:00", std::string(&file[13]));
}

TEST_F(DataFiles_, OwnRecordRequestsClearedAndSettingsTaken) {
  NodeRecord r = BlankNodeRecord();
  r.Status = 'd';
  r.PageBell = 0;
  r.BeepsOn = 1;
  r.ChatPaged = 1;
  r.RemoteCommand = 2;
  r.DropToDos = 1;
  r.SysopPaged = 1;
  r.UserName = "OLD CALLER";
  uint8_t buf[NODE_RECORD_SIZE];
  EncodeNodeRecord(r, buf);
  std::string file(7227, '\0');
  for (int i = 0; i < 99; i++) file.replace(static_cast<size_t>(i) * 73, 73, reinterpret_cast<char *>(buf), 73);
  dir->Write("NODEINFO.DAT", file);
  OpenDataFiles();
  const NodeRecord &own = Node.NodeBuffer;
  EXPECT_EQ('m', own.Status);
  EXPECT_EQ(0, own.ChatPaged);
  EXPECT_EQ(0, own.RemoteCommand);
  EXPECT_EQ(0, own.DropToDos);
  EXPECT_EQ(0, own.SysopPaged);
  EXPECT_EQ("OLD CALLER", own.UserName);  // cleared by the start-up write, not here
  EXPECT_EQ(0, Node.PageBell);
  EXPECT_EQ(1, Node.BeepsOn);
}

TEST_F(DataFiles_, PartialWriteKeepsOtherNodesRequests) {
  OpenDataFiles();
  WriteNodeRecord(0, true);
  // Another node pages this one and asks it to drop to DOS.
  std::string file = dir->Read("NODEINFO.DAT");
  file[1] = 1;
  file[45] = 1;
  file[67] = 1;
  dir->Write("NODEINFO.DAT", file);
  Node.NodeBuffer.Status = 'd';
  Node.NodeBuffer.UserName = "JOHN SMITH";
  WriteNodeRecord(0, false);
  file = dir->Read("NODEINFO.DAT");
  EXPECT_EQ('d', file[0]);
  EXPECT_EQ(1, file[1]);
  EXPECT_EQ(1, file[45]);
  EXPECT_EQ(1, file[67]);
  EXPECT_EQ("JOHN SMITH", std::string(&file[19]));
}

TEST_F(DataFiles_, SecondNodeOnSameCallerLogIsRefused) {
  OpenDataFiles();
  DosFile other;
  EXPECT_EQ(-1, FileOpen(&other, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
}

// Two programs running as one node would write one record: the second is
// refused while the first holds the node's running lock, and starts once
// the first has ended.
TEST_F(DataFiles_, ASecondProgramAsTheSameNodeIsRefused) {
  DosFile first;
  ASSERT_EQ(0, FileOpen(&first, "NODEINFO.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileLockRegion(&first, NodeRunningLockOffset(1), 1));
  UseFakeClock(0);  // the wait for the lock passes in fake time
  try {
    OpenNodeInformationFile();
    FAIL() << "a second program as node 1 must stop";
  } catch (const NodeExit &e) {
    EXPECT_EQ(EXIT_FATAL, e.code);
  }
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("): Node 1 is Already Running\n"));
  FileClose(&first);
  OpenNodeInformationFile();
  EXPECT_TRUE(NodeIsRunning(1));
  EXPECT_EQ('m', Node.NodeBuffer.Status);
}

// Node 2's program leaves for a door in exit mode (a child process that
// opens the file as node 2 and ends as the door's exit does): its caller
// is still on line, so the running lock stays held until node 2's next run
// takes it over.
TEST_F(DataFiles_, ANodeAwayInADoorStillRunsUntilItsNextRun) {
  UseRealClock();  // the keeper lets go in real time
  OpenNodeInformationFile();
  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    SystemConfig.NodeNumber = 2;
    OpenNodeInformationFile();
    KeepRunningLockWhileAway();
    _exit(0);
  }
  ASSERT_EQ(program, waitpid(program, nullptr, 0));
  EXPECT_TRUE(NodeIsRunning(2));

  DosFile nextRun;  // node 2 started again by its batch procedure
  ASSERT_EQ(0, FileOpen(&nextRun, "NODEINFO.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  ASSERT_EQ(0, FileLockRegion(&nextRun, NodeLockHandoverOffset(2), 1));
  EXPECT_EQ(0, FileLockRegionWaiting(&nextRun, NodeRunningLockOffset(2), 1, 3000));
  FileClose(&nextRun);
  EXPECT_FALSE(NodeIsRunning(2));  // the keeper has gone
}

TEST_F(DataFiles_, ExitResetsOwnRecordUnlessLeavingForADoor) {
  OpenDataFiles();
  Node.NodeBuffer.Status = 'g';
  Node.NodeBuffer.UserName = "JOHN SMITH";
  Node.NodeBuffer.DoorName = "TRADEWARS";
  Connection.LocalLogon = 1;
  WriteNodeRecord(0, true);
  Node.LeavingForDoor = 1;
  EXPECT_THROW(ExitNode(2), NodeExit);
  EXPECT_EQ('g', dir->Read("NODEINFO.DAT")[0]);
  OpenDataFiles();
  Node.LeavingForDoor = 0;
  try {
    ExitNode(0);
  } catch (const NodeExit &e) {
    EXPECT_EQ(0, e.code);
  }
  std::string file = dir->Read("NODEINFO.DAT");
  EXPECT_EQ(0, file[0]);
  EXPECT_EQ(0, file[19]);
  EXPECT_EQ(0, file[46]);
}

TEST(CallerLogEntry, MainAndDetailLines) {
  struct Case {
    int main;
    std::string text;
    std::string expect;
  } cases[] = {
      {1, "12/20/91 JOHN SMITH Logged Off", "10:42 12/20/91 JOHN SMITH Logged Off"},
      {0, "Wrong Password!", "10:42    Wrong Password!"},
      {1, std::string(100, 'a'), "10:42 " + std::string(71, 'a')},
      {0, std::string(100, 'b'), "10:42    " + std::string(68, 'b')},
  };
  for (const Case &c : cases) {
    std::string e = BuildCallerLogEntry("10:42:07", c.main, c.text);
    ASSERT_EQ(79u, e.size());
    EXPECT_EQ(c.expect + std::string(77 - c.expect.size(), ' ') + "\r\n", e);
  }
}

TEST_F(DataFiles_, LogEntriesFollowWholeEntriesAndBriefFilter) {
  for (long length : {790L, 800L}) {
    CloseDataFiles();
    dir->Write("CALLER1", std::string(static_cast<size_t>(length), 'x'));
    OpenDataFiles();
    EXPECT_EQ(10, LogEntryCount);
    LogCaller(1, "MAIN");
    std::string log = dir->Read("CALLER1");
    EXPECT_EQ("10:42 MAIN", log.substr(790, 10)) << length;
  }
  SystemConfig.BriefCallerLog = 1;
  LogCaller(0, "Birthday File Displayed");
  LogCaller(0, "Event # 1 Running");
  LogCaller(1, "12/20/91 JOHN SMITH Logged Off");
  EXPECT_EQ(13, LogEntryCount);
  std::string log = dir->Read("CALLER1");
  EXPECT_EQ("10:42    Event # 1 Running", log.substr(869, 26));
}

// TARN.SYS: written for a call at its offsets, read back by the restarted
// node with what an external program changed meanwhile, and refused when
// it cannot be trusted.
#include "doors/doorfile.h"

#include <gtest/gtest.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "doorfixture.h"
#include "lifecycle/timelimits.h"
#include "platform/clock.h"
#include "startup/datafiles.h"
#include "startup/startup.h"

class DoorFile : public DoorTest {
 protected:
  // The call as a door finds it: ten minutes in, twenty minutes used
  // earlier today, colour ANSI at 2400 on a port locked at 19200.
  void SetUp() override {
    DoorTest::SetUp();
    Connection.PortBps = 19200;
    Connection.ConnectBps = 2400;
    CallTime.LogonTimeText = "10:32";
    CallTime.Today = "12/20/91";
    Caller.DownloadKRatio = 5;
    Caller.DownloadFileRatio = 3;
    Caller.DailyDownloadK = 1024;
    Caller.TerminalType = TerminalKind::AnsiColour;
    Connection.RemoteKeyboardOff = 1;
    Node.ChatAvailable = 1;
    CallTime.LogonTime = ClockSeconds() - 600;
    CallTime.CarriedSeconds = 1200;
    Node.PageBell = 1;
    Node.BeepsOn = 0;
    CallTime.NextEventTime = "04:00";
    CallTime.EventsEnabled = 1;
  }

  // The run ends and the next one starts in the same directory, with only
  // the files carried over, as after exit code 2.
  void NextRun() {
    CloseConference();
    CloseDataFiles();
    ClearSessionState();
    LogEntryCount = 0;
    FakeSerialReset();
    OpenDataFiles();
  }

  // Change bytes of TARN.SYS in place, as a door's utility does.
  void Patch(size_t at, const std::string &bytes) {
    std::string f = DoorFileBytes();
    ASSERT_GE(f.size(), at + bytes.size());
    f.replace(at, bytes.size(), bytes);
    dir->Write("TARN.SYS", f);
  }
  static std::string LongBytes(int32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; i++)
      b[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
  }
};

TEST_F(DoorFile, WrittenFieldByFieldAtItsOffsets) {
  Caller.RecordNumber = 41;
  dir->Write("TARN.SYS", std::string(3000, 'x'));  // left by a crash: cut to size
  ASSERT_EQ(0, WriteDoorInfoFile());
  std::string f = DoorFileBytes();
  ASSERT_EQ(2855u, f.size());
  EXPECT_EQ(std::string("\x29\0\0\0", 4), f.substr(35, 4));  // record 41

  struct Long {
    size_t at;
    int32_t value;
  } longs[] = {{0, 19200},  {4, 2400},   {29, 1024}, {262, static_cast<int32_t>(CallTime.LogonTime)},
               {266, 3600}, {270, 1200}, {274, 0},   {1642, 30}};
  for (const Long &l : longs) EXPECT_EQ(l.value, DoorTest::Long(f, l.at)) << "offset " << l.at;
  struct Word {
    size_t at;
    int value;
  } words[] = {{8, 1},   {25, 5},   {27, 3},   {33, 2},   {39, 0},    {41, 0},        {258, 1},
               {260, 1}, {1640, 1}, {1652, 1}, {1654, 1}, {1682, 30}, {1685 + 47, 20}};
  for (const Word &w : words) EXPECT_EQ(w.value, DoorTest::Word(f, w.at)) << "offset " << w.at;
  struct Text {
    size_t at, width;
    const char *value;
  } texts[] = {{10, 6, "10:32"},         {16, 9, "12/20/91"},     {243, 9, "12/13/91"},
               {252, 6, "20:15"},        {1566, 9, "12/01/91"},   {1575, 31, "Tarnwick Test BBS"},
               {1606, 26, "THE SYSOP"},  {1632, 6, "10:42"},      {1646, 6, "04:00"},
               {1656, 26, "John Smith"}, {1685, 26, "JOHN SMITH"}};
  for (const Text &t : texts) EXPECT_EQ(t.value, DoorTest::Text(f, t.at, t.width)) << "offset " << t.at;
  EXPECT_EQ(1, f[1638]);  // page bell
  EXPECT_EQ(0, f[1639]);  // beeps
  EXPECT_EQ(1, f[1684]);  // node number
  EXPECT_EQ(std::string(200, ' '), f.substr(43, 200));
  EXPECT_EQ(std::string(1288, '\0'), f.substr(278, 1288));  // session block and byte
  // The caller's record rides along, but not his password.
  EXPECT_EQ(std::string(21, '\0'), f.substr(1685 + 26, 21));
}

TEST_F(DoorFile, TheRestartedNodeResumesTheCallWithTheDoorsChanges) {
  CallTime.LogonTime = ClockSeconds();
  CallTime.CarriedSeconds = 3000;  // ten minutes left today
  ASSERT_EQ(0, WriteDoorInfoFile());
  // What USRPATCH does while the caller is in the door: new ratios and
  // daily allowance, no minutes used before this call, level 50.
  Patch(25, std::string("\x07\x00\x08\x00", 4) + LongBytes(4096));
  Patch(270, LongBytes(0));
  std::string users = dir->Read("USERS.DAT");
  users[47] = 50;
  dir->Write("USERS.DAT", users);
  // Bytes no feature uses come back as they were.
  Patch(43 + 5, "X");
  Patch(278 + 17, "\x5a");
  int64_t logonTime = CallTime.LogonTime;

  NextRun();
  ASSERT_EQ(0, RestoreFromDoorInfoFile());
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  EXPECT_EQ(0, Caller.RecordNumber);
  EXPECT_EQ(50, Caller.User.SecurityLevel);
  EXPECT_EQ(7, Caller.DownloadKRatio);
  EXPECT_EQ(8, Caller.DownloadFileRatio);
  EXPECT_EQ(4096, Caller.DailyDownloadK);
  EXPECT_EQ(0, CallTime.CarriedSeconds);
  EXPECT_EQ(logonTime, CallTime.LogonTime);
  EXPECT_EQ(60, CheckTimeLeft());  // the whole hour again
  EXPECT_EQ(19200, Connection.PortBps);
  EXPECT_EQ("2400", Connection.ConnectText);
  EXPECT_EQ(TerminalKind::AnsiColour, Caller.TerminalType);
  EXPECT_EQ(1, Connection.RemoteKeyboardOff);
  EXPECT_EQ("JOHN SMITH", Caller.UserName);
  EXPECT_EQ("John Smith", Caller.UserNameMixed);
  EXPECT_EQ("John", Caller.FirstNameMixed);
  EXPECT_EQ("12/13/91", Caller.PreviousDateOn);
  EXPECT_EQ("20:15", Caller.PreviousTimeOn);
  EXPECT_EQ("12/01/91", Caller.LogonLastFileScan);
  EXPECT_EQ("10:32", CallTime.LogonTimeText);
  EXPECT_EQ("Main Board", Conference.CurrentConferenceRecord.Name);
  EXPECT_EQ(1, Caller.LoggedOn);          // the end of the call is logged
  EXPECT_EQ(0x03, FakeSerialLineByte());  // the port back at 19200, 8N1
  NodeRecord own = NodeOnDisk(1);
  EXPECT_EQ("JOHN SMITH", own.UserName);
  EXPECT_TRUE(own.Status == 'd' || own.Status == 'e') << own.Status;
  EXPECT_NE(std::string::npos, Log().find("Returned from Door"));

  ASSERT_EQ(0, WriteDoorInfoFile());
  std::string f = DoorFileBytes();
  EXPECT_EQ('X', f[43 + 5]);
  EXPECT_EQ('\x5a', f[278 + 17]);
}

TEST_F(DoorFile, ALocalLogonResumesLocalWithTheModemLeftAlone) {
  Connection.LocalLogon = 1;
  ASSERT_EQ(0, WriteDoorInfoFile());
  NextRun();
  ASSERT_EQ(0, RestoreFromDoorInfoFile());
  EXPECT_EQ(1, Connection.LocalLogon);
  EXPECT_EQ("Local", Connection.ConnectText);
  EXPECT_EQ(0, FakeSerialLineByte());  // the line was never programmed
}

TEST_F(DoorFile, AFileThatCannotBeTrustedResumesNothing) {
  // Too short to hold the restore part: the node starts afresh.
  dir->Write("TARN.SYS", std::string(100, '\0'));
  Node.NodeBuffer.UserName = "JOHN SMITH";
  EXPECT_EQ(-1, RestoreFromDoorInfoFile());
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  EXPECT_NE(std::string::npos, Log().find("TARN.SYS Damaged, Call not Resumed"));
  EXPECT_EQ("", NodeOnDisk(1).UserName);

  // A record the user file does not hold, or holds for someone else: the
  // caller is told and the call ends.
  struct Case {
    int32_t record;
    const char *nameInFile;
  } cases[] = {{7, "JOHN SMITH"}, {-1, "JOHN SMITH"}, {0, "MARY JONES"}};
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    Caller.RecordNumber = c.record;
    Caller.UserName = c.nameInFile;  // the copy of the record in the file
    ASSERT_EQ(0, WriteDoorInfoFile());
    NextRun();
    Sent();
    EXPECT_EQ(0, ExitCodeOf([] { RestoreFromDoorInfoFile(); })) << c.record;
    EXPECT_NE(std::string::npos, AllSent().find("Sorry, your User Record cannot be Read!")) << c.record;
    EXPECT_NE(std::string::npos, Log().find("User Record " + std::to_string(c.record) + " cannot be Read!"));
    EXPECT_FALSE(dir->Exists("TARN.SYS"));
  }
}

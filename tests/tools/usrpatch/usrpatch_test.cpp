// usrpatch run as a door's batch file runs it: in the node's directory,
// with six arguments, against TARN.SYS and the user file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "records/bytes.h"
#include "records/door_info.h"
#include "records/user_record.h"
#include "tempdir.h"

namespace {

// Exit status and combined output of one usrpatch run. The code stays -1 when the pipe cannot be
// made or the child ends without a normal exit, so it matches neither 0 nor the failure codes 1
// and 2 the tests expect.
struct Result {
  int code = -1;
  std::string out;
};

// Run usrpatch in the current directory with the given arguments.
Result RunUsrpatch(const std::vector<std::string> &args) {
  int out[2];
  Result r;
  // Nothing has been started yet, so the default code of -1 goes back with empty output.
  if (pipe(out) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    // Both output streams go into the one pipe, so the tests compare the exact text but do not pin
    // which stream carried it.
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(USRPATCH_PATH));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(USRPATCH_PATH, argv.data());
    // Reached only if execv fails. _exit ends the child without running the exit handlers and
    // stdio buffers copied from the test process, and 127 differs from every code the tests
    // expect.
    _exit(127);
  }
  // The parent has to drop its own write end, or read would never see end of file and the loop
  // below would hang.
  close(out[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child blocked on a full pipe could never exit.
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// These messages are compared whole, including the double spaces and the final newline.
const char *const kNoDoorFile = "TARN.SYS does not exist!  USRPATCH must be run from the Tarnwick directory.\n";
const char *const kManual = "Read the Tarnwick manual for instructions on use of USRPATCH!\n";
const char *const kNoUserFile = "User File cannot be opened!  Check command line parameters.\n";

// Prepare writes both files and keeps snapshots of them. A test then runs usrpatch and either
// reads single fields back through Sys and LevelOf or calls ExpectUnchanged to compare whole files
// with the snapshots. A test that rewrites a file after Prepare must refresh its snapshot too.
class UsrpatchTest : public ::testing::Test {
 protected:
  // A node directory: TARN.SYS for the caller of record `record`, and a
  // user file of `count` records, each with its own name and level 10.
  void Prepare(int32_t record, int32_t secondsUsed, int count = 3) {
    DoorInfo d;
    d.UserRecordNumber = record;
    d.SecondsUsedBefore = secondsUsed;
    // The ratios and the daily limit start at values that differ from those in the main patch
    // test, so a field left unwritten shows up there.
    d.DlKbRatio = 4;
    d.DlFileRatio = 2;
    d.DailyDownloadK = 1000;
    d.AllowedSeconds = 3600;
    d.EventCut = 77;
    d.BbsName = "TARNWICK";
    std::vector<uint8_t> sys(DOOR_INFO_SIZE);
    EncodeDoorInfo(d, sys.data());
    dir.Write("TARN.SYS", std::string(sys.begin(), sys.end()));
    std::string users;
    for (int i = 0; i < count; i++) {
      UserRecord u;
      u.FullName = "USER " + std::to_string(i);
      // The password and the spare tail are filled with non-zero bytes, so a stray write of zeros
      // over them would show in a byte comparison.
      u.UserPassword = std::string(21, '\x5A');
      u.SecurityLevel = 10;
      u.SpareTail = {9, 8, 7, 6, 5, 4};
      uint8_t b[USER_RECORD_SIZE];
      EncodeUserRecord(u, b);
      users.append(reinterpret_cast<char *>(b), sizeof b);
    }
    dir.Write("USERS.DAT", users);
    sysBefore = dir.Read("TARN.SYS");
    usersBefore = dir.Read("USERS.DAT");
  }
  // The pointer looks into sysNow and holds only until the next call of Sys, which replaces that
  // string. LevelOf refills usersNow instead, so it can be called while the pointer is in use.
  const uint8_t *Sys() {
    sysNow = dir.Read("TARN.SYS");
    return reinterpret_cast<const uint8_t *>(sysNow.data());
  }
  // There is no bounds check: the record must lie wholly inside the user file.
  int16_t LevelOf(int record) {
    usersNow = dir.Read("USERS.DAT");
    return GetInt16(reinterpret_cast<const uint8_t *>(usersNow.data()),
                    static_cast<size_t>(record) * USER_RECORD_SIZE + UserOffset::SecurityLevel);
  }
  void ExpectUnchanged() {
    EXPECT_EQ(sysBefore, dir.Read("TARN.SYS"));
    EXPECT_EQ(usersBefore, dir.Read("USERS.DAT"));
  }
  TempDir dir;
  std::string sysBefore, usersBefore, sysNow, usersNow;
};

}  // namespace

TEST_F(UsrpatchTest, GrantsMinutesSetsRatiosAndLevel) {
  Prepare(1, 3600);
  // The order is level, user file name without .DAT, kilobyte ratio, file ratio, minutes, daily
  // kilobytes. Granting 10 minutes lowers the seconds used: 3600 - 10 * 60 = 3000.
  Result r = RunUsrpatch({"30", "USERS", "5", "6", "10", "5000"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("", r.out);
  const uint8_t *s = Sys();
  EXPECT_EQ(3000, GetInt32(s, DoorOffset::SecondsUsedBefore));
  EXPECT_EQ(5, GetInt16(s, DoorOffset::DlKbRatio));
  EXPECT_EQ(6, GetInt16(s, DoorOffset::DlFileRatio));
  EXPECT_EQ(5000, GetInt32(s, DoorOffset::DailyDownloadK));
  EXPECT_EQ(30, LevelOf(1));
  // Every other byte of both files is as it was.
  std::string sys = dir.Read("TARN.SYS"), users = dir.Read("USERS.DAT");
  // The sizes are asserted first because the loops index the old and new contents together.
  ASSERT_EQ(sysBefore.size(), sys.size());
  ASSERT_EQ(usersBefore.size(), users.size());
  for (size_t i = 0; i < sys.size(); i++) {
    // Bytes 25 to 32 hold the 32-bit seconds and the two 16-bit ratios; bytes 270 to 273 hold the
    // 32-bit daily limit.
    bool patched = (i >= 25 && i < 33) || (i >= 270 && i < 274);
    if (!patched) {
      EXPECT_EQ(sysBefore[i], sys[i]) << "TARN.SYS byte " << i;
    }
  }
  size_t level = 1 * USER_RECORD_SIZE + UserOffset::SecurityLevel;
  // The level is 16 bits wide, so two bytes of record 1 may differ.
  for (size_t i = 0; i < users.size(); i++)
    if (i != level && i != level + 1) {
      EXPECT_EQ(usersBefore[i], users[i]) << "user file byte " << i;
    }
}

TEST_F(UsrpatchTest, MinutesAndNumbersAsTheyAreRead) {
  struct Case {
    const char *minutes, *kRatio, *fileRatio, *dailyK;
    int32_t seconds;
    int16_t k, f;
    int32_t daily;
  } cases[] = {
      {"10", "5", "6", "5000", 3000, 5, 6, 5000},
      {"-5", "0", "0", "0", 3900, 0, 0, 0},  // minutes taken away; ratios of 0
      {"+0", "32767", "+12", "+7", 3600, 32767, 12, 7},
      {"60", "1", "1", "2147483647", 0, 1, 1, 2147483647},
      {"-35791334", "1", "1", "1", 2147483640, 1, 1, 1},  // the most the seconds hold
  };
  for (const Case &c : cases) {
    // Each case starts again from 3600 seconds. For the last one, 3600 + 35791334 * 60 =
    // 2147483640, which is 7 below the 32-bit maximum.
    Prepare(0, 3600);
    Result r = RunUsrpatch({"20", "USERS", c.kRatio, c.fileRatio, c.minutes, c.dailyK});
    EXPECT_EQ(0, r.code) << r.out;
    const uint8_t *s = Sys();
    EXPECT_EQ(c.seconds, GetInt32(s, DoorOffset::SecondsUsedBefore)) << c.minutes;
    EXPECT_EQ(c.k, GetInt16(s, DoorOffset::DlKbRatio)) << c.kRatio;
    EXPECT_EQ(c.f, GetInt16(s, DoorOffset::DlFileRatio)) << c.fileRatio;
    EXPECT_EQ(c.daily, GetInt32(s, DoorOffset::DailyDownloadK)) << c.dailyK;
    EXPECT_EQ(20, LevelOf(0));
  }
}

// A door that passes text or a value its field cannot hold gets the
// manual message, and nothing is changed: no level read as 0 that locks
// the caller out, no value clipped without a word.
TEST_F(UsrpatchTest, NumbersThatAreNotWholeOrInRangeChangeNothing) {
  // Each row has one bad argument among good ones. Minutes may be negative, so -35791335 is
  // refused for its result: 3600 + 2147480100 = 2147483700, past 2147483647.
  const std::vector<std::vector<std::string>> cases = {
      {"-5", "USERS", "1", "1", "1", "1"},     // a negative level
      {"32768", "USERS", "1", "1", "1", "1"},  // past a 16-bit level
      {"x", "USERS", "1", "1", "1", "1"},
      {"30", "USERS", "abc", "1", "1", "1"},
      {"30", "USERS", "1", "12abc", "1", "1"},  // trailing text
      {"30", "USERS", "70000", "1", "1", "1"},
      {"30", "USERS", "1", "-1", "1", "1"},  // a negative ratio
      {"30", "USERS", "1", "1", "", "1"},
      {"30", "USERS", "1", "1", "1.5", "1"},
      {"30", "USERS", "1", "1", " 1", "1"},
      {"30", "USERS", "1", "1", "-", "1"},
      {"30", "USERS", "1", "1", "99999999999", "1"},
      {"30", "USERS", "1", "1", "-35791335", "1"},  // seconds used past 32 bits
      {"30", "USERS", "1", "1", "1", "99999999999"},
      {"30", "USERS", "1", "1", "1", "-1"},
  };
  for (const auto &args : cases) {
    Prepare(0, 3600);
    Result r = RunUsrpatch(args);
    std::string shown;
    for (const std::string &a : args) shown += "[" + a + "]";
    EXPECT_EQ(1, r.code) << shown;
    EXPECT_EQ(kManual, r.out) << shown;
    ExpectUnchanged();
  }
}

TEST_F(UsrpatchTest, Record41IsPatchedAtItsOffset) {
  // With 45 records, number 41 has neighbours on both sides, so a write that lands a record off is
  // caught below.
  Prepare(41, 100, 45);
  // 0x29 is 41: the record number's low byte sits at byte 35 of TARN.SYS.
  ASSERT_EQ(0x29, static_cast<uint8_t>(sysBefore[35]));
  Result r = RunUsrpatch({"55", "USERS", "1", "1", "1", "1"});
  EXPECT_EQ(0, r.code);
  std::string users = dir.Read("USERS.DAT");
  // The record size and level offset are written as plain numbers, giving 41 * 1170 + 47 = 48017,
  // so the test also pins the file layout apart from the shared constants.
  size_t at = 41 * 1170 + 47;
  EXPECT_EQ(55, static_cast<uint8_t>(users[at]));
  EXPECT_EQ(0, static_cast<uint8_t>(users[at + 1]));
  for (int i = 0; i < 45; i++)
    if (i != 41) {
      EXPECT_EQ(10, LevelOf(i)) << "record " << i;
    }
}

TEST_F(UsrpatchTest, WrongArgumentCountChangesNothing) {
  // One Prepare serves all the cases, since each must leave both files untouched.
  Prepare(0, 3600);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"30", "USERS", "5", "6", "10"},
      {"30", "USERS", "5", "6", "10", "5000", "7"},
  };
  for (const auto &args : cases) {
    Result r = RunUsrpatch(args);
    EXPECT_EQ(1, r.code) << args.size() << " arguments";
    EXPECT_EQ(kManual, r.out);
    ExpectUnchanged();
  }
}

TEST_F(UsrpatchTest, MissingUserFileChangesNothing) {
  Prepare(0, 3600);
  Result r = RunUsrpatch({"30", "NOSUCH", "5", "6", "10", "5000"});
  EXPECT_EQ(1, r.code);
  EXPECT_EQ(kNoUserFile, r.out);
  EXPECT_FALSE(dir.Exists("NOSUCH.DAT"));  // never created
  ExpectUnchanged();
}

TEST_F(UsrpatchTest, MissingDoorFileIsReportedFirst) {
  const std::vector<std::vector<std::string>> cases = {
      {"30", "USERS", "5", "6", "10", "5000"},
      {"30", "USERS", "5"},                      // before the argument count
      {"30", "NOSUCH", "5", "6", "10", "5000"},  // before the user file
  };
  // Prepare is not called, so there is no TARN.SYS; the user file is a single blank record. The
  // cases fix the order of checks: door file, then argument count, then user file.
  dir.Write("USERS.DAT", std::string(1170, '\0'));
  for (const auto &args : cases) {
    Result r = RunUsrpatch(args);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(kNoDoorFile, r.out);
    EXPECT_FALSE(dir.Exists("TARN.SYS"));
  }
  EXPECT_EQ(std::string(1170, '\0'), dir.Read("USERS.DAT"));
}

TEST_F(UsrpatchTest, RecordNumberOutsideTheUserFileChangesNothing) {
  struct Case {
    int32_t record;
    const char *message;
  } cases[] = {
      {-1, "TARN.SYS names user record -1, which is not in the User File!  Nothing was changed.\n"},
      {3, "TARN.SYS names user record 3, which is not in the User File!  Nothing was changed.\n"},
      {1000000, "TARN.SYS names user record 1000000, which is not in the User File!  Nothing was changed.\n"},
  };
  for (const Case &c : cases) {
    // Three records make 0 to 2 valid, so 3 is the first number past the end. Exit code 2 marks
    // files whose contents do not fit, where bad arguments and missing files give 1.
    Prepare(c.record, 3600, 3);
    Result r = RunUsrpatch({"30", "USERS", "5", "6", "10", "5000"});
    EXPECT_EQ(2, r.code);
    EXPECT_EQ(c.message, r.out);
    ExpectUnchanged();
  }
}

TEST_F(UsrpatchTest, TornLastRecordIsNotPatched) {
  Prepare(2, 3600, 3);
  // Record 2 starts at byte 2340 and the file now ends at 2940, so its level at 2387 is still
  // present. The run must be refused because the record is incomplete, not because the level is
  // out of reach.
  dir.Write("USERS.DAT", usersBefore.substr(0, 2 * 1170 + 600));
  // The snapshot is taken again so that ExpectUnchanged compares with the cut file.
  usersBefore = dir.Read("USERS.DAT");
  Result r = RunUsrpatch({"30", "USERS", "5", "6", "10", "5000"});
  EXPECT_EQ(2, r.code);
  ExpectUnchanged();
}

TEST_F(UsrpatchTest, ShortDoorFileChangesNothing) {
  Prepare(0, 3600);
  // At 200 bytes the seconds and ratios are still there but the daily limit at 270 is not. The
  // length must be checked before the first write, or the file would be left half patched.
  dir.Write("TARN.SYS", sysBefore.substr(0, 200));
  sysBefore = dir.Read("TARN.SYS");
  Result r = RunUsrpatch({"30", "USERS", "5", "6", "10", "5000"});
  EXPECT_EQ(2, r.code);
  EXPECT_EQ("TARN.SYS is too short!  Nothing was changed.\n", r.out);
  ExpectUnchanged();
}

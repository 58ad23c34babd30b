// LookupLimits over the limits file and IsAliasName over the aliases file.
#include "users/limits.h"

#include <gtest/gtest.h>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "nodefixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/screen.h"

namespace {

std::string Limits(int level, int minutes, int kRatio, int fileRatio, int door, int32_t dailyK) {
  LimitsRecord r;
  r.SecurityLevel = static_cast<int16_t>(level);
  r.MinutesPerDay = static_cast<int16_t>(minutes);
  r.DownloadKRatio = static_cast<int16_t>(kRatio);
  r.DownloadFileRatio = static_cast<int16_t>(fileRatio);
  r.LogonDoor = static_cast<int16_t>(door);
  r.DailyDownloadK = dailyK;
  uint8_t b[LIMITS_RECORD_SIZE];
  EncodeLimitsRecord(r, b);
  return std::string(reinterpret_cast<char *>(b), sizeof b);
}

class LimitsTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    ASSERT_EQ(0, FileOpen(&DataFiles.CallerLog, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
    Connection.LocalLogon = 1;  // the notice goes to the local screen only
    CallTime.LogonTime = ClockSeconds();
    // Values the lookup must replace.
    CallTime.AllowedSeconds = 7777;
    Caller.DownloadKRatio = Caller.DownloadFileRatio = -1;
    Caller.LogonDoorNumber = Caller.DailyDownloadK = -1;
  }
  void Lookup(int level) {
    Caller.User.SecurityLevel = static_cast<int16_t>(level);
    LookupLimits();
  }
  void ExpectDefaults() {
    EXPECT_EQ(600, CallTime.AllowedSeconds);
    EXPECT_EQ(0, Caller.DownloadKRatio);
    EXPECT_EQ(0, Caller.DownloadFileRatio);
    EXPECT_EQ(0, Caller.LogonDoorNumber);
    EXPECT_EQ(9999999, Caller.DailyDownloadK);
  }
  std::string Log() { return dir->Read("CALLER1"); }
};

}  // namespace

TEST_F(LimitsTest, FirstRecordOfTheLevelCounts) {
  dir->Write("LIMITS.DAT", Limits(10, 30, 1, 1, 0, 500) + Limits(20, 60, 5, 3, 2, 2000) + Limits(20, 90, 9, 9, 9, 9));
  Lookup(20);
  EXPECT_EQ(3600, CallTime.AllowedSeconds);
  EXPECT_EQ(5, Caller.DownloadKRatio);
  EXPECT_EQ(3, Caller.DownloadFileRatio);
  EXPECT_EQ(2, Caller.LogonDoorNumber);
  EXPECT_EQ(2000, Caller.DailyDownloadK);
  EXPECT_EQ("", Log());
}

TEST_F(LimitsTest, LevelZeroTakesTheDefaultsSilently) {
  dir->Write("LIMITS.DAT", Limits(0, 120, 1, 1, 1, 1));  // not even a record of 0
  Lookup(0);
  ExpectDefaults();
  EXPECT_EQ("", Log());
}

TEST_F(LimitsTest, UnknownLevelOrMissingFileTakesTheDefaultsAndIsLogged) {
  std::string tenAndTwenty = Limits(10, 30, 1, 1, 0, 500) + Limits(20, 60, 5, 3, 2, 2000);
  struct Case {
    bool exists;
    std::string content;
    int level;
  } cases[] = {
      {false, "", 25},
      {true, "", 25},
      {true, tenAndTwenty + "xyz", 25},  // a torn last record is no record
      {true, tenAndTwenty, -3},
  };
  for (const Case &c : cases) {
    FileDelete("LIMITS.DAT");
    if (c.exists) dir->Write("LIMITS.DAT", c.content);
    FileSetLength(&DataFiles.CallerLog, 0);
    LogEntryCount = 0;
    CallTime.AllowedSeconds = 7777;
    Lookup(c.level);
    ExpectDefaults();
    std::string want = "10:42    Security Level " + std::to_string(c.level) + " not in Limits File!";
    EXPECT_EQ(want, Log().substr(0, want.size()));
    EXPECT_EQ(79u, Log().size());
    EXPECT_NE(
        std::string::npos,
        ScreenDump(&LocalScreen()).find("Security Level not found in Limits File, Using Default Time/Ratio Settings."));
  }
}

TEST_F(LimitsTest, ManyRecordsAcrossReads) {
  std::string all;
  for (int level = 1; level <= 1000; level++) all += Limits(level, level % 300, 0, 0, 0, level);
  dir->Write("LIMITS.DAT", all);
  Lookup(999);
  EXPECT_EQ(999 % 300 * 60, CallTime.AllowedSeconds);
  EXPECT_EQ(999, Caller.DailyDownloadK);
}

TEST_F(LimitsTest, AliasesFileLines) {
  dir->Write("ALIASES.TXT",
             "Sysop   \r\n"
             "THE WIZARD\n"
             "\n"
             "  LEADING BLANK\r\n"
             "JOHN;SMITH\n"
             "ALL\r\n"
             "Mary Jones\t\n"
             "LAST LINE");
  struct Case {
    const char *name;
    bool alias;
  } cases[] = {
      {"SYSOP", true},                            // trailing blanks ignored, any case
      {"sysop", true},           {"SYS", false},  // whole lines only
      {"SYSOP   ", true},        {"THE WIZARD", true}, {"WIZARD", false},
      {"LEADING BLANK", false},                         // leading blanks count
      {"  LEADING BLANK", true}, {"JOHN SMITH", true},  // a ';' reads as the blank the name prompt makes of it
      {"JOHN;SMITH", true},      {"ALL", true},         // ALL is a name like any other
      {"ALLAN SMITH", false},    {"MARY JONES", true}, {"LAST LINE", true},  // a last line without line end
      {"LAST", false},           {"", false},                                // the empty line reserves nothing
  };
  for (const Case &c : cases) EXPECT_EQ(c.alias, IsAliasName(c.name)) << "'" << c.name << "'";
}

TEST_F(LimitsTest, AliasesFileEdges) {
  EXPECT_FALSE(IsAliasName("SYSOP"));  // no aliases file: every name allowed
  dir->Write("ALIASES.TXT",
             "SYSOP\r\n\x1a"
             "AFTER EOF\r\n");
  EXPECT_TRUE(IsAliasName("SYSOP"));
  EXPECT_FALSE(IsAliasName("AFTER EOF"));  // text ends at Ctrl-Z
  dir->Write("ALIASES.TXT", std::string(600, 'A') + "\nSYSOP\n" + std::string(30000, 'B') + "\nLAST");
  EXPECT_TRUE(IsAliasName("SYSOP"));
  EXPECT_TRUE(IsAliasName("LAST"));                  // across the 25000-byte buffer
  EXPECT_FALSE(IsAliasName(std::string(100, 'B')));  // a long line is no name
  SystemConfig.AliasesPath = "CONFIG/ALIASES";
  dir->Write("config/aliases", "THE WIZARD\n");
  EXPECT_TRUE(IsAliasName("THE WIZARD"));  // a DOS name of any case
}

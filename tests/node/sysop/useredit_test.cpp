// The sysop's quick user editor (9): a caller found by name or number,
// his fields changed and saved, answers that change nothing, and an edit
// while that caller is on line on another node, whose saves and the
// sysop's keep each other's fields.
#include "sysop/useredit.h"

#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "records/password.h"
#include "session/dispatcher.h"
#include "users/limits.h"
#include "users/userfile.h"

namespace {

class QuickUserEdit : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Support"});
    WriteLimits({{20, 60}, {30, 90}, {255, 120}});
    UserRecord sysop = StandardUser();
    sysop.FullName = "SYSOP USER";
    sysop.SecurityLevel = 255;
    sysop.ExpertMode = 1;  // no pause after the command
    Caller.RecordNumber = StoreUser(sysop);
    UserRecord mary = StandardUser();
    mary.FullName = "MARY JONES";
    mary.SysopComment = "Nice";
    maryNumber = StoreUser(mary);
    ASSERT_EQ(0, LoadUser());
    LookupLimits();
    Caller.LoggedOn = 1;
    Conference.CurrentConferenceRecord.Name = "Main Board";
    SystemConfig.CommandLevels["9"] = 100;
  }
  void TearDown() override {
    FakeSerialOnSend(nullptr);
    CallTest::TearDown();
  }
  // One command line and the answers that follow; what the caller saw.
  std::string Run(const std::string &line, const std::string &keys) {
    Type(line + "\r" + keys);
    DispatchOneCommand();
    return Sent();
  }
  UserRecord Mary() { return RecordOf(maryNumber); }
  int32_t maryNumber = -1;
};

// The answers to the editor's eleven questions, in order: city, level,
// expiration, expired level, minutes today, bank, uploads, downloads,
// comment, registrations?, new password?  Enter for those not given.
enum Field { CITY, LEVEL, EXPIRES, BANK = 5, COMMENT = 8, REGISTRATIONS, PASSWORD, FIELDS };
std::string Answers(std::initializer_list<std::pair<int, std::string>> given = {}) {
  std::string keys;
  for (int f = 0; f < FIELDS; f++) {
    std::string answer;
    for (const auto &g : given)
      if (g.first == f) answer = g.second;
    keys += answer + "\r";
  }
  return keys;
}

/* A node's write of the record in between, through an open of its own,
** as another node's SaveUser makes it. */
std::string seenSoFar;
void OtherNodeWritesBeforeTheSave(const std::string &text) {
  seenSoFar += text;
  if (seenSoFar.find("Save Changes") == std::string::npos) return;
  FakeSerialOnSend(nullptr);
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, SystemConfig.UserFileBase + ".DAT", FileAccess::ReadWrite, FileShare::DenyNone,
                        FILE_OPEN_EXISTING));
  UserRecord u;
  ASSERT_EQ(0, ReadUser(&other, 1, &u));
  u.TimesOn = 99;
  SetLastReadPointer(&u, 1, 77);
  ASSERT_EQ(0, WriteUser(&other, 1, u));
  FileClose(&other);
}

}  // namespace

TEST_F(QuickUserEdit, FindsByNameAndChangesTheFieldsAsked) {
  std::string out = Run("9 mary jones", Answers({{CITY, "OAKDALE, CA"},
                                                 {LEVEL, "30"},
                                                 {EXPIRES, "01/31/93"},
                                                 {BANK, "15"},
                                                 {COMMENT, "Good caller"},
                                                 {REGISTRATIONS, "Y\rX\r\r\r"},
                                                 {PASSWORD, "Y\rNewPass\rNewPass"}}) +
                                            "\r");
  EXPECT_NE(std::string::npos, out.find("Record #1  MARY JONES")) << out;
  EXPECT_NE(std::string::npos, out.find("City/State  : TARNWICK, OH"));
  EXPECT_NE(std::string::npos, out.find("Conferences : 0 1"));
  EXPECT_NE(std::string::npos, out.find("Record #1 Saved.")) << out;
  UserRecord m = Mary();
  EXPECT_EQ("OAKDALE, CA", m.CityState);
  EXPECT_EQ(30, m.SecurityLevel);
  EXPECT_EQ("01/31/93", m.ExpireDate);
  EXPECT_EQ(15, m.TimeBankMinutes);
  EXPECT_EQ("Good caller", m.SysopComment);
  EXPECT_EQ(41, m.TimesOn);             // not asked, not touched
  EXPECT_EQ(0x01, m.RegisteredMap[0]);  // row 1 became "X": conference 0 alone
  EXPECT_EQ(1, CheckUserPassword(m, "NewPass"));
  EXPECT_TRUE(Logged("Quick User Edit: MARY JONES"));

  // By record number, the level 0 that locks the caller out.
  out = Run("9", "1\r" + Answers({{LEVEL, "0"}}) + "\r");
  EXPECT_EQ(0, Mary().SecurityLevel);
  out = Run("9 1", Answers());
  EXPECT_NE(std::string::npos, out.find("MARY JONES  (Locked Out)")) << out;
}

TEST_F(QuickUserEdit, AnswersThatChangeNothing) {
  struct Case {
    const char *line;
    std::string keys;
    const char *told;
  } cases[] = {
      {"9 NOBODY HERE", "", "User Not Found!"},
      {"9 7", "", "User Not Found!"},  // past the file's end
      {"9 99999999999", "", "User Not Found!"},
      {"9", "\r", ""},  // Enter: no one
      {"9 MARY JONES", Answers({{LEVEL, "x5"}}), "Not a Number, Kept 20."},
      {"9 MARY JONES", Answers({{EXPIRES, "13/45/92"}}), "Invalid Date, Kept 00/00/00."},
      {"9 MARY JONES", Answers({{EXPIRES, "2/3/92"}}), "Invalid Date, Kept 00/00/00."},
      {"9 MARY JONES", Answers(), "No Changes."},
      {"9 MARY JONES", Answers({{CITY, "X"}}) + "N\r", "Nothing Saved."},
  };
  std::string was = RecordBytes(maryNumber);
  for (const Case &c : cases) {
    std::string out = Run(c.line, c.keys);
    EXPECT_NE(std::string::npos, out.find(c.told)) << c.line << " " << out;
    EXPECT_EQ(was, RecordBytes(maryNumber)) << c.line;
  }
  // A record another node holds locked: told, nothing written.
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, SystemConfig.UserFileBase + ".DAT", FileAccess::ReadWrite, FileShare::DenyNone,
                        FILE_OPEN_EXISTING));
  ASSERT_EQ(0, LockUserRecord(&other, maryNumber));
  std::string out = Run("9 MARY JONES", Answers({{CITY, "X"}}) + "\r");
  EXPECT_NE(std::string::npos, out.find("The User Record is Busy, Nothing Saved!")) << out;
  EXPECT_EQ(was, RecordBytes(maryNumber));
  FileClose(&other);
}

// Mary is on line on node 2 while the sysop edits her on node 1.
TEST_F(QuickUserEdit, AnEditAndTheCallersOwnNodeKeepEachOthersFields) {
  CallerState sysop = Caller;
  Caller.RecordNumber = maryNumber;
  ASSERT_EQ(0, LoadUser());
  Caller.User.MinutesUsedToday = 42;  // her call goes on
  SetLastReadPointer(&Caller.User, 0, 12);
  CallerState mary = Caller;
  Caller = sysop;

  // Her node writes her record after the sysop read it, before he saves.
  seenSoFar.clear();
  FakeSerialOnSend(OtherNodeWritesBeforeTheSave);
  std::string out = Run("9 MARY JONES", Answers({{LEVEL, "30"}}) + "\r");
  EXPECT_NE(std::string::npos, out.find("Record #1 Saved.")) << out;
  UserRecord m = Mary();
  EXPECT_EQ(30, m.SecurityLevel);
  EXPECT_EQ(99, m.TimesOn);  // her node's write stays
  EXPECT_EQ(77, LastReadPointer(m, 1));

  // Her node saves at the end of her call: her fields go in, the sysop's
  // level stays, and her session takes it on.
  Caller = mary;
  SaveUser();
  m = Mary();
  EXPECT_EQ(30, m.SecurityLevel);
  EXPECT_EQ(42, m.MinutesUsedToday);
  EXPECT_EQ(12, LastReadPointer(m, 0));
  EXPECT_EQ(77, LastReadPointer(m, 1));
  EXPECT_EQ(99, m.TimesOn);
  EXPECT_EQ(30, Caller.User.SecurityLevel);
  EXPECT_EQ(90 * 60, CallTime.AllowedSeconds) << "the limits of the new level";
  Caller = sysop;
}

TEST_F(QuickUserEdit, TheSysopsOwnRecordReachesHisSession) {
  Caller.User.MinutesUsedToday = 7;  // his call so far
  std::string out = Run("9 0", Answers({{BANK, "30"}}) + "\r");
  EXPECT_NE(std::string::npos, out.find("Record #0 Saved.")) << out;
  EXPECT_EQ(30, Caller.User.TimeBankMinutes);
  EXPECT_EQ(30, RecordOf(0).TimeBankMinutes);
  EXPECT_EQ(7, RecordOf(0).MinutesUsedToday);
  SaveUser();  // his next save keeps the edit
  EXPECT_EQ(30, RecordOf(0).TimeBankMinutes);
}

// New-user registration: the name confirmed, the admission rules, the
// details asked with the settings questions, the start values of the new
// record, the claimed record number and the index; and the field
// questions themselves.
#include <gtest/gtest.h>

#include "platform/serial.h"

#include "call/state.h"
#include "callfixture.h"
#include "records/password.h"
#include "session/logon.h"
#include "users/settings.h"

namespace {

class NewUserTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Support"});
    WriteLimits({{10, 45}, {20, 60}});
  }
  /* Nothing of the caller reached the user file or an index. */
  void ExpectNothingWritten() {
    EXPECT_EQ(0, dir->Size("USERS.DAT"));
    EXPECT_FALSE(dir->Exists("USERS.N"));
  }
};

/* The answers of a whole registration after the name is confirmed. */
const char *const DETAILS =
    "\r"              // Would you like to register: Y
    "pass1\rPASS1\r"  // the password twice, letter case aside
    "555-1234\r"      // data phone
    "555-9876\r"      // voice phone
    "tarnwick, oh\r"  // city
    "031570\r"        // birth date, slashes typed by the node
    "\r"              // page length: 24
    "y\r"             // full-screen editor
    "\r"              // clear the screen before each message: Y
    "\r";             // the transfer protocol menu: none

}  // namespace

TEST_F(NewUserTest, ANewCallerRegistersAndReachesTheCommandPrompt) {
  dir->Write("NEWUSER", "About this system: $MINSPERDAY$ minutes a day\r\n");
  SystemConfig.NewUserSecurity = 10;
  SystemConfig.NewUserSeconds = 900;
  SystemConfig.DefaultConferenceFlags = "X X";
  ASSERT_EQ(EXIT_CALL_ENDED, Call(std::string("N\rnew caller\rY\r") + DETAILS + " G\r"));
  std::string shown = AllSent();
  EXPECT_NE(std::string::npos, shown.find("NEW CALLER, is this your full name? "));
  // The new level's day, not the registration's few minutes.
  EXPECT_NE(std::string::npos, shown.find("About this system: 45 minutes a day"));
  EXPECT_NE(std::string::npos, shown.find("   Enter Your New Password? *****"));
  EXPECT_NE(std::string::npos, shown.find(" Re-Enter for Verification? *****"));
  EXPECT_EQ(std::string::npos, shown.find("pass1"));
  EXPECT_NE(std::string::npos, shown.find("Enter Your Birth Date (MM/DD/YY)? 03/15/70"));
  EXPECT_NE(std::string::npos, shown.find("Page Length Set To 24 ..."));
  EXPECT_NE(std::string::npos, shown.find("No Default Protocol Set."));  // Enter at the protocol menu
  EXPECT_EQ(std::string::npos, shown.find("Default Protocol Set To ()"));
  EXPECT_EQ(std::string::npos, shown.find("Enter Password (No Echo)"));  // no password question
  EXPECT_NE(std::string::npos, shown.find("(45 mins left) Main Board (0) Conference Command? "));
  EXPECT_TRUE(Logged("10:42 12/20/91 NEW CALLER (2400) (Non) (New)"));
  EXPECT_TRUE(Logged("12/20/91 NEW CALLER Logged Off"));
  EXPECT_EQ("None", Caller.PreviousDateOn);  // $LASTDATE$ of a first call
  EXPECT_EQ("None", Caller.PreviousTimeOn);

  // Record 0 of an empty file, and the index file of its first letter.
  ASSERT_EQ(static_cast<long>(USER_RECORD_SIZE), dir->Size("USERS.DAT"));
  EXPECT_EQ(0, FindUser(SystemConfig.UserFileBase, "NEW CALLER"));
  UserRecord u = RecordOf(0);
  EXPECT_EQ("NEW CALLER", u.FullName);
  EXPECT_TRUE(PasswordIsHashed(u));
  EXPECT_EQ(1, CheckUserPassword(u, "Pass1"));
  EXPECT_EQ(10, u.SecurityLevel);
  EXPECT_EQ(10, u.ExpiredSecurity);
  EXPECT_EQ("00/00/00", u.ExpireDate);
  EXPECT_EQ("12/20/91", u.LastDateOn);  // the logon sequence set the call's date
  EXPECT_EQ("10:42", u.LastTimeOn);
  EXPECT_EQ("12/20/91", u.LastFileScan);
  EXPECT_EQ("555-1234", u.DataPhone);
  EXPECT_EQ("555-9876", u.VoicePhone);
  EXPECT_EQ("TARNWICK, OH", u.CityState);
  EXPECT_EQ("03/15/70", u.BirthDate);
  EXPECT_EQ(24, u.PageLength);
  EXPECT_EQ(1, u.FullScreenEditor);
  EXPECT_EQ(1, u.ClearBeforeMessage);
  EXPECT_EQ('N', u.AutoPage);
  EXPECT_EQ(1, u.TimesOn);
  for (const ConferenceMap *map : {&u.RegisteredMap, &u.ScanMap, &u.ExpiredRegisteredMap}) {
    EXPECT_EQ(0x05, (*map)[0]);
    for (size_t i = 1; i < map->size(); i++) EXPECT_EQ(0, (*map)[i]);
  }
  // Every field registration does not set is zero.
  EXPECT_EQ(0, u.ExpertMode);
  EXPECT_EQ(0, u.DownloadCount);
  EXPECT_EQ(0, u.DefaultProtocol);
  EXPECT_EQ(0, u.SpareWord);
  EXPECT_EQ(0, u.TimeBankMinutes);
  EXPECT_EQ("", u.SysopComment);
  EXPECT_EQ("", u.UserLogonFile);
  EXPECT_TRUE((u.PerConferenceBlock == std::array<uint8_t, 800>{}));

  // He calls again and gives his password in another letter case.
  NextCall();
  ASSERT_EQ(EXIT_CALL_ENDED, Call("N\rNew Caller\rpAsS1\r G\r"));
  EXPECT_NE(std::string::npos, AllSent().find("Conference Command? "));
  EXPECT_TRUE(Logged("12/20/91 NEW CALLER (2400) (Non) (Sec 10)"));
  EXPECT_EQ(2, RecordOf(0).TimesOn);
}

TEST_F(NewUserTest, RejectingTheNameAsksItAgainAsOftenAsHeLikes) {
  dir->Write("REFUSED", "Maybe another time\r\n");
  std::string keys = "N\r";
  for (int i = 0; i < 8; i++) keys += "new caller\r\r";  // Enter at the question is No
  keys += "new caller\rY\rN\r";                          // then he declines to register
  EXPECT_EQ(EXIT_CALL_ENDED, Call(keys));
  std::string shown = AllSent();
  EXPECT_EQ(9u, Count(shown, "What is your full name (first and last)? "));
  EXPECT_NE(std::string::npos, shown.find("Maybe another time"));
  EXPECT_EQ(1u, Count(Log(), "NEW CALLER (2400) (Non) (New)"));
  EXPECT_TRUE(Logged("   New User Refused to Register!"));
  EXPECT_TRUE(Logged("NEW CALLER Forced Off"));
  ExpectNothingWritten();
}

TEST_F(NewUserTest, AdmissionRefusals) {
  dir->Write("NONEWUSR", "This system is closed\r\n");
  dir->Write("ALIASES.TXT", "Sysop   \r\nnew caller\r\n");
  struct Case {
    int allowed;
    const char *name;
    const char *shown;
    const char *logged;
  } cases[] = {
      {0, "new caller", "This system is closed", "   No New Users are Allowed!"},
      {1, "sysop x", nullptr, nullptr},  // not reserved: goes on to the info file
      {1, "new caller", "\r\nSorry, that name is not allowed on this system!\r\n",
       "   User's Name is in the Aliases File!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NextCall();
    SystemConfig.NewUsersAllowed = c.allowed;
    EXPECT_EQ(EXIT_CALL_ENDED, Call(std::string("N\r") + c.name + "\rY\rN\r"));
    if (c.shown) {
      EXPECT_NE(std::string::npos, AllSent().find(c.shown));
      EXPECT_TRUE(Logged(c.logged));
      EXPECT_EQ(std::string::npos, AllSent().find("Would you like to register"));
    } else {
      EXPECT_NE(std::string::npos, AllSent().find("Would you like to register"));
    }
    ExpectNothingWritten();
  }
}

TEST_F(NewUserTest, TheSameNewNameOnTwoNodesIsRegisteredByNeither) {
  PutNode(2, 'o', "NEW CALLER");  // typed a moment earlier on node 2
  EXPECT_EQ(EXIT_CALL_ENDED, Call(std::string("N\rnew caller\rY\r") + DETAILS));
  EXPECT_NE(std::string::npos, AllSent().find("NEW CALLER is Logged Onto Another Node!"));
  EXPECT_EQ(std::string::npos, AllSent().find("Would you like to register"));
  ExpectNothingWritten();
}

// The user file ends in a torn record that MARY JONES's index entry still
// names: the new caller's record goes past it, so his password never logs
// on as her.
TEST_F(NewUserTest, ARegistrationNeverTakesATornRecord) {
  UserRecord mary;
  mary.FullName = "MARY JONES";
  ASSERT_EQ(0, SetUserPassword(&mary, "Mary"));
  mary.SecurityLevel = 20;
  uint8_t raw[USER_RECORD_SIZE];
  EncodeUserRecord(mary, raw);
  ASSERT_EQ(100, FileWriteAt(&DataFiles.UserFile, 0, raw, 100));  // a crash cut it
  ASSERT_EQ(0, AppendUserIndex(SystemConfig.UserFileBase, "MARY JONES", 0));

  ASSERT_EQ(EXIT_CALL_ENDED, Call(std::string("N\rnew caller\rY\r") + DETAILS + " G\r"));
  EXPECT_EQ(1, FindUser(SystemConfig.UserFileBase, "NEW CALLER"));
  EXPECT_EQ("NEW CALLER", RecordOf(1).FullName);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(raw), 100), dir->Read("USERS.DAT").substr(0, 100));

  NextCall();
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rmary jones\rpass1\rpass1\rpass1\rN\r G\r"));
  EXPECT_EQ(3u, Count(AllSent(), "Wrong Password!"));
  EXPECT_EQ(std::string::npos, AllSent().find("Conference Command"));
}

TEST_F(NewUserTest, AFullUserFileTakesNoMore) {
  // 1,000,000 records (a sparse file): number 1,000,000 would be too high.
  ASSERT_EQ(0, FileSetLength(&DataFiles.UserFile, static_cast<int64_t>(MAX_USER_RECORD_NUMBER + 1) * USER_RECORD_SIZE));
  EXPECT_EQ(EXIT_CALL_ENDED, Call(std::string("N\rnew caller\rY\r") + DETAILS));
  EXPECT_NE(std::string::npos, AllSent().find("\r\nSorry, the User File is Full!\r\n"));
  EXPECT_EQ(static_cast<long>(MAX_USER_RECORD_NUMBER + 1) * static_cast<long>(USER_RECORD_SIZE),
            dir->Size("USERS.DAT"));
  EXPECT_FALSE(dir->Exists("USERS.N"));
}

TEST_F(NewUserTest, PasswordsMustMatchAndAnEmptyOneIsAskedAgain) {
  Type("\rone\rtwo\rsame\r\rsame\rSAME\r");
  ChangePassword(0);
  std::string shown = Sent();
  EXPECT_EQ(4u, Count(shown, "   Enter Your New Password? "));
  EXPECT_EQ(2u, Count(shown, "Passwords Do Not Match!\r\n\r\n"));
  EXPECT_EQ(1, CheckUserPassword(Caller.User, "same"));
  EXPECT_TRUE(PasswordIsHashed(Caller.User));

  // From the settings an empty answer keeps the password.
  std::string before = Caller.User.UserPassword;
  Type("\r");
  ChangePassword(1);
  EXPECT_EQ(before, Caller.User.UserPassword);
}

TEST_F(NewUserTest, PageLengths) {
  struct Case {
    const char *typed;
    int stored;
    const char *said;
  } cases[] = {
      {"0", 0, "Page Length Set To 0 ..."},       {"15", 15, "Page Length Set To 15 ..."},
      {"255", 255, "Page Length Set To 255 ..."}, {"14", 50, "Invalid Page Length!"},
      {"300", 50, "Invalid Page Length!"},        {"abc", 50, "Invalid Page Length!"},
      {"", 50, "Page Length Set To 50 ..."},  // the current length is the default
  };
  for (const Case &c : cases) {
    Caller.User.PageLength = 50;
    Type(std::string(c.typed) + "\r");
    AskPageLength(1);
    EXPECT_EQ(c.stored, Caller.User.PageLength) << c.typed;
    EXPECT_NE(std::string::npos, Sent().find(c.said)) << c.typed;
  }
  Type("\r");
  AskPageLength(0);
  EXPECT_EQ(24, Caller.User.PageLength);
}

TEST_F(NewUserTest, TheWindowsRowsAreTheDefaultPageLength) {
  const struct { int rows, length; } cases[] = {{50, 49}, {25, 24}, {16, 15}, {15, 24}, {0, 24}, {400, 24}};
  for (const auto &c : cases) {
    SerialCallerInfo info;
    info.rows = c.rows;
    FakeSerialSetCallerInfo(info);
    Type("\r");
    AskPageLength(0);
    EXPECT_EQ(c.length, Caller.User.PageLength) << c.rows;
  }
}

TEST_F(NewUserTest, TextFieldsAreAskedUntilGivenAndStoredUpperCased) {
  Caller.User.CityState = "";
  Type("\r\rsmall town, nh\r");
  AskCityState();
  EXPECT_EQ("SMALL TOWN, NH", Caller.User.CityState);
  EXPECT_EQ(3u, Count(Sent(), "     Enter Your City/State? "));
  // The current value is the editable default.
  Type("\r");
  AskCityState();
  EXPECT_EQ("SMALL TOWN, NH", Caller.User.CityState);
  Caller.TerminalType = TerminalKind::AnsiColour;
  Caller.User.VoicePhone = "555-0000";
  Type("\r");
  AskVoicePhone();
  EXPECT_EQ("555-0000", Caller.User.VoicePhone);
  EXPECT_EQ(1u, Count(Sent(), "  Enter Your Voice Phone #? "));
  Type("b\r");
  AskTerminalType(1);
  EXPECT_EQ(TerminalKind::AnsiMono, Caller.TerminalType);
}

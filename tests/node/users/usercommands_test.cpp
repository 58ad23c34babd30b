// The settings command "Change What": each option's effect on the caller's
// record as the user file holds it after Enter, the menu, the statistics
// shown once, and the options kept at their main-menu levels.
#include "users/usercommands.h"

#include <gtest/gtest.h>

#include <functional>

#include "../session/callfixture.h"
#include "call/state.h"
#include "conference/conference.h"
#include "users/userfile.h"

namespace {

class SettingsCommandTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Amiga Users", "Support"});
    ASSERT_EQ(0, OpenConference(0));
    // JOHN SMITH with a few more fields set, so that a change shows.
    caller = StandardUser();
    caller.VoicePhone = "555-0100";
    caller.DataPhone = "555-0199";
    caller.FullScreenEditor = 1;
    caller.DefaultProtocol = 'Z';
    number = StoreUser(caller);
    LogOn();
  }
  // The caller's record on disk as it was, loaded for the call.
  void LogOn() {
    ASSERT_EQ(0, WriteUser(&DataFiles.UserFile, number, caller));
    Caller.RecordNumber = number;
    ASSERT_EQ(0, LoadUser());
    Caller.TerminalType = TerminalKind::NonAnsi;
    Sent();
  }
  // The command with the caller's keys; what he was shown.
  std::string Run(const std::string &keys) {
    Type(keys);
    UserSettings();
    return Sent();
  }
  UserRecord caller;
  int32_t number = -1;
};

const char MENU[] =
    "\r\n(A)NSI On/Off, (C)ity/State, (V)oice Phone, (X)pert Mode On/Off, (F)S Editor,\r\n"
    "(D)ata Phone, (B)irthdate, (L)ength, (P)assword, (M)essage Screen Clear,\r\n"
    "Display Conference (I)nfo, (T)ransfer Protocol, (S)can Conferences\r\n"
    "\r\nChange What, (Enter)=quit? ";

}  // namespace

TEST_F(SettingsCommandTest, EachOptionChangesTheRecordThatEnterSaves) {
  struct Case {
    const char *keys;  // the options and their answers; the last \r quits
    std::function<void(const UserRecord &)> check;
    const char *said;  // shown somewhere, or null
  } cases[] = {
      {"c\rnew town, oh\r\r", [](const UserRecord &u) { EXPECT_EQ("NEW TOWN, OH", u.CityState); }, nullptr},
      {"V\r555-1234\r\r", [](const UserRecord &u) { EXPECT_EQ("555-1234", u.VoicePhone); }, nullptr},
      {"D\r555-9999\r\r", [](const UserRecord &u) { EXPECT_EQ("555-9999", u.DataPhone); }, nullptr},
      {"B\r010270\r\r", [](const UserRecord &u) { EXPECT_EQ("01/02/70", u.BirthDate); }, nullptr},
      {"L\r30\r\r", [](const UserRecord &u) { EXPECT_EQ(30, u.PageLength); }, "Page Length Set To 30 ..."},
      {"L\r300\r\r", [](const UserRecord &u) { EXPECT_EQ(24, u.PageLength); }, "Invalid Page Length!"},
      {"L\r0\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.PageLength); }, "Page Length Set To 0 ..."},
      {"F\ry\r\r", [](const UserRecord &u) { EXPECT_EQ(1, u.FullScreenEditor); },
       "Use Full Screen Editor: (Y)es, (N)o, (A)sk? A"},
      {"F\rN\r\r", [](const UserRecord &u) { EXPECT_EQ(2, u.FullScreenEditor); }, nullptr},
      {"F\r\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.FullScreenEditor); }, nullptr},  // the default: ask
      {"F\rq\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.FullScreenEditor); }, nullptr},
      {"M\r\r", [](const UserRecord &u) { EXPECT_EQ(1, u.ClearBeforeMessage); },
       "Clear Screen Before Each Message On ...\r\n"},
      {"M\rm\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.ClearBeforeMessage); },
       "Clear Screen Before Each Message Off ...\r\n"},
      {"X\r\r", [](const UserRecord &u) { EXPECT_EQ(1, u.ExpertMode); }, "Expert Mode On ...\r\n"},
      {"X\rX\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.ExpertMode); }, "Expert Mode Off ...\r\n"},
      // The protocol menu: Enter alone is no default, a letter offered is taken.
      {"T\r\r\r", [](const UserRecord &u) { EXPECT_EQ(0, u.DefaultProtocol); }, "No Default Protocol Set.\r\n"},
      {"T\ry\r\r", [](const UserRecord &u) { EXPECT_EQ('Y', u.DefaultProtocol); }, "(Y) Ymodem Batch"},
      {"P\rwizard\rWIZARD\r\r",
       [](const UserRecord &u) {
         EXPECT_EQ(1, CheckUserPassword(u, "Wizard"));
         EXPECT_TRUE(PasswordIsHashed(u));
       },
       nullptr},
      {"P\r\r\r", [](const UserRecord &u) { EXPECT_EQ(1, CheckUserPassword(u, "Secret")); }, nullptr},
      {"P\rone\rtwo\r\r\r",  // no match, asked again, then given up
       [](const UserRecord &u) { EXPECT_EQ(1, CheckUserPassword(u, "Secret")); }, "Passwords Do Not Match!\r\n\r\n"},
      // Scan marks by the yes/no walk (registered in 0 and 1, 0 scanned):
      // Enter for the method, Enter keeps 0, y marks 1.
      {"S\r\r\ry\r\r", [](const UserRecord &u) { EXPECT_EQ(0x03, u.ScanMap[0]); },
       "Scan Amiga Users (1) Conference, (Q)uit? "},
      // ... and by the grid: only conference 1 marked.
      {"S\rN\r X\r\r\r\r\r", [](const UserRecord &u) { EXPECT_EQ(0x02, u.ScanMap[0]); }, "Place an 'X' Below"},
      {"I\r\r", [](const UserRecord &u) { EXPECT_EQ(0x01, u.ScanMap[0]); }, "Registered In Conferences:\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    LogOn();
    std::string shown = Run(c.keys);
    UserRecord saved = RecordOf(number);
    c.check(saved);
    EXPECT_EQ("JOHN SMITH", saved.FullName);
    if (c.said) {
      EXPECT_NE(std::string::npos, shown.find(c.said));
    }
    EXPECT_EQ(std::string::npos, shown.find("izard"));  // a password is never shown
    EXPECT_EQ(std::string::npos, shown.find("IZARD"));
    EXPECT_EQ(0, FakeSerialPending());
  }
}

TEST_F(SettingsCommandTest, TheTerminalTypeTakesEffectAtOnce) {
  std::string shown = Run("a\rc\rZ\r\r");
  EXPECT_EQ(TerminalKind::AnsiColour, Caller.TerminalType);
  // The menu after the change comes in colour.
  size_t change = shown.find("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ");
  ASSERT_NE(std::string::npos, change);
  EXPECT_EQ(std::string::npos, shown.substr(0, change).find("\x1b["));
  EXPECT_NE(std::string::npos, shown.find("\x1b[33;1m(A)NSI On/Off", change));
}

TEST_F(SettingsCommandTest, StatisticsOnEntryThenTheMenuUntilEnter) {
  std::string shown = Run("M\rm\rZ\r\r");
  EXPECT_EQ(1u, Count(shown, "  User Name: John Smith"));
  EXPECT_EQ(0u, shown.find("\r\n  User Name: John Smith"));
  EXPECT_EQ(4u, Count(shown, MENU));
  // An unlisted letter brings the menu back without a word.
  EXPECT_NE(std::string::npos, shown.find(std::string("Z\r\n\r\n") + MENU));
  EXPECT_EQ("\r\n\r\n", shown.substr(shown.size() - 4));  // Enter: the answer's and the menu's line ends
}

TEST_F(SettingsCommandTest, ExpertModeAndProtocolKeepTheirCommandLevels) {
  SystemConfig.CommandLevels["X"] = 50;
  SystemConfig.CommandLevels["T"] = 50;
  std::string shown = Run("X\rt\r\r");
  EXPECT_EQ(2u, Count(shown, "Insufficient Security for Command!\r\n\r\n"));
  UserRecord saved = RecordOf(number);
  EXPECT_EQ(0, saved.ExpertMode);
  EXPECT_EQ('Z', saved.DefaultProtocol);
  EXPECT_EQ(std::string::npos, shown.find("Expert Mode O"));
  EXPECT_EQ(std::string::npos, shown.find("Default Protocol Set To"));
}

TEST_F(SettingsCommandTest, TheMainMenuCommandPausesAfterward) {
  Type("\r");
  EXPECT_EQ(1, CommandUserSettings());
  EXPECT_EQ(1u, Count(Sent(), MENU));
}

TEST_F(SettingsCommandTest, ACallerWithoutARecordChangesNothingOnDisk) {
  std::string before = RecordBytes(number);
  Caller.RecordNumber = -1;  // failed his password: nothing of the call is written
  Run("C\rsomewhere\r\r");
  EXPECT_EQ(before, RecordBytes(number));
}

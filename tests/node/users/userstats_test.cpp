// The statistics screen: every value in its column, the lines that come
// and go, the sysop page hours, the caller number read without counting,
// and values that do not fit.
#include "users/userstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "../session/callfixture.h"
#include "call/state.h"

namespace {

// SetUp gives known values to the fields on the screen, and each test changes only what it is
// about. Tests pick lines by a zero-based index and the right-hand item with substr(40), so adding
// or moving a line on the screen means changing those indexes.
class StatsTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    Caller.UserName = "JOHN SMITH";
    UserRecord &u = Caller.User;
    u.CityState = "TARNWICK, OH";
    u.DownloadCount = 12;
    u.UploadCount = 3;
    // An exact half has to go up, to 1235. Rounding halves to even, as printf commonly does, would
    // give 1234.
    u.DownloadKTotal = 1234.5;
    u.UploadKTotal = 0.4;
    u.DoorsEntered = 5;
    u.MessagesEntered = 17;
    u.TimesOn = 41;
    u.ExpireDate = "00/00/00";
    u.PageLength = 24;
    u.SecurityLevel = 20;
    u.ExpertMode = 0;
    u.DefaultProtocol = 'Z';
    u.LastFileScan = "12/01/91";
    u.FullScreenEditor = 2;
    u.VoicePhone = "555-0100";
    u.DataPhone = "555-0199";
    u.BirthDate = "04/01/65";
    u.ClearBeforeMessage = 1;
    u.DownloadKToday = 250;
    // Set so that the screen test can check that the password does not appear there.
    EXPECT_EQ(0, SetUserPassword(&u, "Secret"));
    Caller.TerminalType = TerminalKind::AnsiColour;
    Node.PageBell = 1;
    CallTime.EventsEnabled = 1;
    CallTime.NextEventTime = "04:00";
    CallTime.NextEventDate = "12/21/91";
    Caller.PreviousDateOn = "12/13/91";
    Caller.PreviousTimeOn = "20:15";
    CallTime.Today = "12/20/91";
    CallTime.LogonTimeText = "10:30";
    Caller.DailyDownloadK = 1000;
    // The number is stored lowest byte first: 0x0001E240 is 123456. The length is given because
    // the last byte is a NUL, which a plain C string would lose.
    dir->Write(SystemConfig.CallerNumberPath, std::string("\x40\xe2\x01\x00", 4));  // 123456
  }
  // A line of two items: the right one at column 40.
  static std::string Two(const std::string &left, const std::string &right) {
    // The left item may have at most 40 characters. The subtraction is unsigned, so a longer one
    // would ask for a huge run of blanks and throw.
    return left + std::string(40 - left.size(), ' ') + right;
  }
};

}  // namespace

TEST_F(StatsTest, EveryValueInItsColumn) {
  std::vector<std::string> expected = {
      "  User Name: John Smith                  City/State: TARNWICK, OH",
      Two("# Downloads: 12", "  # Uploads: 3"),
      Two(" Download K: 1235", "   Upload K: 0"),  // rounded; a total that rounds to nothing is 0
      Two("Doors Entrd: 5", " Msgs Entrd: 17"),
      Two(" # Times On: 41", "Expire Date: 00/00/00"),
      Two("Page Length: 24", "Security Lv: 20"),
      Two("   Terminal: Color ANSI", "Expert Mode: Off"),
      Two("  Xfer Prot: Z", " SysOp Page: On"),
      Two("Lst Fil Chk: 12/01/91", "  FS Editor: No"),
      Two("Voice Tel #: 555-0100", " Data Tel #: 555-0199"),
      Two(" Event Time: 04:00", " Event Date: 12/21/91"),
      Two("  Cur. Date: 12/20/91", "  Cur. Time: 10:42"),
      Two("Lst Date On: 12/13/91", "Lst Time On: 20:15"),
      Two(" Logon Date: 12/20/91", " Logon Time: 10:30"),
      Two(" Birth Date: 04/01/65", " Clear Scrn: Yes"),
      Two(" Caller Num: 123456", "   Daily DL: 750K left for today"),
  };
  // Comparing whole vectors also checks the order and the number of lines, 16 with both optional
  // ones present.
  EXPECT_EQ(expected, UserStatisticsLines());
  EXPECT_EQ(4, dir->Size(SystemConfig.CallerNumberPath));
  EXPECT_EQ(std::string("\x40\xe2\x01\x00", 4), dir->Read(SystemConfig.CallerNumberPath));  // read, not counted
}

TEST_F(StatsTest, TheOtherNamesOfTerminalEditorAndSwitches) {
  // The line names count from one, so line7, line9 and line15 are indexes 6, 8 and 14 below.
  struct Case {
    int terminal, editor, expert, clear;
    const char *line7, *line9, *line15;
  } cases[] = {
      {0, 0, 1, 0, "   Terminal: Non ANSI", "  FS Editor: Ask", " Clear Scrn: No"},
      {1, 1, 1, 0, "   Terminal: B&W ANSI", "  FS Editor: Yes", " Clear Scrn: No"},
  };
  for (const Case &c : cases) {
    Caller.TerminalType = static_cast<TerminalKind>(c.terminal);
    Caller.User.FullScreenEditor = static_cast<uint8_t>(c.editor);
    Caller.User.ExpertMode = static_cast<int16_t>(c.expert);
    Caller.User.ClearBeforeMessage = static_cast<int16_t>(c.clear);
    std::vector<std::string> lines = UserStatisticsLines();
    EXPECT_EQ(Two(c.line7, "Expert Mode: On"), lines[6]);
    EXPECT_EQ(c.line9, lines[8].substr(40));
    EXPECT_EQ(c.line15, lines[14].substr(40));
  }
  // The zero must not reach the text as a NUL character.
  Caller.User.DefaultProtocol = 0;  // no default protocol: nothing after the label
  EXPECT_EQ(Two("  Xfer Prot: ", " SysOp Page: On"), UserStatisticsLines()[7]);
}

TEST_F(StatsTest, EventAndPreviousCallLinesOnlyWhenThereAreSome) {
  // Each of the two conditions takes away one line, so 16 become 14. The lines after them move up:
  // the current date follows the telephone numbers directly, and the logon date follows the
  // current date.
  CallTime.EventsEnabled = 0;
  Caller.PreviousDateOn = "None";  // a new user's first call
  Caller.PreviousTimeOn = "None";
  std::vector<std::string> lines = UserStatisticsLines();
  ASSERT_EQ(14u, lines.size());
  EXPECT_EQ(Two("Voice Tel #: 555-0100", " Data Tel #: 555-0199"), lines[9]);
  EXPECT_EQ(Two("  Cur. Date: 12/20/91", "  Cur. Time: 10:42"), lines[10]);
  EXPECT_EQ(Two(" Logon Date: 12/20/91", " Logon Time: 10:30"), lines[11]);
  // PreviousTimeOn stays "None" in this loop, so only the date varies. An empty, blank or zero
  // date hides the line just as "None" does, although a zero expiry date is still shown.
  for (const char *none : {"", "   ", "00/00/00"}) {
    Caller.PreviousDateOn = none;
    EXPECT_EQ(14u, UserStatisticsLines().size()) << "[" << none << "]";
  }
}

TEST_F(StatsTest, SysopPageFollowsTheBellAndTheHours) {
  struct Case {
    int bell;
    const char *start, *end;
    int hour, minute;
    const char *shown;
  } cases[] = {
      {1, "23:00", "23:30", 3, 0, "On"},                                         // the bell on: any hour
      {0, "08:00", "22:00", 10, 42, "On"},  {0, "08:00", "22:00", 22, 0, "On"},  // both ends included
      {0, "08:00", "22:00", 22, 1, "Off"},  {0, "08:00", "22:00", 7, 59, "Off"},
      {0, "23:00", "01:00", 23, 30, "Off"},  // a start after the end is never within
  };
  for (const Case &c : cases) {
    Node.PageBell = c.bell;
    SystemConfig.SysopStart = c.start;
    SystemConfig.SysopEnd = c.end;
    // The hours are compared with the current time, so each case sets the clock before asking for
    // the lines.
    SetFakeLocalTime(1991, 12, 20, c.hour, c.minute, 0);
    EXPECT_EQ(" SysOp Page: " + std::string(c.shown), UserStatisticsLines()[7].substr(40))
        << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
  }
}

TEST_F(StatsTest, DownloadsPastTheAllowanceShowBelowZero) {
  // 1000 allowed less 1500 used is -500, and it is not raised to 0.
  Caller.User.DownloadKToday = 1500;
  EXPECT_EQ("   Daily DL: -500K left for today", UserStatisticsLines().back().substr(40));
  // Far apart values do not wrap around.
  Caller.DailyDownloadK = 9999999;
  // 9999999 + 2147483648 = 2157483647, more than 32 signed bits hold, so the subtraction has to be
  // done in a wider type.
  Caller.User.DownloadKToday = INT32_MIN;
  EXPECT_EQ("   Daily DL: 2157483647K left for today", UserStatisticsLines().back().substr(40));
}

TEST_F(StatsTest, ValuesOfADamagedRecordStayInTheirColumns) {
  // The label takes 13 of the 40 columns, which leaves 27 for the 31 digits of 1e30. The digits
  // after the first 17 are those of the nearest double, not of the exact power of ten.
  Caller.User.DownloadKTotal = 1e30;
  Caller.User.UploadKTotal = 1e60;
  std::string line = UserStatisticsLines()[2];
  // An ASSERT, because substr(40) below throws on a line shorter than 40 characters. The right
  // item gets 39 columns, so its number too is cut.
  ASSERT_EQ(79u, line.size());                                                // cut at the end of the line
  EXPECT_EQ(" Download K: 100000000000000001988462483", line.substr(0, 40));  // cut at column 40
  // The double nearest to 1e60 lies just below it and starts with sixteen nines; 13 label
  // characters and those 16 make the 29 compared.
  EXPECT_EQ("   Upload K: 9999999999999999", line.substr(40, 29));
  // Totals that are no numbers at all show 0.
  Caller.User.DownloadKTotal = std::nan("");
  Caller.User.UploadKTotal = -INFINITY;
  EXPECT_EQ(Two(" Download K: 0", "   Upload K: 0"), UserStatisticsLines()[2]);
}

TEST_F(StatsTest, TheScreenIsShownAsItIs) {
  Caller.TerminalType = TerminalKind::NonAnsi;
  // Text that looks like display codes must come out literally, not be carried out or replaced.
  Caller.User.CityState = "$CLS$ $USERNAME$";
  ShowUserStatistics();
  std::string shown = Sent();
  EXPECT_EQ(0u,
            shown.find("\r\n  User Name: John Smith                  City/State: $CLS$ $USERNAME$\r\n# Downloads: "));
  EXPECT_EQ(17, std::count(shown.begin(), shown.end(), '\n'));  // a line end, then 16 lines
  EXPECT_EQ(std::string::npos, shown.find("Secret"));
  EXPECT_EQ(std::string::npos, shown.find("SECRET"));
}

// The local console over the fake backend: start-up, the status lines and
// their pages, save slots, the waiting-for-calls image.
#include "terminal/console.h"

#include <gtest/gtest.h>

#include <cmath>

#include "call/state.h"
#include "lifecycle/timelimits.h"
#include "platform/console_keys.h"
#include "terminal/input.h"
#include "terminal/termstate.h"
#include "terminalfixture.h"

namespace {

// Drives the local console over the fake backend and compares two views of the same screen: the
// model behind Row, Cell and LocalScreen, and the picture the fake display last received through
// FakeConsoleShown. The inherited set-up leaves the display open, so tests about a missing display
// shut it first. Tests set the shared globals (Term, Node, Caller, Connection, CallTime) directly,
// then write text, draw the status lines or poll a key, and read the result back.
class ConsoleTest : public TerminalTest {};

}  // namespace

// VideoInit does not return when the display cannot be opened: it ends the program, so it runs
// inside ExitCodeOf. The message has to go to stdout because there is no screen to draw it on, and
// the error file stays unwritten.
TEST_F(ConsoleTest, ADisplayThatCannotShow80x25StopsTheNode) {
  VideoShutdown();
  FakeConsoleSetOpenError("terminal smaller than 80x25");
  testing::internal::CaptureStdout();
  int code = ExitCodeOf([] { VideoInit(); });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(3, code);
  EXPECT_EQ("Video Mode Not Supported!  Use 80x25 Color or B&W\n", out);
  EXPECT_FALSE(dir->Exists("TARN.ERR"));
}

// Cleared cells get 0x0F while text written afterwards gets 0x07, so the clearing colour is not
// the writing colour. The cells array counts from 0 and the cursor from 1: cells[24][79] is row
// 25, column 80, and after two letters the cursor stands in column 3.
TEST_F(ConsoleTest, InitClearsInBrightWhiteAndShowsTheCursor) {
  EXPECT_TRUE(FakeConsoleIsOpen());
  const ConsoleScreen &shown = FakeConsoleShown();
  EXPECT_EQ(CURSOR_NORMAL, shown.cursorShape);
  EXPECT_EQ(0x0F, shown.cells[24][79].attr);
  EXPECT_EQ(1, shown.cursorRow);
  LocalWrite("hi");
  EXPECT_EQ('h', FakeConsoleShown().cells[0][0].ch);
  EXPECT_EQ(0x07, FakeConsoleShown().cells[0][0].attr);
  EXPECT_EQ(3, FakeConsoleShown().cursorColumn);
}

TEST_F(ConsoleTest, EveryOperationIsSafeWithoutADisplay) {
  VideoShutdown();
  EXPECT_FALSE(FakeConsoleIsOpen());
  // Counted after the shutdown, so an equal count at the end proves that none of the calls below
  // pushed a picture to the closed display.
  int presents = FakeConsolePresents();
  testing::internal::CaptureStderr();
  LocalWrite("\x1b[2Jtext\a");
  LocalPlainWrite("plain\r\n");
  // Lies outside the 25 by 80 screen as well, so the range is tried together with the missing
  // display.
  LocalGotoXY(30, 90);
  LocalClearWindow();
  LocalCursorShape(0);
  DrawStatusLines();
  SaveScreen(0);
  RestoreScreen(0);
  EXPECT_FALSE(LocalKeyWaiting());
  EXPECT_EQ(-1, ReadLocalRawKey());
  // A second shutdown in a row must do no harm.
  VideoShutdown();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("plain\r\n", err);  // plain writes are not lost
  EXPECT_EQ(presents, FakeConsolePresents());
  EXPECT_TRUE(FakeConsoleBeepTimes().empty());
}

// A BEL in the text sounds once even with BeepsOn at 0, and takes no cell: the letters around it
// end up side by side.
TEST_F(ConsoleTest, BellSoundsTheSpeakerWhateverTheBeepsSetting) {
  Node.BeepsOn = 0;
  LocalWrite("a\ab");
  EXPECT_EQ(1u, FakeConsoleBeepTimes().size());
  EXPECT_EQ("ab", Row(1));
}

TEST_F(ConsoleTest, StatusLinesAreWhiteOnBlueAndPutEverythingBack) {
  Caller.UserName = "JOHN SMITH";
  // Leaves blink, red on green and a cursor away from home, so that each thing the drawing might
  // disturb has a value that can be told from the default.
  LocalWrite("\x1b[5;31;42mred\x1b[10;20H");
  DrawStatusLines();
  EXPECT_EQ("(F1)-(F7) Change Status Lines                              Tarnwick v2.09", Row(24));
  EXPECT_EQ("Current Date: 12/20/91  Current Time: 10:42  User: JOHN SMITH", Row(25));
  // All 80 columns are checked because the colour must also cover the padding after the text. 0x1F
  // is background 1 (blue) with foreground 15 (bright white).
  for (int c = 1; c <= 80; c++) {
    EXPECT_EQ(0x1F, Cell(24, c).attr) << c;
    EXPECT_EQ(0x1F, Cell(25, c).attr) << c;
  }
  const ScreenModel &m = LocalScreen();
  EXPECT_EQ(10, m.screen.cursorRow);
  EXPECT_EQ(20, m.screen.cursorColumn);
  // ANSI colour 31 is held in the attribute byte's order, where red is 4 and blue is 1.
  EXPECT_EQ(4, m.foreground);
  EXPECT_EQ(1, m.blink);
  EXPECT_EQ(0, m.background);  // the background is not put back
  EXPECT_EQ(0, m.statusDrawing);
  EXPECT_EQ(CURSOR_NORMAL, FakeConsoleShown().cursorShape);
  EXPECT_EQ("red", Row(1));
}

// Checks the text of pages 1 to 6 without drawing, through StatusLineText, then draws one page to
// see how control characters in a record reach the screen.
TEST_F(ConsoleTest, StatusPages) {
  Caller.User.SecurityLevel = 20;
  Connection.ConnectBps = 2400;
  Node.PageBell = 1;
  Node.BeepsOn = 0;
  Caller.User.DataPhone = "555-1234";
  Caller.User.VoicePhone = "555-9876";
  CallTime.Today = "12/20/91";
  CallTime.LogonTimeText = "10:40";
  // Six letters and a tail of NULs. The page shows eight stars, so neither the padding nor the
  // length of the password can be read from it.
  Caller.User.UserPassword = std::string("secret") + std::string(15, '\0');
  Caller.User.CityState = "SPRINGFIELD, IL";
  Caller.User.BirthDate = "01/15/70";
  Caller.User.TimesOn = 42;
  Caller.User.DownloadCount = 3;
  Caller.User.UploadCount = 1;
  // The fraction is cut off, not rounded up: 1234.5 is shown as 1234. The NaN below it comes out
  // as 0.
  Caller.User.DownloadKTotal = 1234.5;
  Caller.User.UploadKTotal = std::nan("");  // a damaged record
  Caller.User.SysopComment = "\x1b[2Jnice";
  Caller.User.DoorsEntered = 7;
  Caller.User.MessagesEntered = 9;
  Caller.User.ExpireDate = "00/00/00";
  // The allowance left may go below zero: 100 K a day less 250 K taken today is shown as -150.
  Caller.DailyDownloadK = 100;
  Caller.User.DownloadKToday = 250;
  dir->Write("CALLERS.NUM", std::string("\x39\x30\x00\x00", 4));  // 12345
  // Taken from the same function the page relies on, so the expected text does not depend on how
  // much time the fixture gives the caller.
  std::string minutes = std::to_string(CheckTimeLeft());
  struct Case {
    int page;
    std::string line1, line2;
  } cases[] = {
      {1, "Security Level: 20  Minutes Left: " + minutes + "  BPS Rate: 2400",
       "Node: 1  Page Bell On  Beeps Off  Disable Remote Off  Exit Next Off"},
      {2, "Data Phone: 555-1234  Voice Phone: 555-9876  Caller Number: 12345",
       "Log On Date: 12/20/91  Log On Time: 10:40  Password: ********"},
      {3, "City: SPRINGFIELD, IL  Birthdate: 01/15/70  Times On: 42",
       "Downloads: 3  Uploads: 1  Download K: 1234  Upload K: 0"},
      {4, "SysOp Comment: \x1b[2Jnice", "Doors Entered: 7  Messages Entered: 9  Expiration Date: 00/00/00"},
      {5, "Last Event Date: None  Last Event Time: None  Daily Download K Left:",
       "Next Event Date: None  Next Event Time: None   -150"},
      {6, "(Alt) Keys: N=Noise Log Off/L=Lock Out/P=Page Bell/J=DOS Jump/H=Hang Up/B=Beeps ",
       "(Alt) Keys: -+=Change Time/K=Remote Keyboard/U=User Rec/C=Chat Mode/X=Exit Next "},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.line1, StatusLineText(c.page, 1)) << c.page;
    EXPECT_EQ(c.line2, StatusLineText(c.page, 2)) << c.page;
  }
  // A comment holding ESC is drawn as cells: it clears nothing.
  LocalWrite("keep");
  Term.StatusPage = 4;
  DrawStatusLines();
  EXPECT_EQ("keep", Row(1));
  // The label "SysOp Comment: " fills 15 columns, so the ESC itself stands in column 16 as a plain
  // cell.
  EXPECT_EQ(0x1B, Cell(24, 16).ch);

  // A local log-on: no speed, no remote keyboard.
  Connection.LocalLogon = 1;
  // DropPending is what turns "Exit Next" to On. The remote keyboard entry leaves the line
  // altogether for a local log-on.
  Node.DropPending = 1;
  Node.PageBell = 0;
  EXPECT_EQ("Security Level: 20  Minutes Left: " + minutes + "  BPS Rate: Local", StatusLineText(1, 1));
  EXPECT_EQ("Node: 1  Page Bell Off  Beeps Off  Exit Next On", StatusLineText(1, 2));
  // Events shown when they are on.
  CallTime.EventsEnabled = 1;
  Node.NodeBuffer.LastEventDate = "12/19/91";
  Node.NodeBuffer.LastEventTime = "04:00";
  CallTime.NextEventDate = "12/21/91";
  CallTime.NextEventTime = "04:00";
  EXPECT_EQ("Last Event Date: 12/19/91  Last Event Time: 04:00  Daily Download K Left:", StatusLineText(5, 1));
}

// The number is a signed 32-bit value, low byte first. A missing file counts as 0, and showing the
// page must not create it.
TEST_F(ConsoleTest, TheCallerNumberIsReadAsTheFileHoldsItAndTheFileIsNeverMade) {
  EXPECT_EQ(0u, StatusLineText(2, 1).find("Data Phone:"));
  EXPECT_NE(std::string::npos, StatusLineText(2, 1).find("  Caller Number: 0"));
  EXPECT_FALSE(dir->Exists("CALLERS.NUM"));
  // These three bytes would give 12345 if the missing one were taken as zero; a short file counts
  // as 0 instead.
  dir->Write("CALLERS.NUM", std::string("\x39\x30\x00", 3));  // short
  EXPECT_NE(std::string::npos, StatusLineText(2, 1).find("  Caller Number: 0"));
  dir->Write("CALLERS.NUM", std::string("\xff\xff\xff\xff", 4));
  EXPECT_NE(std::string::npos, StatusLineText(2, 1).find("  Caller Number: -1"));
}

TEST_F(ConsoleTest, ResumingTheDisplayShowsTheModelAsItWas) {
  // The unfinished sequence at the end tests that the parser's state outlives the status lines,
  // the shutdown and the resume.
  LocalWrite("\x1b[5;1m\x1b[44mkept\x1b[3");  // a sequence cut off before its end
  DrawStatusLines();
  VideoShutdown();
  VideoResume();
  EXPECT_TRUE(FakeConsoleIsOpen());
  EXPECT_EQ("kept", Row(1));
  EXPECT_EQ('k', FakeConsoleShown().cells[0][0].ch);
  EXPECT_EQ(0x1F, FakeConsoleShown().cells[23][0].attr);
  EXPECT_EQ(5, FakeConsoleShown().cursorColumn);
  // Completes ESC[3 to ESC[31m. Blink (0x80), bright (0x08) and red (0x04) then add up to 0x8C.
  LocalWrite("1mX");  // the sequence goes on where it was
  EXPECT_EQ('X', Cell(1, 5).ch);
  EXPECT_EQ(0x8C, Cell(1, 5).attr);  // blinking bright red, the background as drawing left it
}

// The waiting image uses all 25 rows, and its modem box reaches down to row 25, so status lines
// would overwrite part of it.
TEST_F(ConsoleTest, StatusLinesStayAwayWhileWaitingForCalls) {
  Connection.WaitingForCall = 1;
  DrawStatusLines();
  EXPECT_EQ("", Row(24));
  EXPECT_EQ("", Row(25));
}

TEST_F(ConsoleTest, FunctionKeyPageFallsBackAfterThirtySeconds) {
  // An extended key arrives as a NUL followed by its scan code. PollLocalKey uses up both, answers
  // 0 and, for a page key, leaves LastExtendedKey at 0. Pages count from 0, so F3 selects page 2.
  FakeConsoleFeedKeys(std::string("\0", 1) + static_cast<char>(SCAN_F3));
  EXPECT_EQ(0, PollLocalKey());
  EXPECT_EQ(2, Term.StatusPage);
  EXPECT_EQ(0, Term.LastExtendedKey);
  EXPECT_EQ(0, Row(25).find("Log On Date: "));
  // Stops one millisecond short of the limit; the single millisecond added below makes exactly
  // 30000, which already counts as over.
  AdvanceFakeClock(29999);
  PollLocalKey();
  EXPECT_EQ(2, Term.StatusPage);
  AdvanceFakeClock(1);
  PollLocalKey();
  EXPECT_EQ(0, Term.StatusPage);
  EXPECT_EQ(0, Row(24).find("(F1)-(F7) Change Status Lines"));
}

TEST_F(ConsoleTest, SaveAndRestoreScreen) {
  LocalWrite("\x1b[1;33mbefore\x1b[12;7H");
  SaveScreen(1);
  LocalClearScreen();
  LocalWrite("during");
  RestoreScreen(1);
  EXPECT_EQ("before", Row(1));
  // ANSI yellow (33) is colour 6 in the attribute byte, and bold adds 8, giving 0x0E.
  EXPECT_EQ(0x0E, Cell(1, 1).attr);
  EXPECT_EQ(12, LocalScreen().screen.cursorRow);
  EXPECT_EQ(7, LocalScreen().screen.cursorColumn);
  // The slot is freed: a second restore changes nothing.
  LocalWrite("\x1b[2Jafter");
  RestoreScreen(1);
  EXPECT_EQ("after", Row(1));
}

// With argument 0 the cursor is hidden; with 1 its form depends on Editor.InsertCursor, so the
// switch has to be set before the call.
TEST_F(ConsoleTest, CursorShapeFollowsTheInsertSwitch) {
  LocalCursorShape(0);
  EXPECT_EQ(CURSOR_HIDDEN, FakeConsoleShown().cursorShape);
  Editor.InsertCursor = 1;
  LocalCursorShape(1);
  EXPECT_EQ(CURSOR_INSERT, FakeConsoleShown().cursorShape);
}

TEST_F(ConsoleTest, WaitingScreenImageBlocks) {
  const std::vector<uint8_t> &image = WaitForCallScreenImage();
  // Four blocks of six rows and one of a single row make the 25 rows. Each has a 6-byte header and
  // 160 bytes a row, two for each of 80 cells. This is an ASSERT because the loop below indexes by
  // these sizes.
  ASSERT_EQ(4 * (6 + 960) + (6 + 160), static_cast<int>(image.size()));
  size_t at = 0;
  for (int b = 0; b < WAIT_SCREEN_BLOCKS; b++) {
    int rows = b < 4 ? 6 : 1;
    // The header holds three 16-bit numbers, low byte first: columns, rows and the count of cell
    // bytes that follow.
    EXPECT_EQ(80, image[at] | image[at + 1] << 8);
    EXPECT_EQ(rows, image[at + 2] | image[at + 3] << 8);
    EXPECT_EQ(rows * 160, image[at + 4] | image[at + 5] << 8);
    at += 6 + rows * 160;
  }
}

// A double vertical line of a box, or one where two boxes meet.
static bool IsVerticalFrame(uint8_t ch) { return ch == 0xBA || ch == 0xCC || ch == 0xB9; }

TEST_F(ConsoleTest, WaitingScreenLayout) {
  ShowWaitForCallScreen();
  struct Case {
    int row, col;
    uint8_t ch, attr;
  } cells[] = {
      {1, 1, 0xC9, 0x03}, {1, 80, 0xBB, 0x03}, {5, 1, 0xC8, 0x03},   {5, 80, 0xBC, 0x03},
      {2, 1, 0xBA, 0x03}, {1, 2, 0xCD, 0x03},  {25, 27, 0xC8, 0x03}, {25, 54, 0xBC, 0x03},
      {7, 35, 'W', 0x0C}, {9, 37, 'C', 0x0C},  {7, 9, 'D', 0x0E},    {7, 57, '(', 0x0B},
      {7, 63, 'E', 0x0E}, {6, 55, 0xC9, 0x03}, {21, 80, 0xBC, 0x03}, {15, 1, ' ', 0x07},
  };
  for (const Case &c : cells) {
    EXPECT_EQ(c.ch, Cell(c.row, c.col).ch) << c.row << "," << c.col;
    EXPECT_EQ(c.attr, Cell(c.row, c.col).attr) << c.row << "," << c.col;
  }
  // Row gives '?' for the frame characters, so thirty of them stand before the title, which starts
  // in column 31.
  EXPECT_EQ(std::string(30, '?') + "( BBS Information )", Row(1).substr(0, 49));
  EXPECT_EQ(0x0A, Cell(1, 31).attr);  // titles in bright green
  EXPECT_NE(std::string::npos, Row(6).find("( System Status )"));
  EXPECT_NE(std::string::npos, Row(6).find("( Available Commands )"));
  EXPECT_NE(std::string::npos, Row(12).find("( Modem Session )"));
  EXPECT_NE(std::string::npos, Row(16).find("( Events )"));
  const char *labels[] = {"Date:", "Time:", "Status:", "Beeps:", "Page Bell:", "BPS Rate:", "Idle Time:"};
  // The labels are aligned on the right and end in column 13: "Date:" starts in column 9, "Idle
  // Time:" in column 4.
  for (int i = 0; i < 7; i++)
    EXPECT_EQ(labels[i], Row(7 + i).substr(13 - std::string(labels[i]).size(), std::string(labels[i]).size()));
  const char *commands[] = {"(Esc) Exit BBS",    "(L) Local Logon",   "(S) Snoop Logon",
                            "(Alt-J) DOS Shell", "(Alt-P) Page Bell", "(Alt-B) Beeps"};
  for (int i = 0; i < 6; i++) EXPECT_NE(std::string::npos, Row(7 + i).find(commands[i])) << commands[i];

  // Every field the waiting loop fills lies on blanks inside its box.
  const ScreenField fields[] = {
      WAIT_INFO_LINE1,      WAIT_INFO_LINE2,      WAIT_INFO_LINE3,      WAIT_DATE,           WAIT_TIME,
      WAIT_STATUS,          WAIT_BEEPS,           WAIT_PAGE_BELL,       WAIT_BPS_RATE,       WAIT_IDLE_TIME,
      WAIT_LAST_EVENT_DATE, WAIT_LAST_EVENT_TIME, WAIT_NEXT_EVENT_DATE, WAIT_NEXT_EVENT_TIME};
  for (const ScreenField &f : fields) {
    for (int c = f.column; c < f.column + f.width; c++) EXPECT_EQ(' ', Cell(f.row, c).ch) << f.row << "," << c;
    // From the end of the field only blanks may follow up to the box's edge. A field that ran past
    // its frame would meet some other character here.
    int c = f.column + f.width;
    while (c < 80 && Cell(f.row, c).ch == ' ') c++;
    EXPECT_TRUE(IsVerticalFrame(Cell(f.row, c).ch)) << f.row;
  }
  // The modem area fits its box exactly, with the frame in the columns just left and right of it,
  // so a longer line there would break the border.
  for (int r = WAIT_MODEM_TOP; r <= WAIT_MODEM_BOTTOM; r++) {
    EXPECT_TRUE(IsVerticalFrame(Cell(r, WAIT_MODEM_LEFT - 1).ch)) << r;
    EXPECT_TRUE(IsVerticalFrame(Cell(r, WAIT_MODEM_LEFT + WAIT_MODEM_WIDTH).ch)) << r;
  }
}

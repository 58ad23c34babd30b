// The sysop chat window's split screen for ANSI callers: each half in its
// own rows, word wrap and scrolling that stay inside a half, the divider
// with both names, and the caller's screen and question given back.  The
// line form for other callers is tested with the sysop keys.
#include "sysop/chatwindow.h"

#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "platform/console_keys.h"
#include "platform/serial.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

namespace {

class SplitScreenChat : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board"});
    Caller.RecordNumber = StoreUser(StandardUser());
    ASSERT_EQ(0, LoadUser());
    TakeName("JOHN SMITH");
    SystemConfig.SysopNameMixed = "Pat Sysop";
    Caller.TerminalType = TerminalKind::AnsiColour;
    Caller.LoggedOn = 1;
    Caller.FullyLoggedOn = 1;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 60 * 60;
    Node.NodeBuffer.Status = 'd';
    Sent();
  }
  static std::string AltC() { return std::string(1, '\0') + static_cast<char>(SCAN_ALT_C); }
  /* Chat opened at once; the caller's keys a second later, the sysop's
  ** two, his ESC at four.  What the caller was sent. */
  std::string Chat(const std::string &callerKeys, const std::string &sysopKeys) {
    int64_t now = MonotonicMs();
    FakeConsoleFeedKeys(AltC());
    FakeSerialFeedAt(now + 1000, callerKeys);
    FakeConsoleFeedKeysAt(now + 2000, sysopKeys);
    FakeConsoleFeedKeysAt(now + 4000, "\x1b");
    EXPECT_EQ(0, PollLocalKey());
    return Sent();
  }
  /* The caller's screen as the split screen left it: what he was sent up
  ** to the painting of his old screen, through an ANSI interpreter. */
  static ScreenModel SplitScreenOf(const std::string &sent) {
    size_t repaint = sent.rfind("\x1b[2J");
    ScreenModel m;
    ScreenReset(&m);
    ScreenWrite(&m, sent.substr(0, repaint));
    return m;
  }
  static std::string Row(const ScreenModel &m, int row) { return ScreenRowText(&m, row); }
};

}  // namespace

TEST_F(SplitScreenChat, EachHalfKeepsToItsRows) {
  std::string sent = Chat(
      "hello sysop\r\x1b"
      "fine\b\bne",
      "hi there\rhow are you");
  ScreenModel m = SplitScreenOf(sent);
  EXPECT_EQ(BROKEN_IN_TEXT, Row(m, 1));
  EXPECT_EQ("hi there", Row(m, 2));
  EXPECT_EQ("how are you", Row(m, 3));
  // The divider's line is code page 437's horizontal line, which a row's
  // text shows as '?'.
  std::string divider = Row(m, 12);
  EXPECT_EQ(0u, divider.find("??? Pat Sysop ?")) << divider;
  EXPECT_EQ(divider.size() - 15, divider.find(" John Smith ???")) << divider;
  EXPECT_EQ(79u, divider.size());
  EXPECT_EQ(0xC4, m.screen.cells[11][0].ch);
  EXPECT_EQ(0xC4, m.screen.cells[11][78].ch);
  EXPECT_EQ("hello sysop", Row(m, 13));
  EXPECT_EQ("fine", Row(m, 14));  // two backspaces and "ne"; his ESC is text-free
  EXPECT_EQ("", Row(m, 11));
  // The sysop's lines in green, the caller's in cyan.
  EXPECT_EQ(0x0A, m.screen.cells[1][0].attr & 0x0F);
  EXPECT_EQ(0x0B, m.screen.cells[12][0].attr & 0x0F);
  EXPECT_EQ(0, Term.SysopChatActive);
  EXPECT_EQ('d', NodeOnDisk(1).Status);
}

TEST_F(SplitScreenChat, WrapAndScrollStayInsideTheHalf) {
  // 70 characters and a word that does not fit: it starts the next row.
  std::string longLine = std::string(70, 'a') + " wrapped";
  std::string sysop;
  for (int i = 1; i <= 12; i++) sysop += "line " + std::to_string(i) + "\r";
  ScreenModel m = SplitScreenOf(Chat(longLine + "ok", sysop));
  EXPECT_EQ(std::string(70, 'a'), Row(m, 13));
  EXPECT_EQ("wrappedok", Row(m, 14));
  // The notice and twelve lines in an eleven-row half: when it was full
  // it started again from its top with its last five lines (6-10), and
  // the divider is whole.
  EXPECT_EQ("line 6", Row(m, 1));
  EXPECT_EQ("line 10", Row(m, 5));
  EXPECT_EQ("line 12", Row(m, 7));
  EXPECT_EQ("", Row(m, 8));
  EXPECT_EQ("", Row(m, 11));
  EXPECT_EQ(0u, Row(m, 12).find("??? Pat Sysop ?"));
  EXPECT_EQ(std::string(70, 'a'), Row(m, 13));
  // A word longer than a line is cut at the edge; no row reaches column 80.
  m = SplitScreenOf(Chat(std::string(100, 'b'), ""));
  EXPECT_EQ(std::string(78, 'b'), Row(m, 13));
  EXPECT_EQ(std::string(22, 'b'), Row(m, 14));
}

// The caller was at a question: afterwards his screen is as it was, then
// he is told chat ended and gets the question with what he had typed.
TEST_F(SplitScreenChat, TheCallersScreenAndQuestionComeBack) {
  SetColor(COLOR_RED);
  Print(1, "Some earlier line");
  int64_t now = MonotonicMs();
  Type("HE");
  FakeConsoleFeedKeysAt(now + 1000, AltC());
  FakeConsoleFeedKeysAt(now + 2000, "hi\r\x1b");
  FakeSerialFeedAt(now + 3000, "LLO\r");
  SetColor(COLOR_YELLOW);
  InputLine(0, 0, 0, "Command", "");
  EXPECT_EQ("HELLO", Term.InputBuffer);
  std::string sent = Sent();
  ScreenModel after;
  ScreenReset(&after);
  ScreenWrite(&after, sent.substr(sent.rfind("\x1b[2J")));
  EXPECT_EQ("Some earlier line", Row(after, 1));
  EXPECT_EQ(0x0C, after.screen.cells[0][0].attr & 0x0F);  // in its red
  EXPECT_EQ("Command? HE", Row(after, 2));
  EXPECT_EQ(CHAT_ENDED_TEXT, Row(after, 3));
  EXPECT_EQ("Command? HELLO", Row(after, 5));
  // The console shows the same screen again, the status lines below it.
  EXPECT_EQ("Some earlier line", ScreenRowText(&LocalScreen(), 1));
}

// The caller gets back what he was shown, not the console: a line only
// the sysop saw (the page's) stays off his screen, one only the caller was
// sent (a door's, through the relay) stays on it, and the console keeps
// its own screen.
TEST_F(SplitScreenChat, TheCallerGetsBackHisOwnScreenNotTheConsoles) {
  ClearScreen();
  Print(1, "Paging SysOp");
  LocalWrite("(Space)=answer page\r\n");
  SendRemote("A door's line\r\n");
  std::string sent = Chat("", "hi");
  ScreenModel after;
  ScreenReset(&after);
  ScreenWrite(&after, sent.substr(sent.rfind("\x1b[2J")));
  EXPECT_EQ("Paging SysOp", Row(after, 1));
  EXPECT_EQ("A door's line", Row(after, 2));
  for (int row = 1; row <= WINDOW_ROWS; row++) EXPECT_EQ(std::string::npos, Row(after, row).find("answer page")) << row;
  EXPECT_EQ("(Space)=answer page", ScreenRowText(&LocalScreen(), 2));
}

// After more output than the line keeps of it, the screen given back is
// still the last lines the caller was sent, each in its row.
TEST_F(SplitScreenChat, TheLastLinesOfALongOutputComeBack) {
  auto numbered = [](int n) { return "Line " + std::to_string(n) + " of a long list, each in its own row"; };
  std::string lines;
  for (int n = 1; n <= 4000; n++) lines += numbered(n) + "\r\n";
  SendRemote(lines);
  std::string sent = Chat("", "hi");
  ScreenModel after;
  ScreenReset(&after);
  ScreenWrite(&after, sent.substr(sent.rfind("\x1b[2J")));
  int last = 0;
  for (int row = 1; row <= WINDOW_ROWS; row++)
    if (Row(after, row) == numbered(4000)) last = row;
  ASSERT_GT(last, 15) << ScreenDump(&after);
  for (int row = 1; row <= last; row++) EXPECT_EQ(numbered(4000 - last + row), Row(after, row));
}

// A window the terminal reported as 60 x 17: the halves fit into it.
TEST_F(SplitScreenChat, TheHalvesFitASmallerWindow) {
  SerialCallerInfo small;
  small.columns = 60;
  small.rows = 17;
  FakeSerialSetCallerInfo(small);
  ScreenModel m = SplitScreenOf(Chat(std::string(70, 'c'), "hi"));
  FakeSerialSetCallerInfo(SerialCallerInfo());
  EXPECT_EQ(BROKEN_IN_TEXT, Row(m, 1));
  EXPECT_EQ("hi", Row(m, 2));
  EXPECT_EQ(59u, Row(m, 9).size());  // the divider
  EXPECT_EQ(0u, Row(m, 9).find("??? Pat Sysop ?"));
  EXPECT_EQ(std::string(58, 'c'), Row(m, 10));
  EXPECT_EQ(std::string(12, 'c'), Row(m, 11));
  for (int row = 18; row <= WINDOW_ROWS; row++) EXPECT_EQ("", Row(m, row)) << row;
}

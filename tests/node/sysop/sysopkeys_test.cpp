// The sysop keys: time given and taken, the keys that end a call, the
// node settings and their status lines, the caller's keyboard, Exit Next,
// the on-line user edit, the shell, the chat window and the ring watch.
#include "sysop/sysopkeys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "../session/callfixture.h"
#include "call/home.h"
#include "call/state.h"
#include "lifecycle/timelimits.h"
#include "platform/console_keys.h"
#include "startup/datafiles.h"
#include "startup/startup.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/termstate.h"
#include "users/limits.h"
#include "users/userfile.h"

namespace {

// Each test puts a stored caller in the middle of a call, feeds the fake console a scan code and
// lets PollLocalKey act on it. The results are then read from the shared globals (Caller,
// CallTime, Term, Node, Connection), the bytes sent to the caller, the local screen, the log and
// the records on disk. A key that may end the run goes through PressToEnd, which gives the exit
// code, or -1 when the run goes on. Time is the fake clock's, so keys and serial bytes can be set
// to arrive seconds ahead while one prompt waits.
class SysopKeyTest : public CallTest {
 protected:
  // The order matters: the limits file must exist before LookupLimits, and RecordNumber must be
  // set before LoadUser. The closing Sent() throws away what has gone out so far, so a test sees
  // its own output alone.
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Support"});
    WriteLimits({{20, 60}, {30, 90}, {255, 120}});
    Caller.RecordNumber = StoreUser(StandardUser());
    ASSERT_EQ(0, LoadUser());
    LookupLimits();
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    Caller.Identified = 1;
    Caller.FullyLoggedOn = 1;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 60 * 60;
    HomeDirectory = dir->path();
    Sent();
  }
  void TearDown() override {
    // Takes out the runner a test may have put in, or the next test's shell would run it too.
    InstallShellRunner(nullptr);
    CallTest::TearDown();
  }
  // An extended key is two bytes, a NUL and then the scan code. The NUL is built by count because
  // a plain string literal would end at it.
  static std::string Key(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
  /* The sysop presses an extended key; the poll's answer. */
  static int Press(int scan) {
    FakeConsoleFeedKeys(Key(scan));
    return PollLocalKey();
  }
  // For keys that may end the run: the exit is caught and comes back as a code, where Press would
  // take the test down with it.
  int PressToEnd(int scan) {
    return ExitCodeOf([scan] { Press(scan); });
  }
  // The flag is raised for the one call and left at 0 whatever it was before, so a test cannot
  // rely on a value of its own across this.
  static int MinutesLeft() {
    CallTime.TimeCheckSuspended = 1;
    int left = CheckTimeLeft();
    CallTime.TimeCheckSuspended = 0;
    return left;
  }
  // With the logon moved to now, no time is used yet and the allowance is exactly what is left: 15
  // gives 900 seconds.
  static void LeaveMinutes(int minutes) {
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = minutes * 60;
  }
  std::string StatusRow(int row) { return ScreenRowText(&LocalScreen(), row); }
};

}  // namespace

/* ------------------------------------------------------------- time */

TEST_F(SysopKeyTest, TimeKeysGiveAndTakeOneMinuteUnderSixteenElseFive) {
  // The step depends on the minutes left before the key: 15 becomes 16, but 16 becomes 21, and
  // taking from 16 gives 11.
  struct Case {
    int left, scan, after;
  } cases[] = {
      {10, SCAN_ALT_EQUALS, 11}, {30, SCAN_ALT_EQUALS, 35}, {15, SCAN_ALT_EQUALS, 16}, {16, SCAN_ALT_EQUALS, 21},
      {10, SCAN_ALT_MINUS, 9},   {30, SCAN_ALT_MINUS, 25},  {16, SCAN_ALT_MINUS, 11},
  };
  for (const Case &c : cases) {
    LeaveMinutes(c.left);
    // The page is up before the key, so the row checked below must have been redrawn by the key
    // itself.
    SelectStatusPage(1);
    EXPECT_EQ(0, Press(c.scan));
    EXPECT_EQ(c.after, MinutesLeft()) << c.left << " " << c.scan;
    EXPECT_NE(std::string::npos, StatusRow(24).find("Minutes Left: " + std::to_string(c.after))) << StatusRow(24);
  }
}

TEST_F(SysopKeyTest, KeysThatNeedACallerDoNothingWhileWaitingForCalls) {
  Connection.WaitingForCall = 1;
  int64_t logonTime = CallTime.LogonTime;
  for (int scan :
       {SCAN_ALT_EQUALS, SCAN_ALT_MINUS, SCAN_ALT_L, SCAN_ALT_H, SCAN_ALT_C, SCAN_ALT_X, SCAN_ALT_N, SCAN_ALT_U}) {
    EXPECT_EQ(-1, PressToEnd(scan)) << scan;  // the run goes on
    // The key is used up, not passed on as an editing key.
    EXPECT_EQ(0, Term.LastExtendedKey) << scan;
  }
  EXPECT_EQ(logonTime, CallTime.LogonTime);
  EXPECT_EQ(0, NodeOnDisk(1).DropToDos);
  EXPECT_EQ("", Log());
  EXPECT_EQ("", Sent());
}

TEST_F(SysopKeyTest, TheKeyBlockSwitchSwallowsEveryExtendedKey) {
  EXPECT_EQ(0, Press(SCAN_UP));
  EXPECT_EQ(SCAN_UP, Term.LastExtendedKey);  // not a sysop key: kept for the editor

  Term.KeyBlock = 1;
  EXPECT_EQ(-1, PressToEnd(SCAN_ALT_H));
  EXPECT_EQ(0, Press(SCAN_UP));
  // The Up kept from the first press is cleared too, so the editor cannot act on an old key.
  EXPECT_EQ(0, Term.LastExtendedKey);
  Press(SCAN_F3);
  EXPECT_EQ(0, Term.StatusPage);
  // Blocked keys are still read from the console; left in its queue they would act once the block
  // is lifted.
  EXPECT_EQ(0, FakeConsolePendingKeys());
}

/* ------------------------------------------------- ending the call */

TEST_F(SysopKeyTest, HangUpAndNoiseCloseOutAndEndWithoutAWord) {
  struct Case {
    int scan;
    const char *logText;
  } cases[] = {{SCAN_ALT_H, "(Alt-H) Log Off by SysOp"}, {SCAN_ALT_N, "(Alt-N) Log Off by SysOp"}};
  for (const Case &c : cases) {
    NextCall();
    // The first case ended its call, so the second needs the caller loaded and logged on anew.
    // Record 0 is the one SetUp stored.
    Caller.RecordNumber = 0;
    ASSERT_EQ(0, LoadUser());
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    Caller.FullyLoggedOn = 1;
    CallTime.LogonTime = ClockSeconds() - 125;
    CallTime.AllowedSeconds = 3600;
    Sent();
    // The count runs on over both cases, so it is the difference that is checked.
    int drops = FakeSerialDtrDrops();
    EXPECT_EQ(0, PressToEnd(c.scan));
    std::string sent = Sent();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ("ATH1\r", sent.substr(sent.size() - 5));
    // Alt-H says nothing; Alt-N sends at most 39 bytes of noise.
    if (c.scan == SCAN_ALT_H) {
      EXPECT_EQ(5u, sent.size());
    }
    EXPECT_LE(sent.size(), 39u + 5u);
    EXPECT_EQ(drops + 1, FakeSerialDtrDrops());
    EXPECT_TRUE(Logged(c.logText));
    EXPECT_TRUE(Logged("JOHN SMITH Forced Off"));
    // 125 seconds count as 2 whole minutes.
    EXPECT_EQ(2, RecordOf(0).MinutesUsedToday);  // closed out: 125 seconds
  }
}

TEST_F(SysopKeyTest, LockOutSavesLevelZeroOnceTheCallerIsAtTheMenu) {
  Caller.FullyLoggedOn = 0;  // still in the logon
  EXPECT_EQ(-1, PressToEnd(SCAN_ALT_L));
  EXPECT_EQ("", Log());

  Caller.FullyLoggedOn = 1;
  EXPECT_EQ(0, PressToEnd(SCAN_ALT_L));
  EXPECT_NE(std::string::npos, AllSent().find("\r\n\r\nYou have been Locked Out!\r\n\r\n"));
  EXPECT_TRUE(Logged("Lock Out Completed ..."));
  // Read from the user file, not the session: the level must be there after the call is gone.
  EXPECT_EQ(0, RecordOf(Caller.RecordNumber).SecurityLevel);
}

TEST_F(SysopKeyTest, AKeyPressedWhileTheCallEndsDoesNotEndItAgain) {
  // This flag keeps a close-out under way from being started a second time by Alt-H or Alt-N.
  Connection.EndingCall = 1;
  EXPECT_EQ(-1, PressToEnd(SCAN_ALT_H));
  EXPECT_EQ(-1, PressToEnd(SCAN_ALT_N));
  EXPECT_EQ("", Log());
}

/* -------------------------------------------------- node settings */

TEST_F(SysopKeyTest, PageBellAndBeepsToggleTheirStatusLineAndOutliveTheRun) {
  // The two start out opposite, so a key that changed the wrong setting would show in the status
  // line.
  Node.PageBell = 1;
  Node.BeepsOn = 0;
  Press(SCAN_F2);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Page Bell On  Beeps Off"));
  Press(SCAN_ALT_P);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Page Bell Off  Beeps Off"));
  Press(SCAN_ALT_B);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Page Bell Off  Beeps On"));

  // The node's next run finds both settings in its record.
  EXPECT_EQ(0, PressToEnd(SCAN_ALT_H));
  // The session is cleared and the files reopened so that the values can only come from the node's
  // record. One ends at 0 and the other at 1, so a merely zeroed Node would not pass.
  ClearSessionState();
  CloseDataFiles();
  OpenDataFiles();
  EXPECT_EQ(0, Node.PageBell);
  EXPECT_EQ(1, Node.BeepsOn);
}

TEST_F(SysopKeyTest, TheCallersKeyboardOffKeepsHisKeysOutAndOnThrowsThemAway) {
  Press(SCAN_F2);
  Press(SCAN_ALT_K);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Disable Remote On"));
  Type("abc");
  // The sysop's key comes two seconds after the caller's, so a GetKey that still listened to the
  // line would return 'a' first.
  FakeConsoleFeedKeysAt(MonotonicMs() + 2000, "z");
  EXPECT_EQ('z', GetKey());  // the caller's typing had no effect
  EXPECT_EQ(3, FakeSerialPending());
  Press(SCAN_ALT_K);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Disable Remote Off"));
  EXPECT_EQ(0, FakeSerialPending());  // what he typed meanwhile is gone
  Type("q");
  EXPECT_EQ('q', GetKey());
}

TEST_F(SysopKeyTest, ExitNextTogglesTheOwnDropFlagAndStopsTheNodeAfterTheCall) {
  SelectStatusPage(1);
  Press(SCAN_ALT_X);
  EXPECT_EQ(1, NodeOnDisk(1).DropToDos);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Exit Next On"));
  Press(SCAN_ALT_X);
  EXPECT_EQ(0, NodeOnDisk(1).DropToDos);
  EXPECT_NE(std::string::npos, StatusRow(25).find("  Exit Next Off"));
  Press(SCAN_ALT_X);
  // The third press leaves the flag on, and the end of the call then gives exit code 4 where it is
  // otherwise 0.
  EXPECT_EQ(4, PressToEnd(SCAN_ALT_H));
}

/* ------------------------------------------------- on-line user edit */

namespace {

/* The sysop's keys of a whole edit: four registration rows, then the level. */
std::string EditKeys(const std::string &rows, const std::string &level) {
  // The rows bring their own Returns and the level gets one here, so an empty level is a bare
  // Return.
  return std::string(1, '\0') + static_cast<char>(SCAN_ALT_U) + rows + level + "\r";
}

}  // namespace

TEST_F(SysopKeyTest, UserEditSuspendsTheCallerAndLeavesHisHalfTypedAnswer) {
  LocalWrite("\x1b[5;1HThe caller's screen");
  Type("hel");
  // Row 1: "a b" marks conferences 0 and 2; rows 2-4 keep their flags.
  FakeConsoleFeedKeysAt(MonotonicMs() + 1000, EditKeys("a b\r\r\r\r", "30"));
  FakeSerialFeedAt(MonotonicMs() + 5000, "lo\r");
  // The prompt polls the local keyboard while it waits, so the whole edit runs inside this call,
  // between "hel" and "lo".
  InputLine(20, 0, 0, "Say", "");
  EXPECT_EQ("hello", Term.InputBuffer);

  std::string sent = AllSent();
  // Six rubouts, one for each character of "(Wait)".
  EXPECT_NE(std::string::npos, sent.find("(Wait)\b \b\b \b\b \b\b \b\b \b\b \b"));
  EXPECT_EQ(std::string::npos, sent.find("Confs"));  // the edit stays on the local screen
  EXPECT_EQ(std::string::npos, sent.find("Security"));
  EXPECT_TRUE(FakeConsoleEverShowed(" Security Lvl? 30"));
  EXPECT_TRUE(Logged("Online User Update by SysOp"));
  EXPECT_EQ("X X" + std::string(47, ' '), Caller.RegisteredFlags.substr(0, 50));
  EXPECT_EQ(30, Caller.User.SecurityLevel);
  // Level 30 has 90 minutes in the limits SetUp wrote, so the hour of level 20 is replaced during
  // the call.
  EXPECT_EQ(90 * 60, CallTime.AllowedSeconds);  // the new level's limits
  EXPECT_EQ(0, Connection.RemoteSuspended);
  // The screen is back as it was and the answer went on where it was.
  EXPECT_EQ("The caller's screenSay? hello", ScreenRowText(&LocalScreen(), 5));
}

TEST_F(SysopKeyTest, UserEditLevelAnswers) {
  // Numbers above 255 are held to 255, an empty or non-numeric answer keeps level 20, and zero or
  // less locks the caller out and ends the run.
  struct Case {
    const char *answer;
    int level;
    bool ends;
  } cases[] = {
      {"30", 30, false},  {"300", 255, false}, {"", 20, false},
      {"abc", 20, false}, {"x5", 20, false},  // a digit later in the answer is no level: the caller keeps his
      {"0", 0, true},     {"-3", 0, true},
  };
  for (const Case &c : cases) {
    NextCall();
    Caller.RecordNumber = 0;
    ASSERT_EQ(0, LoadUser());
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    Caller.FullyLoggedOn = 1;
    CallTime.AllowedSeconds = 3600;
    Sent();
    int code = ExitCodeOf([&] {
      FakeConsoleFeedKeys(EditKeys("\r\r\r\r", c.answer));
      PollLocalKey();
    });
    EXPECT_EQ(c.ends ? 0 : -1, code) << c.answer;
    // After a lock out the level is looked for on disk; otherwise the session must have it.
    EXPECT_EQ(c.level, c.ends ? RecordOf(0).SecurityLevel : Caller.User.SecurityLevel) << c.answer;
    if (c.ends) {
      // The caller was told to wait and then lost the line: no message.
      std::string sent = Sent();
      EXPECT_EQ(std::string::npos, sent.find("Locked Out")) << sent;
      // No rubouts follow "(Wait)" here, because the edit never returns to the prompt.
      EXPECT_EQ("(Wait)ATH1\r", sent);
      EXPECT_TRUE(Logged("Lock Out Completed ..."));
      EXPECT_TRUE(FakeConsoleEverShowed("You have been Locked Out!"));
    }
  }
}

TEST_F(SysopKeyTest, UserEditKeepsAHiddenAnswerHiddenAndTheQueuedAnswers) {
  Term.HideInput = 1;
  Type("se");
  FakeConsoleFeedKeysAt(MonotonicMs() + 1000, EditKeys("\r\r\r\r", ""));
  FakeSerialFeedAt(MonotonicMs() + 5000, "cret\r");
  InputLine(12, 0, 0, "Password", "");
  EXPECT_EQ("secret", Term.InputBuffer);
  EXPECT_EQ(std::string::npos, AllSent().find("cret"));
  EXPECT_NE(std::string::npos, AllSent().find("****"));

  // ... and answers queued for later prompts are not the edit's answers.
  Term.StackedInput = "Y~N";
  Term.TypeAheadBuffer = "ab";
  FakeConsoleFeedKeys(EditKeys("\r\r\r\r", "30"));
  // Had the edit read the queued answers, "Y" would have gone into its first row and the level
  // would not have come out as 30.
  PollLocalKey();
  EXPECT_EQ(30, Caller.User.SecurityLevel);
  EXPECT_EQ("Y~N", Term.StackedInput);
  EXPECT_EQ("ab", Term.TypeAheadBuffer);
}

TEST_F(SysopKeyTest, UserEditWaitsForTheMenuAndStaysOutOfTheEditor) {
  // The chat window and terminal kind 2 bar the edit only together; either one alone lets it
  // through.
  struct Case {
    int fullyLoggedOn, editor, terminal, chat;
    bool edits;
  } cases[] = {
      {0, 0, 0, 0, false}, {1, 1, 0, 0, false}, {1, 0, 2, 1, false}, {1, 0, 0, 1, true}, {1, 0, 2, 0, true},
  };
  for (const Case &c : cases) {
    Caller.FullyLoggedOn = c.fullyLoggedOn;
    Editor.EditorActive = c.editor;
    Caller.TerminalType = static_cast<TerminalKind>(c.terminal);
    Term.SysopChatActive = c.chat;
    Sent();
    // A refused edit leaves its Returns in the console queue, so they are drained below before the
    // next case.
    FakeConsoleFeedKeys(EditKeys("\r\r\r\r", ""));
    PollLocalKey();
    EXPECT_EQ(c.edits, Sent().find("(Wait)") != std::string::npos) << c.fullyLoggedOn << c.editor << c.terminal;
    while (FakeConsolePendingKeys() > 0) PollLocalKey();
  }
}

/* --------------------------------------------------------- the shell */

namespace {

// Starts at -1 so that a runner that was never called is not taken for a closed console.
int consoleOpenInShell = -1;

/* The sysop spends ten minutes in the shell. */
int TenMinuteShell() {
  consoleOpenInShell = FakeConsoleIsOpen();
  // In milliseconds, 600000 in all.
  AdvanceFakeClock(10 * 60 * 1000);
  return 0;
}

}  // namespace

TEST_F(SysopKeyTest, TheShellCostsTheCallerNeitherTimeNorIdlePeriod) {
  InstallShellRunner(TenMinuteShell);
  LeaveMinutes(30);
  LocalWrite("\x1b[5;1HThe caller's screen");
  StartIdlePeriod();
  // Taken before the shell, since the deadline must move on by exactly the ten minutes spent
  // there.
  int64_t idleDeadline = Term.IdleDeadline;
  EXPECT_EQ(0, Press(SCAN_ALT_J));

  EXPECT_EQ(0, consoleOpenInShell);  // the terminal belonged to the shell
  EXPECT_EQ(1, FakeConsoleIsOpen());
  EXPECT_TRUE(FakeConsoleEverShowed("Type 'EXIT' to Return to Tarnwick ..."));
  EXPECT_EQ("The caller's screen", ScreenRowText(&LocalScreen(), 5));
  std::string erase;
  // "(SysOp Shelling, Wait)" has 22 characters, each rubbed out.
  for (int i = 0; i < 22; i++) erase += "\b \b";
  EXPECT_EQ("(SysOp Shelling, Wait)" + erase, Sent());
  // Still 30 although the clock went on ten minutes: the shell's time is not charged.
  EXPECT_EQ(30, MinutesLeft());
  EXPECT_EQ(idleDeadline + 10 * 60 * 1000, Term.IdleDeadline);
  EXPECT_TRUE(Logged("SysOp Shelled to DOS"));
}

TEST_F(SysopKeyTest, TheShellWhileWaitingForCallsTellsNoCallerAndLogsNothing) {
  InstallShellRunner(TenMinuteShell);
  Connection.WaitingForCall = 1;
  // The console is closed and opened again around the shell, so a cursor hidden before must be
  // hidden again afterwards.
  LocalCursorShape(0);
  Press(SCAN_ALT_J);
  EXPECT_EQ("", Sent());
  EXPECT_EQ("", Log());
  EXPECT_EQ(CURSOR_HIDDEN, FakeConsoleShown().cursorShape);
}

// No runner is installed here, so a real process is started from COMSPEC. The script writes to a
// relative name, which also shows that the shell starts in the test's directory.
TEST_F(SysopKeyTest, TheShellRunsTheCommandInterpreter) {
  dir->Write("shell.sh", "#!/bin/sh\necho ran > shell-ran\n");
  ASSERT_EQ(0, chmod("shell.sh", 0700));
  const char *was = getenv("COMSPEC");
  // Copied before setenv, which may make the pointer from getenv invalid.
  std::string saved = was ? was : "";
  setenv("COMSPEC", (dir->path() + "/shell.sh").c_str(), 1);
  Press(SCAN_ALT_J);
  if (was)
    setenv("COMSPEC", saved.c_str(), 1);
  else
    unsetenv("COMSPEC");
  EXPECT_EQ("ran\n", dir->Read("shell-ran"));
  EXPECT_EQ(1, FakeConsoleIsOpen());
}

/* --------------------------------------------------------- sysop chat */

TEST_F(SysopKeyTest, ChatRunsUntilTheSysopsEscAndRenewsTheIdlePeriod) {
  Node.NodeBuffer.Status = 'd';
  Type("hi\r\x1b");  // the caller's ESC does not close the window
  FakeConsoleFeedKeys(Key(SCAN_ALT_C));
  FakeConsoleFeedKeysAt(MonotonicMs() + 1000, "hello\r");
  // The sysop's ESC is what ends the chat, well after the caller's own ESC has been read.
  FakeConsoleFeedKeysAt(MonotonicMs() + 400000, "\x1b");  // longer than the idle limit
  EXPECT_EQ(0, PollLocalKey());
  std::string sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("hi\r\nhello\r\n")) << sent;
  EXPECT_EQ(0, Term.SysopChatActive);
  EXPECT_EQ('d', NodeOnDisk(1).Status);
  // IdleLimit is in seconds and the deadline in milliseconds; the period starts afresh when the
  // chat closes.
  EXPECT_EQ(MonotonicMs() + SystemConfig.IdleLimit * 1000, Term.IdleDeadline);
}

// Chat that breaks into a question: the caller is told, and gets his
// question back with what he had typed of it.
TEST_F(SysopKeyTest, ChatTellsTheCallerAndGivesHisQuestionBack) {
  Node.NodeBuffer.Status = 'd';
  // One start time for all that follows: the chat opens at one second, closes at two, and the rest
  // of the answer comes at three.
  int64_t now = MonotonicMs();
  Type("HE");
  FakeConsoleFeedKeysAt(now + 1000, Key(SCAN_ALT_C));
  FakeConsoleFeedKeysAt(now + 2000, "hi\r\x1b");
  FakeSerialFeedAt(now + 3000, "LLO\r");
  InputLine(0, 0, 0, "Command", "");
  EXPECT_EQ("HELLO", Term.InputBuffer);
  std::string sent = Sent();
  size_t broken = sent.find("The SysOp has Broken In for a Chat ...");
  size_t ended = sent.find("Chat Ended, Back to the BBS ...");
  ASSERT_NE(std::string::npos, broken) << sent;
  ASSERT_NE(std::string::npos, ended) << sent;
  EXPECT_LT(sent.find("Command? HE"), broken);
  EXPECT_NE(std::string::npos, sent.find("hi\r\n", broken));
  // Searched from the end notice on, so the prompt sent before the chat cannot satisfy it.
  EXPECT_NE(std::string::npos, sent.find("Command? HELLO", ended)) << sent;
}

/* ----------------------------------------------------- the ring watch */

TEST_F(SysopKeyTest, ARingInASnoopLogonHoldsTheNoticeUntilEnter) {
  Connection.LocalLogon = 1;
  Connection.WatchRings = 1;
  LocalGotoXY(7, 9);
  // The word comes in two pieces over two polls, so the watch must keep what it has read between
  // them.
  FakeSerialFeed("\r\nRI");
  EXPECT_EQ(0, PollLocalKey());  // half a ring is no ring
  EXPECT_FALSE(FakeConsoleEverShowed(std::string(RING_NOTICE_LINE1).substr(0, 64)));

  int64_t start = MonotonicMs();
  // The length is given because of the NUL inside: these are an 'a' and the two bytes of Alt-H.
  FakeConsoleFeedKeysAt(start + 5000, std::string("a\0\x23", 3));  // ignored, even Alt-H
  FakeConsoleFeedKeysAt(start + 9000, "\r");
  FakeSerialFeed("NG\r\n");
  EXPECT_EQ(0, PollLocalKey());
  // The poll itself waits for the Enter; the keys at five seconds did not release it.
  EXPECT_GE(MonotonicMs(), start + 9000);
  EXPECT_TRUE(FakeConsoleEverShowed(std::string(RING_NOTICE_LINE1).substr(0, 64)));
  EXPECT_TRUE(FakeConsoleEverShowed(std::string(RING_NOTICE_LINE2).substr(0, 52)));
  EXPECT_EQ(0, FakeConsolePendingKeys());
  // Emptied, or the same ring would bring the notice up again at the next poll.
  EXPECT_EQ("", Connection.RingWatchBuffer);
  // The cursor is back and the status lines are drawn over the notice.
  EXPECT_EQ(7, LocalScreen().screen.cursorRow);
  EXPECT_EQ(9, LocalScreen().screen.cursorColumn);
  // Row 24 on the screen is index 23 here; the attribute is bright white on blue.
  EXPECT_EQ(0x1F, LocalScreen().screen.cells[23][0].attr);
  EXPECT_EQ("", Log());
}

// All 150 bytes are taken off the line, but the buffer is cut to between 50 and 100. It cannot
// grow without end, yet it keeps enough to join up a ring that arrives in pieces.
TEST_F(SysopKeyTest, TheRingWatchKeepsOnlyTheLastModemText) {
  Connection.LocalLogon = 1;
  Connection.WatchRings = 1;
  FakeSerialFeed(std::string(150, 'x'));
  PollLocalKey();
  EXPECT_GE(Connection.RingWatchBuffer.size(), 50u);
  EXPECT_LE(Connection.RingWatchBuffer.size(), 100u);
  EXPECT_EQ(0, FakeSerialPending());
}

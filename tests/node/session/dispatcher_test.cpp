// The main-menu dispatcher: the table, its security checks, the pause, the
// commands built here, the goodbyes.
#include "session/dispatcher.h"

#include <gtest/gtest.h>

#include "../display/displayfixture.h"
#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "conference/conference.h"
#include "multinode/noderecord.h"
#include "platform/files.h"
#include "startup/datafiles.h"
#include "terminal/lineinput.h"
#include "terminal/termstate.h"

class Dispatcher : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Caller.User.ExpertMode = 1;  // no menus; the pause is asked for where wanted
    Caller.User.SecurityLevel = 20;
    Conference.CurrentConferenceRecord.Name = "Main Board";
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    OpenDataFiles();
  }
  // One command line at the prompt; what the caller saw after the prompt.
  std::string Run(const std::string &line, const std::string &moreKeys = "") {
    Type(line + "\r" + moreKeys);
    DispatchOneCommand();
    std::string sent = Sent();
    size_t end = sent.find(line + "\r\n");
    return end == std::string::npos ? sent : sent.substr(end + line.size() + 2);
  }
  const std::string pause = "Press (Any Key) To Continue\r" + std::string(28, ' ') + "\r";
  const std::string refused = "\r\nInsufficient Security for Command!\r\n\r\n";
  const std::string invalid = "Invalid Command Selection!\r\n\r\n";
};

TEST_F(Dispatcher, WordsAreComparedWholeInCapitals) {
  // Raise the chat level above the caller: every spelling of the row meets it.
  SystemConfig.CommandLevels["CH"] = 50;
  for (const char *word : {"CH", "ch", "NO", "Chat", "NODE", "chat 2"}) EXPECT_EQ(refused, Run(word)) << word;
  for (const char *word : {"CHA", "NOD", "HELP", "GG", "12", "0"}) EXPECT_EQ(invalid, Run(word)) << word;
  // A: the join level; W: the M level.
  SystemConfig.CommandLevels["J"] = 50;
  SystemConfig.CommandLevels["M"] = 50;
  for (const char *word : {"a", "j 5", "W", "m"}) EXPECT_EQ(refused, Run(word)) << word;
}

TEST_F(Dispatcher, SecurityChecksAndThePause) {
  Caller.User.ExpertMode = 0;
  Conference.CurrentConferenceRecord.MenuFile = "";  // no menu file: only line ends
  SystemConfig.CommandLevels["B"] = 30;
  EXPECT_EQ(refused, Run("B", "k"));  // no pause after a refusal
  EXPECT_EQ(1, FakeSerialPending());
  ResetCallerInput();
  FakeSerialReset();

  // 6 and 7 refuse quietly: only the pause.
  EXPECT_EQ(pause, Run("6", "k"));
  EXPECT_EQ(pause, Run("7", "k"));

  // The sysop's user editor: its level, then its question.
  SystemConfig.CommandLevels["9"] = 30;
  EXPECT_EQ(refused, Run("9"));
  Caller.User.SecurityLevel = 100;
  EXPECT_NE(std::string::npos, Run("9", "\rk").find("User Name or Record Number"));
  EXPECT_NE(std::string::npos, Run("6", "\rk").find("Directory (DirId)"));
}

// A line of 250 '~' at the command prompt: each is an empty answer, and
// each would draw the menu again.  After a few such rounds the queue is
// dropped and the prompt waits for the caller's next line.
TEST_F(Dispatcher, EmptyStackedAnswersStopAfterAFewRounds) {
  Caller.User.ExpertMode = 0;
  dir->Write("MENU", "THE MENU\r\n");
  Conference.CurrentConferenceRecord.MenuFile = "MENU";
  Type(std::string(250, '~') + "\rX\r");
  DispatchOneCommand();
  std::string sent = Sent();
  EXPECT_LE(Count(sent, "THE MENU"), 5u);
  EXPECT_EQ(1, Caller.User.ExpertMode);  // the next line was taken as typed
  EXPECT_EQ("", Term.StackedInput);
  // Queued answers that move on are all taken.
  Type("~~~~~~~~~~\r");
  for (int i = 0; i < 10; i++) InputLine(20, 0, 0, "Question " + std::to_string(i), nullptr);
  EXPECT_EQ(0, FakeSerialPending());
}

TEST_F(Dispatcher, ExpertModeToggles) {
  Caller.User.ExpertMode = 0;
  Conference.CurrentConferenceRecord.MenuFile = "";
  EXPECT_EQ("\r\nExpert Mode On ...\r\n\r\n", Run("x"));  // an expert has no pause
  EXPECT_EQ(1, Caller.User.ExpertMode);
  EXPECT_EQ("\r\nExpert Mode Off ...\r\n\r\n" + pause, Run("X", "k"));
  EXPECT_EQ(0, Caller.User.ExpertMode);
}

TEST_F(Dispatcher, DefaultProtocol) {
  EXPECT_EQ("\r\nDefault Protocol Set To (Z).\r\n\r\n", Run("T Z"));
  EXPECT_EQ('Z', Caller.User.DefaultProtocol);
  EXPECT_EQ("\r\nDefault Protocol Set To (Y).\r\n\r\n", Run("t ymodem"));
  EXPECT_EQ('Y', Caller.User.DefaultProtocol);
  // The menu offers the installed protocols; Enter keeps the letter, a
  // letter offered replaces it, one not offered keeps it too.
  std::string menu = Run("t", "\r");
  EXPECT_NE(std::string::npos, menu.find("(Z) Zmodem (crash recovery)")) << menu;
  EXPECT_NE(std::string::npos, menu.find("(O) Xmodem-1K"));
  EXPECT_NE(std::string::npos, menu.find("Default Transfer Protocol, (Enter)=no change? "));
  EXPECT_NE(std::string::npos, menu.find("Default Protocol Set To (Y).\r\n\r\n"));
  EXPECT_EQ('Y', Caller.User.DefaultProtocol);
  Run("t", "x\r");
  EXPECT_EQ('X', Caller.User.DefaultProtocol);
  Run("t", "q\r");
  EXPECT_EQ('X', Caller.User.DefaultProtocol);
}

TEST_F(Dispatcher, PageBellIsKeptInTheNodeRecord) {
  Caller.User.SecurityLevel = 100;
  Node.PageBell = 1;
  EXPECT_EQ("\r\nPage Bell Off ...\r\n\r\n", Run("5"));
  EXPECT_EQ(0, Node.PageBell);
  int offset = (SystemConfig.NodeNumber - 1) * 73 + 2;
  std::string file = dir->Read(SystemConfig.NodeInfoPath);
  ASSERT_GT(file.size(), static_cast<size_t>(offset));
  EXPECT_EQ(0, file[offset]);
  EXPECT_EQ("\r\nPage Bell On ...\r\n\r\n", Run("5"));
  EXPECT_EQ(1, dir->Read(SystemConfig.NodeInfoPath)[offset]);
  // A chat page and a log-off that another node wrote a moment earlier
  // survive the whole write of the setting.
  int base = (SystemConfig.NodeNumber - 1) * 73;
  file = dir->Read(SystemConfig.NodeInfoPath);
  file[base + 1] = 1;
  file[base + 45] = 1;
  dir->Write(SystemConfig.NodeInfoPath, file);
  Run("5");
  file = dir->Read(SystemConfig.NodeInfoPath);
  EXPECT_EQ(0, file[offset]);
  EXPECT_EQ(1, file[base + 1]);
  EXPECT_EQ(1, file[base + 45]);
}

TEST_F(Dispatcher, PageAndRemoteDosAreForRemoteCallersOnly) {
  Connection.LocalLogon = 1;
  Caller.User.SecurityLevel = 100;
  Caller.User.ExpertMode = 0;
  Conference.CurrentConferenceRecord.MenuFile = "";
  FakeConsoleFeedKeys("P\r\r7\r\r");
  DispatchOneCommand();
  DispatchOneCommand();
  EXPECT_EQ("", Sent());  // nothing reaches the line in a local log-on
  std::string screen;
  for (int row = 1; row <= 23; row++) screen += ScreenRowText(&LocalScreen(), row) + "\n";
  EXPECT_NE(std::string::npos, screen.find("Page is for Remote Users Only!"));
  EXPECT_NE(std::string::npos, screen.find("Remote DOS is for Remote Users Only!"));
}

TEST_F(Dispatcher, HelpSkipsThePauseWhenItEndedEarly) {
  Caller.User.ExpertMode = 0;
  Conference.CurrentConferenceRecord.MenuFile = "";
  EXPECT_EQ("\r\nCommand to Request Help On, (Enter)=abort? \r\n\r\n" + pause, Run("?", "\rk"));
  Caller.User.SecurityLevel = SystemConfig.SysopMenuLevel;  // and no sysop menu file
  Conference.CurrentConferenceRecord.SysopMenuFile = "SYSMENU";
  EXPECT_EQ("\r\n", Run("?"));
}

TEST_F(Dispatcher, WhoIsOnLine) {
  for (const char *word : {"WH", "who"}) {
    std::string shown = Run(word);
    EXPECT_EQ(0u, shown.find("\r\n#  Status")) << word;
    EXPECT_EQ(1, Count(shown, "-- ------------------------------ -------------------------")) << word;
  }
}

TEST_F(Dispatcher, TimeBank) {
  Caller.User.TimeBankMinutes = 5;
  std::string shown = Run("TI", "\r");
  EXPECT_NE(std::string::npos, shown.find("Minutes Currently in Time Bank: 5"));
  EXPECT_NE(std::string::npos, shown.find("Total Minutes Available to You: 65"));
}

class Goodbyes : public Dispatcher {
 protected:
  void SetUp() override {
    Dispatcher::SetUp();
    dir->Write(SystemConfig.GoodbyeFile, "Thanks for calling!\r\n");
  }
  std::string Log() { return dir->Read(SystemConfig.CallerLogPath); }
  // The log-off lines as LogOffEntry writes them on 12/20/91.
  static std::string LogOff(const std::string &text, const std::string &at = "10:42") {
    std::string line = at + " 12/20/91 JOHN SMITH" + text;
    return line + std::string(77 - line.size(), ' ') + "\r\n" + at + " " + std::string(71, '*') + "\r\n";
  }
};

TEST_F(Goodbyes, GoodbyeAndGoodbyeX) {
  struct Case {
    const char *line;
    int level;
    int exitCode;
    const char *logText;
  } cases[] = {
      {"G", 20, 0, " Logged Off"},
      {"g x", 20, 0, " Logged Off"},  // below ExitCommandLevel: an ordinary goodbye
      {"G XIT", 110, 4, " Logged Off & Exited"},
      {"g", 110, 0, " Logged Off"},
  };
  for (const Case &c : cases) {
    dir->Write(SystemConfig.CallerLogPath, "");
    LogEntryCount = 0;
    Connection.EndingCall = 0;
    Caller.User.SecurityLevel = static_cast<int16_t>(c.level);
    Type(std::string(c.line) + "\r");
    EXPECT_EQ(c.exitCode, ExitCodeOf([] { DispatchOneCommand(); })) << c.line;
    EXPECT_NE(std::string::npos, Sent().find("Thanks for calling!")) << c.line;
    EXPECT_EQ(LogOff(c.logText), Log()) << c.line;
    OpenDataFiles();
  }
}

TEST_F(Goodbyes, IdleAndTimeExpired) {
  Type("");
  std::string expectIdle = "\r\n\r\nKeyboard Idle Time Exceeded ...\r\n\r\nThanks for calling!\r\n";
  EXPECT_EQ(0, ExitCodeOf([] { DispatchOneCommand(); }));
  std::string sent = Sent();
  EXPECT_NE(std::string::npos, sent.find(expectIdle)) << sent;
  EXPECT_EQ(LogOff(" Idle Time Up", "10:46"), Log());  // after 240 idle seconds

  OpenDataFiles();
  dir->Write(SystemConfig.CallerLogPath, "");
  LogEntryCount = 0;
  Connection.EndingCall = 0;
  CallTime.AllowedSeconds = 120;  // two minutes, and the caller waits at the prompt
  CallTime.LogonTime = ClockSeconds();
  FakeSerialFeedAt(MonotonicMs() + 150 * 1000, "x");
  EXPECT_EQ(0, ExitCodeOf([] { DispatchOneCommand(); }));
  sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("\r\n\r\nDaily Time Limit Exceeded ...\r\n\r\nThanks for calling!\r\n"))
      << sent;
  EXPECT_EQ(LogOff(" Time Expired", "10:47"), Log());
}

// Remote DOS (command 7) and the DOS command (command 2): the sysop's
// level comes first, then the program runs as a door does (remote DOS) or
// with its output on both screens (the DOS command).
#include "doors/dosshell.h"

#include <gtest/gtest.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "doorfixture.h"
#include "platform/dos.h"
#include "terminal/console.h"
#include "terminal/screen.h"

class DosShell : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    SystemConfig.CommandLevels["2"] = 100;
    SystemConfig.CommandLevels["7"] = 100;
    Caller.User.SecurityLevel = 110;
    SetFakeSuperuser(0);  // as a board run by its own user
  }
  void TearDown() override {
    SetFakeSuperuser(-1);
    DoorTest::TearDown();
  }
};

// A node running as root runs nothing for either command, and remote DOS
// is off until RemoteDosCommand names its program.
TEST_F(DosShell, NeitherRunsAsRootAndRemoteDosIsOffUnlessSet) {
  SystemConfig.ShellToRemoteDos = 1;
  struct Case {
    int superuser;
    const char *remoteDos;
    const char *line;
    const char *said;
  } cases[] = {
      {1, "touch REMOTE", "2 touch MARK", "Sorry, this Node Runs as Root: it Runs no DOS Commands!"},
      {1, "touch REMOTE", "2", "Sorry, this Node Runs as Root: it Runs no DOS Commands!"},
      {1, "touch REMOTE", "7", "Sorry, this Node Runs as Root: it Runs no DOS Commands!"},
      {0, "", "7", "Remote DOS is not Set Up on this Node!"},
  };
  for (const Case &c : cases) {
    SetFakeSuperuser(c.superuser);
    SystemConfig.RemoteDosCommand = c.remoteDos;
    EXPECT_EQ(-1, Command(c.line)) << c.line;
    std::string sent = Sent();
    EXPECT_NE(std::string::npos, sent.find(c.said)) << c.line << ": " << sent;
    EXPECT_EQ(std::string::npos, sent.find("Enter DOS Command")) << c.line;
    EXPECT_EQ(std::string::npos, sent.find("Loading Remote DOS")) << c.line;
  }
  EXPECT_FALSE(dir->Exists("MARK"));
  EXPECT_FALSE(dir->Exists("REMOTE"));
  EXPECT_FALSE(dir->Exists("RUNDOOR.BAT"));
  EXPECT_NE(std::string::npos, Log().find("DOS Refused: the Node Runs as Root"));
  EXPECT_EQ(std::string::npos, Log().find("Remote DOS Entered"));
}

TEST_F(DosShell, NothingOfEitherRunsBelowItsLevel) {
  Caller.User.SecurityLevel = 99;
  SystemConfig.ShellToRemoteDos = 1;
  SystemConfig.RemoteDosCommand = "touch REMOTE";
  EXPECT_EQ(-1, Command("2 touch MARK"));
  EXPECT_NE(std::string::npos, Sent().find("Insufficient Security for Command!"));
  EXPECT_EQ(-1, Command("2"));  // no question either
  EXPECT_EQ(std::string::npos, Sent().find("Enter DOS Command"));
  EXPECT_EQ(-1, Command("7"));
  EXPECT_EQ(-1, Command("MARK"));  // nor as a door name
  EXPECT_FALSE(dir->Exists("MARK"));
  EXPECT_FALSE(dir->Exists("REMOTE"));
  EXPECT_FALSE(dir->Exists("RUNDOOR.BAT"));
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  std::string log = Log();
  EXPECT_EQ(std::string::npos, log.find("Executed"));
  EXPECT_EQ(std::string::npos, log.find("Remote DOS Entered"));
}

TEST_F(DosShell, RemoteDosInExitModeLeavesLikeADoor) {
  SystemConfig.RemoteDosCommand = "/bin/sh -i";
  EXPECT_EQ(2, Command("7"));
  EXPECT_NE(std::string::npos, Sent().find("Loading Remote DOS ..."));
  EXPECT_EQ("/bin/sh -i\n", dir->Read("RUNDOOR.BAT"));
  EXPECT_EQ(2855, dir->Size("TARN.SYS"));
  NodeRecord own = NodeOnDisk(1);
  EXPECT_EQ('h', own.Status);
  EXPECT_EQ("JOHN SMITH", own.UserName);
  EXPECT_NE(std::string::npos, Log().find("Remote DOS Entered"));
}

TEST_F(DosShell, RemoteDosInShellModeGivesTheCallerTheProgram) {
  SystemConfig.ShellToRemoteDos = 1;
  SystemConfig.RemoteDosCommand = "echo REMOTE SESSION $((6*7))";
  EXPECT_EQ(-1, Command("7"));
  EXPECT_NE(std::string::npos, Sent().find("REMOTE SESSION 42\r\n"));
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  NodeRecord own = NodeOnDisk(1);
  EXPECT_TRUE(own.Status == 'd' || own.Status == 'e') << own.Status;
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Returned from Door", log.find("Remote DOS Entered")));
  // A local log-on is refused by the menu.
  Connection.LocalLogon = 1;
  FakeConsoleFeedKeys("7\r");
  EXPECT_EQ(-1, ExitCodeOf([] { DispatchOneCommand(); }));
  EXPECT_TRUE(FakeConsoleEverShowed("Remote DOS is for Remote Users Only!"));
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
}

// The sysop at a remote terminal sees what his command printed, and the
// output stays on both screens after the command.
TEST_F(DosShell, TheDosCommandShowsItsOutputOnBothScreens) {
  EXPECT_EQ(-1, Command("2 touch MARK; cd /; echo LOCAL $((6*7))"));
  std::string sent = Sent();
  EXPECT_TRUE(dir->Exists("MARK"));
  const std::string done = "(touch MARK; cd /; echo LOCAL $((6*7))) Executed ...";
  EXPECT_NE(std::string::npos, sent.find("LOCAL 42\r\n"));
  EXPECT_LT(sent.find("LOCAL 42"), sent.find(done));
  bool onScreen = false;
  for (int row = 0; row < SCREEN_ROWS; row++)
    onScreen = onScreen || ScreenRowText(&LocalScreen(), row).find("LOCAL 42") != std::string::npos;
  EXPECT_TRUE(onScreen);
  EXPECT_NE(std::string::npos, sent.find("\r\n" + done + "\r\n\r\n"));  // shown as typed
  EXPECT_NE(std::string::npos, Log().find(done));
  EXPECT_EQ(dir->path(), CurrentDirectory());

  // Without the command on the line it is asked for; Enter does nothing.
  Type("2\r\r");
  DispatchOneCommand();
  sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("Enter DOS Command to Execute, (Enter)=quit"));
  EXPECT_EQ(std::string::npos, sent.find("Executed"));
  Type("2\rtouch ASKED\r");
  DispatchOneCommand();
  EXPECT_TRUE(dir->Exists("ASKED"));
  EXPECT_NE(std::string::npos, Sent().find("(touch ASKED) Executed ..."));
}

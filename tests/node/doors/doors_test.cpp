// Doors: the choice by number or name, the level and the password, the
// logon door, the door-name fallback of the main menu, exit mode and shell
// mode with a real program on its terminal.
#include "doors/doors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "doorfixture.h"
#include "platform/dos.h"
#include "terminal/termstate.h"

class Doors : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    SystemConfig.ShellToDoors = 1;
  }
  // Twelve doors whose programs say which they are.
  void TwelveDoors() {
    std::vector<DoorRecord> doors;
    for (int k = 1; k <= 12; k++)
      doors.push_back(Door("GAME " + std::to_string(k), "echo OPENED-" + std::to_string(k)));
    doors[1].Name = "TRADE WARS";
    doors[4].Name = "BOX 3X";
    doors[6].Name = "X3 PUZZLE";
    doors[11].Name = "LAST";
    WriteDoors(doors);
  }
  // The number of the door whose program ran in what the caller saw.
  static int Opened(const std::string &sent) {
    size_t at = sent.find("OPENED-");
    return at == std::string::npos ? 0 : atoi(sent.c_str() + at + 7);
  }
};

TEST_F(Doors, ADoorIsChosenByNumberOrByName) {
  TwelveDoors();
  struct Case {
    const char *keys;  // the command line, and answers to the question
    int door;          // 0: none opened
    const char *said;  // what the caller is told, or ""
  } cases[] = {
      {"OPEN 3\r", 3, ""},
      {"OPEN;3\r", 3, ""},
      {"door  4\r", 4, ""},
      {"do tr\r", 2, ""},  // the first door whose name holds TR
      {"DO 3X\r", 5, ""},  // a letter in the second place: a name
      {"DO X3\r", 7, ""},
      {"DO 12\r", 12, ""},
      {"OP\r7\r", 7, "The doors of the Main Board"},
      {"OP\rlas\r", 12, "Open Door: (1-12), (Door Name), (Enter)=abort"},
      {"DO 13\r", 0, "Invalid Door Number!"},
      {"DO 0\r", 0, "Invalid Door Number!"},
      {"DO -2\r", 0, "Invalid Door Number!"},
      {"DO 99999999999\r", 0, "Invalid Door Number!"},
      {"DO QQ\r", 0, "Invalid Door Name!"},
      {"DO\r\r", 0, "Open Door: (1-12), (Door Name), (Enter)=abort"},
  };
  for (const Case &c : cases) {
    Type(c.keys);
    EXPECT_EQ(-1, ExitCodeOf([] { DispatchOneCommand(); })) << c.keys;
    std::string sent = Sent();
    EXPECT_EQ(c.door, Opened(sent)) << c.keys << sent;
    EXPECT_NE(std::string::npos, sent.find(c.said)) << c.keys << sent;
    EXPECT_EQ(c.door != 0, dir->Exists("RUNDOOR.BAT")) << c.keys;
    FileDelete("RUNDOOR.BAT");
  }
}

TEST_F(Doors, NoDoorFileOrAnEmptyOne) {
  EXPECT_EQ(-1, Command("DO"));
  EXPECT_NE(std::string::npos, Sent().find("Sorry, no Doors are Available\r\n\r\n"));
  EXPECT_EQ(-1, Command("HELLO"));
  EXPECT_NE(std::string::npos, Sent().find("Invalid Command Selection!"));
  WriteDoors({});
  EXPECT_EQ(-1, Command("DO 1"));
  EXPECT_NE(std::string::npos, Sent().find("Sorry, no Doors are Available!\r\n\r\n"));
}

TEST_F(Doors, TheDoorsLevelAndPasswordAreChecked) {
  WriteDoors({Door("HELLO", "echo OPENED-1", 30), Door("VAULT", "echo OPENED-2", 0, "Sesame")});
  const std::string refused1 = "Insufficient Security to Open Door # 1!";
  const std::string refused2 = "Insufficient Security to Open Door # 2!";

  EXPECT_EQ(-1, Command("DO 1"));
  std::string sent = Sent();
  EXPECT_EQ(0, Opened(sent));
  EXPECT_NE(std::string::npos, sent.find(refused1 + "\r\n\r\n"));
  EXPECT_NE(std::string::npos, Log().find(refused1));

  Type("DO 2\rsesam\r");
  DispatchOneCommand();
  sent = Sent();
  EXPECT_EQ(0, Opened(sent));
  EXPECT_NE(std::string::npos, sent.find("Enter Password (No Echo)"));
  EXPECT_NE(std::string::npos, sent.find("Wrong Password!"));
  EXPECT_NE(std::string::npos, sent.find(refused2));
  EXPECT_EQ(std::string::npos, sent.find("sesam"));  // echoed as stars
  EXPECT_NE(std::string::npos, Log().find("Wrong Password!"));
  EXPECT_NE(std::string::npos, Log().find(refused2));
  EXPECT_FALSE(dir->Exists("TARN.SYS"));

  Type("DO 2\rsesame\r");  // any letter case
  DispatchOneCommand();
  EXPECT_EQ(2, Opened(Sent()));
  EXPECT_TRUE(Term.InputBuffer.empty());  // the answer is forgotten

  // The logon door of a level skips both checks; one out of range does
  // nothing at all.
  RunLogonDoor(1);
  EXPECT_EQ(1, Opened(Sent()));
  RunLogonDoor(3);
  EXPECT_EQ("", Sent());
}

TEST_F(Doors, AWordThatIsNoCommandOpensTheDoorItNames) {
  WriteDoors({Door("HELLO", "echo OPENED-1"), Door("CHESS", "echo OPENED-2")});
  EXPECT_EQ(-1, Command("hello"));
  EXPECT_EQ(1, Opened(Sent()));
  EXPECT_EQ(-1, Command("ESS"));
  EXPECT_EQ(2, Opened(Sent()));
  EXPECT_EQ(-1, Command("CHESS GAME"));  // the whole line is the name
  EXPECT_NE(std::string::npos, Sent().find("Invalid Command Selection!"));
  // Below the door command's level no name opens a door.
  SystemConfig.CommandLevels["DO"] = 30;
  EXPECT_EQ(-1, Command("HELLO"));
  std::string sent = Sent();
  EXPECT_EQ(0, Opened(sent));
  EXPECT_NE(std::string::npos, sent.find("Invalid Command Selection!"));
}

TEST_F(Doors, ExitModeLeavesWithCode2AndKeepsTheNodeRecord) {
  SystemConfig.ShellToDoors = 0;
  WriteDoors({Door("HELLO", "sh hello.sh", 0, "", "TARNSYS")});
  EXPECT_EQ(2, Command("DO 1"));
  EXPECT_NE(std::string::npos, Sent().find("Loading HELLO ..."));
  EXPECT_EQ("CONVERT TARNSYS\nsh hello.sh\n", dir->Read("RUNDOOR.BAT"));
  // A sysop's own batch procedure runs it with sh as it is.
  dir->Write("CONVERT", "exit 0\n");
  dir->Write("hello.sh", "echo hello > HELLO.OUT\n");
  ASSERT_EQ(0, chmod("CONVERT", 0755));
  EXPECT_EQ(0, system("PATH=.:$PATH sh RUNDOOR.BAT"));
  EXPECT_EQ("hello\n", dir->Read("HELLO.OUT"));
  EXPECT_EQ(2855, dir->Size("TARN.SYS"));
  NodeRecord own = NodeOnDisk(1);
  EXPECT_EQ('g', own.Status);
  EXPECT_EQ("JOHN SMITH", own.UserName);
  EXPECT_EQ("HELLO", own.DoorName);
  EXPECT_EQ(1, RecordOf(0).DoorsEntered);
  EXPECT_NE(std::string::npos, Log().find("Door Opened: HELLO"));
}

TEST_F(Doors, ExitModeOnTheVirtualModemRunsTheDoorInShellMode) {
  // The telnet call closes with the program: leaving would drop it.
  SerialDriver vmodem = *FakeSerialDriver();
  vmodem.name = "vmodem";
  InstallSerialDriver(&vmodem);
  SystemConfig.ShellToDoors = 0;
  WriteDoors({Door("HELLO", "echo OPENED-1")});
  EXPECT_EQ(-1, Command("DO 1"));
  EXPECT_EQ(1, Opened(Sent()));
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  InstallSerialDriver(FakeSerialDriver());
}

// The caller answers the door's question once it has been asked.
static void AnswerTheDoor(const std::string &text) {
  if (text.find("What is your name? ") != std::string::npos) FakeSerialFeed("John\r");
}

TEST_F(Doors, ShellModeRelaysTheDoorAndTakesBackWhatItChanged) {
  // The door talks to the caller on its terminal and does what USRPATCH
  // does: no minutes used before this call, level 50.
  WriteScript("hello.sh",
              "printf 'What is your name? '\n"
              "read answer\n"
              "echo \"Nice to meet you, $answer\"\n"
              "printf '\\000\\000\\000\\000' | dd of=TARN.SYS bs=1 seek=270 conv=notrunc 2>/dev/null\n"
              "printf '\\062\\000' | dd of=USERS.DAT bs=1 seek=47 conv=notrunc 2>/dev/null\n"
              "cd /\n");
  WriteDoors({Door("HELLO", "sh hello.sh")});
  CallTime.CarriedSeconds = 3000;
  Caller.User.DoorsEntered = 32767;
  FakeSerialOnSend(AnswerTheDoor);
  Type("DO 1\r");
  EXPECT_EQ(-1, ExitCodeOf([] { DispatchOneCommand(); }));
  FakeSerialOnSend(nullptr);
  std::string sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("Loading HELLO ..."));
  EXPECT_NE(std::string::npos, sent.find("What is your name? John\r\n"));  // echoed by its terminal
  EXPECT_NE(std::string::npos, sent.find("Nice to meet you, John\r\n"));
  EXPECT_TRUE(FakeConsoleEverShowed("Nice to meet you, John"));  // the sysop watches the door

  EXPECT_FALSE(dir->Exists("TARN.SYS"));
  EXPECT_EQ(0, CallTime.CarriedSeconds);
  EXPECT_EQ(50, Caller.User.SecurityLevel);
  EXPECT_EQ(32767, RecordOf(0).DoorsEntered);
  EXPECT_EQ(dir->path(), CurrentDirectory());
  NodeRecord own = NodeOnDisk(1);
  EXPECT_TRUE(own.Status == 'd' || own.Status == 'e') << own.Status;
  EXPECT_EQ("JOHN SMITH", own.UserName);
  std::string log = Log();
  size_t opened = log.find("Door Opened: HELLO");
  ASSERT_NE(std::string::npos, opened);
  EXPECT_NE(std::string::npos, log.find("Returned from Door", opened));
}

TEST_F(Doors, ALocalCallersDoorRunsOnTheLocalScreenWithTheSysopsKeys) {
  WriteScript("ask.sh", "read answer\necho \"GOT $answer\"\n");
  WriteDoors({Door("ASK", "sh ask.sh")});
  Connection.LocalLogon = 1;
  FakeConsoleFeedKeys("DO 1\rlocal keys\r");  // the door's answer typed ahead
  EXPECT_EQ(-1, ExitCodeOf([] { DispatchOneCommand(); }));
  EXPECT_TRUE(FakeConsoleEverShowed("GOT local keys"));
  EXPECT_EQ("", AllSent());  // nothing on the line
  EXPECT_FALSE(dir->Exists("TARN.SYS"));
}

static void DropCarrierWhenWaiting(const std::string &text) {
  if (text.find("WAITING") != std::string::npos) FakeSerialSetCarrier(0);
}

TEST_F(Doors, ACarrierLostInTheDoorHangsItUp) {
  WriteScript("wait.sh", "echo WAITING\nsleep 30\necho NEVER\n");
  WriteDoors({Door("WAIT", "sh wait.sh")});
  FakeSerialOnSend(DropCarrierWhenWaiting);
  Type("DO 1\r");
  EXPECT_EQ(-1, ExitCodeOf([] { DispatchOneCommand(); }));
  FakeSerialOnSend(nullptr);
  EXPECT_EQ(std::string::npos, AllSent().find("NEVER"));
  EXPECT_NE(std::string::npos, Log().find("Returned from Door"));
  // The call ends at the next wait, as for any carrier loss.
  EXPECT_EQ(0, ExitCodeOf([] { DispatchOneCommand(); }));
}

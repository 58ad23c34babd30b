// The logon: the speed check, the terminal answer and its suffixes, the
// name rules, the password with its failures, the checks that keep a
// caller out, the expiry, the logon files and the hand-over to the
// command prompt.
#include "session/logon.h"

#include <gtest/gtest.h>

#include "call/callernumber.h"
#include "call/state.h"
#include "callfixture.h"
#include "multinode/noderecord.h"
#include "records/password.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

namespace {

class LogonTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Support"});
    WriteLimits({{15, 30}, {20, 60}, {30, 90}});
  }
  /* Keys of a standard logon up to the command prompt, then G. */
  static std::string Keys(const std::string &password = "SECRET") { return "N\rjohn smith\r" + password + "\r G\r"; }
};

/* The caller waits five minutes at the password question, then hangs up. */
void HangUpAtPassword() {
  static bool waited = false;
  if (FakeSerialOutput().find("Enter Password (No Echo)? ") == std::string::npos) {
    waited = false;
    return;
  }
  if (!waited) AdvanceFakeClock(5 * 60 * 1000);
  waited = true;
  FakeSerialSetCarrier(0);
}

}  // namespace

TEST_F(LogonTest, TheTerminalAnswerAndItsSuffix) {
  dir->Write("WELCOME", "Welcome to Tarnwick\r\n");
  struct Case {
    const char *answer;
    int abortable;
    int terminal;
    int quick;
    bool welcome;
  } cases[] = {
      {"C", 1, 2, 0, true},    {"c", 1, 2, 0, true},   {"B", 1, 1, 0, true},
      {"X", 1, 0, 0, true},    {"", 1, 0, 0, true},    {"C Q", 1, 2, 1, false},
      {"c;q", 1, 2, 1, false}, {"C Q", 0, 2, 1, true},  // a welcome that may not be aborted is shown anyway
      {"CQ", 1, 2, 0, true},                            // no separator: simply colour ANSI
      {"C X", 1, 2, 0, true},                           // another suffix is ignored
      {"C =", 1, 2, 0, true},                           // no node password configured: a normal logon
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    Caller.QuickLogon = 0;
    SystemConfig.WelcomeAbortable = c.abortable;
    Type(std::string(c.answer) + "\r");
    TerminalAndWelcome();
    std::string shown = Sent();
    EXPECT_EQ(0u, shown.find("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? "));
    EXPECT_EQ(c.terminal, static_cast<int>(Caller.TerminalType));
    EXPECT_EQ(c.quick, Caller.QuickLogon);
    EXPECT_EQ(c.welcome, shown.find("Welcome to Tarnwick") != std::string::npos);
    EXPECT_EQ(0, Caller.NodePasswordPassed);
    Caller.TerminalType = TerminalKind::NonAnsi;
  }
}

TEST_F(LogonTest, NamesAreUpperCasedAndNeedTwoWords) {
  Type("ALL\rJOHN  SMITH\rjohn;smith\r");
  AskUserName();
  EXPECT_EQ("JOHN SMITH", Caller.UserName);
  EXPECT_EQ("John Smith", Caller.UserNameMixed);
  EXPECT_EQ("John", Caller.FirstNameMixed);
  EXPECT_EQ(3, Caller.NameAttempts);
  std::string shown = Sent();
  EXPECT_EQ(3u, Count(shown, "What is your full name (first and last)? "));
  // "ALL" is asked again without a word; two blanks are refused once.
  EXPECT_EQ(1u, Count(shown, "Sorry, this BBS requires a two-word (first and last) name!"));
  // The ruler marks the 25 columns of the field for a non-ANSI caller.
  EXPECT_NE(std::string::npos, shown.find(std::string(40, ' ') + "(" + std::string(25, ' ') + ")\r\n"));

  SystemConfig.OneWordNamesAllowed = 1;
  Caller.NameAttempts = 0;
  Type("prince\r");
  AskUserName();
  EXPECT_EQ("PRINCE", Caller.UserName);
  EXPECT_EQ("Prince", Caller.FirstNameMixed);
}

// A UTF-8 caller's name: letters code page 437 holds are taken in it and
// upper-cased in it; a letter it does not hold, or bytes that are not
// UTF-8, are refused, never stored as other letters.
TEST_F(LogonTest, AUtf8CallersNameIsTakenInTheCodePage) {
  SystemConfig.CallerCharset = "utf8";
  Type("\xC5\x81ukasz Nowak\rJos\xE9 M\xFCller\rjos\xC3\xA9 m\xC3\xBCller\r");
  AskUserName();
  EXPECT_EQ("JOS\x90 M\x9ALLER", Caller.UserName);
  EXPECT_EQ("Jos\x82 M\x81ller", Caller.UserNameMixed);
  EXPECT_EQ(3, Caller.NameAttempts);
  EXPECT_EQ(2u, Count(AllSent(), "Sorry, your name holds a letter this BBS cannot store!"));
}

TEST_F(LogonTest, SixRefusedNamesEndTheCall) {
  Type("\rALL\rONE\rA B C\r\r\rJOHN SMITH\r");
  EXPECT_EQ(EXIT_CALL_ENDED, ExitCodeOf([] { AskUserName(); }));
  EXPECT_EQ(6u, Count(AllSent(), "What is your full name"));
  EXPECT_EQ(std::string::npos, AllSent().find("JOHN SMITH"));
}

TEST_F(LogonTest, TooSlowACallerIsRefusedBeforeAnything) {
  SystemConfig.MinimumBps = 9600;
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  EXPECT_NE(std::string::npos, AllSent().find("\r\nSorry, at least 9600 bps is required!\r\n\r\n"));
  EXPECT_EQ(std::string::npos, AllSent().find("Terminal Type"));
  EXPECT_EQ("", Log());
}

TEST_F(LogonTest, AKnownCallerReachesTheCommandPrompt) {
  int32_t n = StoreUser(StandardUser());
  SystemConfig.BbsName = "Tarnwick Test";
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys("sEcReT")));  // any letter case
  std::string shown = AllSent();
  EXPECT_EQ(0u, shown.find("\f\a\r\n  Connection: 2400 bps, Date: 12/20/91, Time: 10:42.\r\n"
                           "Connected To: Tarnwick Test (Node 1).\r\n"));
  EXPECT_NE(std::string::npos, shown.find("Enter Password (No Echo)? ******\r\n"));
  EXPECT_EQ(std::string::npos, shown.find("sEcReT"));
  EXPECT_NE(std::string::npos, shown.find("(60 mins left) Main Board (0) Conference Command? "));
  EXPECT_TRUE(Logged("10:42 12/20/91 JOHN SMITH (2400) (Non) (Sec 20)"));
  EXPECT_TRUE(Logged("12/20/91 JOHN SMITH Logged Off"));
  EXPECT_FALSE(Logged("Wrong Password!"));

  UserRecord u = RecordOf(n);
  EXPECT_EQ(42, u.TimesOn);
  EXPECT_EQ("12/20/91", u.LastDateOn);
  EXPECT_EQ("10:42", u.LastTimeOn);
  EXPECT_EQ(1, CallerNumber);
  EXPECT_EQ("12/13/91", Caller.PreviousDateOn);
  EXPECT_EQ("20:15", Caller.PreviousTimeOn);
}

TEST_F(LogonTest, TodaysEarlierMinutesCount) {
  UserRecord u = StandardUser();
  u.LastDateOn = "12/20/91";
  u.MinutesUsedToday = 7;
  u.DownloadKToday = 300;
  int32_t today = StoreUser(u);
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  EXPECT_NE(std::string::npos, AllSent().find("(53 mins left) Main Board (0)"));
  EXPECT_EQ(300, RecordOf(today).DownloadKToday);

  // A new day starts the day's downloads at 0.
  NextCall();
  UserRecord v = StandardUser();
  v.FullName = "MARY JONES";
  v.DownloadKToday = 300;
  int32_t other = StoreUser(v);
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rmary jones\rsecret\r G\r"));
  EXPECT_NE(std::string::npos, AllSent().find("(60 mins left)"));
  EXPECT_EQ(0, RecordOf(other).DownloadKToday);
}

TEST_F(LogonTest, AClearTextPasswordIsAcceptedAndRewrittenHashed) {
  UserRecord u = StandardUser();
  u.UserPassword = std::string("Plain\0", 6);  // written by another tool
  u.SpareTail = {};
  int32_t n = StoreUser(u);
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys("PLAIN")));
  EXPECT_NE(std::string::npos, AllSent().find("Conference Command? "));
  UserRecord after = RecordOf(n);
  EXPECT_TRUE(PasswordIsHashed(after));
  EXPECT_EQ(std::string::npos, RecordBytes(n).find("Plain"));
  EXPECT_EQ(1, CheckUserPassword(after, "plain"));
}

TEST_F(LogonTest, AnOlderHashIsAcceptedAndRewrittenAtTheNewCost) {
  UserRecord u = StandardUser();
  // SECRET hashed at the older cost (64 MiB) under the salt bytes 1-7.
  u.UserPassword = std::string(1, OLDER_HASHED_PASSWORD_MARK) + "UN8EDhRVdnDtAhQYYno" + std::string(1, '\0');
  u.SpareTail = {1, 2, 3, 4, 5, 6};
  u.SpareByte = 7;
  int32_t n = StoreUser(u);
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys("secret")));
  EXPECT_NE(std::string::npos, AllSent().find("Conference Command? "));
  UserRecord after = RecordOf(n);
  EXPECT_EQ(HASHED_PASSWORD_MARK, after.UserPassword[0]);
  EXPECT_FALSE(PasswordNeedsRehash(after));
  EXPECT_EQ(1, CheckUserPassword(after, "SECRET"));
}

TEST_F(LogonTest, ThreeWrongPasswordsLeaveTheRecordAsItWas) {
  int32_t n = StoreUser(StandardUser());
  std::string before = RecordBytes(n);
  // The message to the sysop is left (subject as offered, one line, saved).
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rjohn smith\rguess\r\rsecrets\r\r\rI forgot it\r\rS\r"));
  std::string shown = AllSent();
  EXPECT_EQ(3u, Count(shown, "Wrong Password!\r\n"));
  EXPECT_NE(std::string::npos, shown.find("Message # 1 Saved."));
  EXPECT_NE(std::string::npos, shown.find("Leave a Message to the SysOp Regarding Password Failure? "));
  EXPECT_NE(std::string::npos, shown.find("\r\nExcessive Password Failures, Logging You Off!\r\n"));
  EXPECT_EQ(3u, Count(Log(), "   Wrong Password!"));
  EXPECT_TRUE(Logged("   Excessive Logon Password Failures!"));
  EXPECT_TRUE(Logged("12/20/91 JOHN SMITH Forced Off"));
  EXPECT_EQ(before, RecordBytes(n));
}

TEST_F(LogonTest, WithoutConferenceZeroThePasswordFailureEndsAtOnce) {
  int32_t n = StoreUser(StandardUser());
  dir->Write("CNAMES.DAT", "");
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rjohn smith\rx\rx\rx\r"));
  EXPECT_NE(std::string::npos, AllSent().find("Sorry, Cannot Join Conference # 0!"));
  EXPECT_TRUE(Logged("   Conference # 0 Not Available!"));
  EXPECT_EQ(std::string::npos, AllSent().find("Leave a Message"));
  EXPECT_EQ(0, RecordOf(n).MinutesUsedToday);
}

TEST_F(LogonTest, HangingUpAtThePasswordChangesNothing) {
  // Someone who knows only the name cannot use up that caller's minutes.
  UserRecord u = StandardUser();
  u.LastDateOn = "12/20/91";
  u.MinutesUsedToday = 30;
  int32_t n = StoreUser(u);
  std::string before = RecordBytes(n);
  SystemConfig.IdleLimit = 600;
  FakeSerialOnStatus(HangUpAtPassword);
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rjohn smith\r"));
  FakeSerialOnStatus(nullptr);
  EXPECT_TRUE(Logged("12/20/91 JOHN SMITH Dropped Carrier"));
  EXPECT_EQ(before, RecordBytes(n));
}

TEST_F(LogonTest, TheNodePasswordLogonTakesStackedAnswers) {
  SystemConfig.NodePassword = "GATE";
  dir->Write("WELCOME", "Welcome to Tarnwick\r\n");
  dir->Write("BIRTHDAY", "Happy birthday\r\n");
  UserRecord u = StandardUser();
  u.BirthDate = "";
  int32_t n = StoreUser(u);
  // The node password, then the name and the caller's password stacked
  // behind it; nothing else is asked before the command prompt.
  EXPECT_EQ(EXIT_CALL_ENDED, Call("C =\rgate~john smith~secret\rG\r"));
  std::string shown = AllSent();
  EXPECT_NE(std::string::npos, shown.find("Enter Password (No Echo)/Other Data (Separated by ~)? "));
  EXPECT_EQ(std::string::npos, shown.find("gate"));
  EXPECT_EQ(std::string::npos, shown.find("Welcome to Tarnwick"));
  EXPECT_EQ(std::string::npos, shown.find("Press (Any Key)"));
  EXPECT_EQ(std::string::npos, shown.find("Birth Date"));
  EXPECT_NE(std::string::npos, shown.find("What is your full name (first and last)? "));
  EXPECT_NE(std::string::npos, shown.find("Conference Command? "));
  EXPECT_TRUE(Logged("12/20/91 JOHN SMITH (2400) (Color) (Sec 20)"));
  EXPECT_TRUE(Logged("JOHN SMITH Logged Off"));
  EXPECT_EQ(42, RecordOf(n).TimesOn);
}

TEST_F(LogonTest, AWrongNodePasswordEndsTheCallUnlogged) {
  SystemConfig.NodePassword = "GATE";
  int32_t n = StoreUser(StandardUser());
  std::string before = RecordBytes(n);
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N =\rdoor\rwindow\rjohn smith\r"));
  EXPECT_EQ(3u, Count(AllSent(), "Wrong Password!"));
  EXPECT_EQ(std::string::npos, AllSent().find("What is your full name"));
  EXPECT_EQ("", Log());
  EXPECT_EQ(before, RecordBytes(n));
}

// A stranger who types JOHN SMITH's name and waits at the password prompt
// shows no name in the node record, so JOHN logs on at node 2 meanwhile;
// the name is the node's once the password is right.
TEST_F(LogonTest, TheNameIsClaimedOnlyAfterThePassword) {
  StoreUser(StandardUser());
  static NodeRecord atPassword, atPrompt;
  FakeSerialOnSend([](const std::string &text) {
    if (text.find("Enter Password (No Echo)") != std::string::npos) ReadNodeOf(1, &atPassword);
    if (text.find("Conference Command") != std::string::npos) ReadNodeOf(1, &atPrompt);
  });
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  FakeSerialOnSend(nullptr);
  EXPECT_EQ('o', atPassword.Status);
  EXPECT_EQ("", atPassword.UserName);
  EXPECT_EQ("JOHN SMITH", atPrompt.UserName);
  EXPECT_TRUE(Logged("JOHN SMITH Logged Off"));

  // The same caller logged on at node 2 in the meantime: refused here
  // after the password, and the record is node 2's to write back.
  NextCall();
  PutNode(2, 'd', "JOHN SMITH");
  std::string before = RecordBytes(0);
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  EXPECT_NE(std::string::npos, AllSent().find("Enter Password (No Echo)? "));
  EXPECT_NE(std::string::npos, AllSent().find("JOHN SMITH is Logged Onto Another Node!"));
  EXPECT_EQ(before, RecordBytes(0));
}

// An index entry that names a record of another caller (left by damage):
// that caller's password does not log on under the entry's name.
TEST_F(LogonTest, ARecordOfAnotherNameLogsNobodyOn) {
  StoreUser(StandardUser());
  UserRecord other = StandardUser();
  other.FullName = "NEW CALLER";
  ASSERT_EQ(0, SetUserPassword(&other, "Fresh"));
  ASSERT_EQ(0, WriteUser(&DataFiles.UserFile, 1, other));
  ASSERT_EQ(0, AppendUserIndex(SystemConfig.UserFileBase, "MARY JONES", 1));
  std::string before = RecordBytes(1);
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rmary jones\rfresh\r G\r"));
  EXPECT_NE(std::string::npos,
            AllSent().find("Sorry, your User Record belongs to Another Name!  Please tell the SysOp."));
  EXPECT_EQ(std::string::npos, AllSent().find("Enter Password"));
  EXPECT_TRUE(Logged("User Record 1 of MARY JONES holds Another Name!"));
  EXPECT_TRUE(Logged("MARY JONES Forced Off"));
  EXPECT_EQ(before, RecordBytes(1));
}

TEST_F(LogonTest, ANameOnAnotherNodeIsRefused) {
  int32_t n = StoreUser(StandardUser());
  PutNode(2, 'd', "JOHN SMITH");
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  EXPECT_NE(std::string::npos, AllSent().find("JOHN SMITH is Logged Onto Another Node!\r\n"));
  EXPECT_EQ(std::string::npos, AllSent().find("Conference Command"));
  EXPECT_TRUE(Logged("JOHN SMITH Forced Off"));
  EXPECT_EQ(41, RecordOf(n).TimesOn);
}

TEST_F(LogonTest, RefusalsAfterTheRecordIsKnown) {
  dir->Write("LIMITED", "Members only\r\n");
  struct Case {
    const char *name;
    int level;
    int limitedAccess;
    uint8_t registered;
    const char *shown;
    const char *logged;
  } cases[] = {
      {"LOCKED OUT", 0, 0, 0x01, "You are Locked Out of this BBS!\r\n\r\n", "   User is Locked Out of BBS!"},
      {"NO CONFS", 20, 0, 0x00, "You have no Conference to Join!", "   User has no Conference to Join!"},
      {"LOW LEVEL", 20, 30, 0x01, "Members only\r\nSorry, this is a Limited Access Node!\r\n",
       "   Sorry, this is a Limited Access Node!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NextCall();
    SystemConfig.LimitedAccessLevel = c.limitedAccess;
    UserRecord u = StandardUser();
    u.FullName = c.name;
    u.SecurityLevel = static_cast<int16_t>(c.level);
    u.RegisteredMap[0] = c.registered;
    int32_t n = StoreUser(u);
    std::string name = c.name;
    for (char &ch : name) ch = static_cast<char>(tolower(ch));
    EXPECT_EQ(EXIT_CALL_ENDED, Call("N\r" + name + "\rsecret\r \r"));
    EXPECT_NE(std::string::npos, AllSent().find(c.shown));
    EXPECT_EQ(std::string::npos, AllSent().find("Conference Command"));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(Logged(std::string(c.name) + " Forced Off"));
    EXPECT_EQ(41, RecordOf(n).TimesOn);  // closed out, but never counted as on
  }
}

TEST_F(LogonTest, ExpiryIsAppliedOnce) {
  dir->Write("EXPIRED", "Your subscription has ended\r\n");
  struct Case {
    const char *name;
    const char *expires;
    bool expired;
  } cases[] = {
      {"ADA YESTERDAY", "12/19/91", true}, {"BOB TODAY", "12/20/91", true},     {"CY TOMORROW", "12/21/91", false},
      {"DEE NEVER", "00/00/00", false},    {"EVE NEXTYEAR", "01/05/92", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expires);
    NextCall();
    UserRecord u = StandardUser();
    u.FullName = c.name;
    u.ExpireDate = c.expires;
    u.ExpiredSecurity = 15;
    u.ExpiredRegisteredMap[0] = 0x02;  // conference 1 only
    int32_t n = StoreUser(u);
    std::string lower = u.FullName;
    for (char &ch : lower) ch = static_cast<char>(tolower(ch));
    EXPECT_EQ(EXIT_CALL_ENDED, Call("N\r" + lower + "\rsecret\r G\r"));
    std::string shown = AllSent();
    UserRecord after = RecordOf(n);
    EXPECT_EQ(c.expired, shown.find("Your subscription has ended") != std::string::npos);
    if (c.expired) {
      EXPECT_EQ("00/00/00", after.ExpireDate);
      EXPECT_EQ(15, after.SecurityLevel);
      EXPECT_EQ(0x02, after.RegisteredMap[0]);
      EXPECT_NE(std::string::npos, shown.find("(30 mins left) Main Board (0)"));  // the limits of level 15
      // The next call finds an ordinary level-15 caller: no second expiry.
      NextCall();
      EXPECT_EQ(EXIT_CALL_ENDED, Call("N\r" + lower + "\rsecret\r G\r"));
      EXPECT_EQ(std::string::npos, AllSent().find("Your subscription has ended"));
      EXPECT_EQ(15, RecordOf(n).SecurityLevel);
    } else {
      EXPECT_EQ(c.expires, after.ExpireDate);
      EXPECT_EQ(20, after.SecurityLevel);
      EXPECT_EQ(0x03, after.RegisteredMap[0]);
    }
  }
}

TEST_F(LogonTest, AnExpiryToLevelZeroLocksOutAtOnce) {
  UserRecord u = StandardUser();
  u.ExpireDate = "12/01/91";
  u.ExpiredSecurity = 0;
  int32_t n = StoreUser(u);
  EXPECT_EQ(EXIT_CALL_ENDED, Call(Keys()));
  EXPECT_NE(std::string::npos, AllSent().find("You are Locked Out of this BBS!"));
  EXPECT_EQ(std::string::npos, AllSent().find("Conference Command"));
  EXPECT_EQ(0, RecordOf(n).SecurityLevel);
  EXPECT_EQ("00/00/00", RecordOf(n).ExpireDate);
}

TEST_F(LogonTest, LogonFilesAndTheBirthday) {
  dir->Write("SEC/20", "Level twenty notes\r\n");
  dir->Write("ONCE.TXT", "Just for you\r\n");
  dir->Write("BIRTHDAY", "Happy birthday\r\n");
  UserRecord u = StandardUser();
  u.UserLogonFile = "ONCE.TXT";
  u.BirthDate = "12/20/70";  // month and day are today's
  int32_t n = StoreUser(u);
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rjohn smith\rsecret\r  G\r"));
  std::string shown = AllSent();
  size_t security = shown.find("Level twenty notes");
  size_t once = shown.find("Just for you");
  size_t birthday = shown.find("Happy birthday");
  ASSERT_NE(std::string::npos, security);
  ASSERT_NE(std::string::npos, once);
  ASSERT_NE(std::string::npos, birthday);
  EXPECT_LT(security, once);
  EXPECT_LT(once, birthday);
  // The user logon file saves the pause after the security file: one pause
  // after the news, one after the birthday.
  EXPECT_EQ(2u, Count(shown, "Press (Any Key) To Continue"));
  EXPECT_TRUE(Logged("   User Specific Logon File Displayed"));
  EXPECT_TRUE(Logged("   Birthday File Displayed"));
  EXPECT_FALSE(dir->Exists("ONCE.TXT"));
  EXPECT_EQ("", RecordOf(n).UserLogonFile);
}

TEST_F(LogonTest, ABirthDateNotYetGivenIsAsked) {
  UserRecord u = StandardUser();
  u.BirthDate = "";
  int32_t n = StoreUser(u);
  // A date cut short ("1", "13/01/65") is asked for again.
  EXPECT_EQ(EXIT_CALL_ENDED, Call("N\rjohn smith\rsecret\r 1\r130165\r070465\rG\r"));
  EXPECT_EQ(3u, Count(AllSent(), "Enter Your Birth Date (MM/DD/YY)? "));
  EXPECT_EQ("07/04/65", RecordOf(n).BirthDate);
  EXPECT_FALSE(Logged("Birthday File Displayed"));
}

TEST_F(LogonTest, APasswordOfSeveralWordsIsGivenWhole) {
  // The settings store the whole answer; the check takes the first word,
  // and the whole entry when the first word alone is not the password.
  ASSERT_EQ(0, SetUserPassword(&Caller.User, "open sesame"));
  Type("open sesame\r");
  EXPECT_EQ(1, AskPassword(1, 0));
  Type("open\r");
  EXPECT_EQ(0, AskPassword(1, 0));
  ASSERT_EQ(0, SetUserPassword(&Caller.User, "SECRET"));
  Type("secret;J 5\r");
  EXPECT_EQ(1, AskPassword(1, 0));
  EXPECT_EQ("", Term.InputBuffer);  // the entry is not kept
}

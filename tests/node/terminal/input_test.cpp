// Keys from the caller and the sysop, and the watch kept while waiting for
// them: type-ahead, Ctrl-S and Ctrl-X, carrier, idle time.
#include "terminal/input.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "call/state.h"
#include "platform/console_keys.h"
#include "platform/dos.h"
#include "platform/wait.h"
#include "terminal/callwatch.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "terminalfixture.h"

namespace {

class InputTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    SystemConfig.IdleLimit = 240;
    Caller.LoggedOn = 1;
    Caller.UserName = "JOHN SMITH";
  }
  /* A run of GetKey that must end the call: the exit code, and the
  ** monotonic time at which the farewell began (the end of the wait). */
  int IdleEnd(int64_t *endedAt) {
    int code = ExitCodeOf([] { GetKey(); });
    // The farewell waits 4 s and the hang-up 2.5 s after the wait ended.
    *endedAt = MonotonicMs() - 4000 - 2500;
    return code;
  }
};

}  // namespace

TEST_F(InputTest, TypeAheadComesFirstInTheOrderTyped) {
  Term.TypeAheadBuffer = "ab";
  FakeSerialFeed("c");
  FakeConsoleFeedKeys("d");
  std::string got;
  for (int i = 0; i < 4; i++) got.push_back(static_cast<char>(GetKey()));
  EXPECT_EQ("abdc", got);  // the local keyboard is looked at before the line
}

TEST_F(InputTest, AKeyTypedLocallyDuringOutputIsNotLost) {
  FakeConsoleFeedKeys("k");
  Print(1, "A line of a display file");
  FakeSerialFeed("r");
  EXPECT_EQ('k', GetKey());
  EXPECT_EQ('r', GetKey());
}

TEST_F(InputTest, AControlKeyIsDroppedAndOnlyOneTypeAheadKeyIsLookedAt) {
  Term.TypeAheadBuffer = "\bxy";
  FakeSerialFeed(std::string("\x01\x00z", 3));
  EXPECT_EQ('z', GetKey());  // BS dropped; ^A and NUL from the line too
  EXPECT_EQ("xy", Term.TypeAheadBuffer);
  FakeSerialFeed("\x1b\r");
  EXPECT_EQ('x', GetKey());
  EXPECT_EQ('y', GetKey());
  EXPECT_EQ(KEY_ESC, GetKey());
  EXPECT_EQ(KEY_CR, GetKey());
}

TEST_F(InputTest, CtrlXStopsAndThrowsAwayWhatCameBefore) {
  Term.TypeAheadBuffer =
      "ab\x18"
      "cd";
  EXPECT_EQ(1, CheckAbort());
  EXPECT_EQ("cd", Term.TypeAheadBuffer);
  Term.TypeAheadBuffer.clear();
  FakeSerialFeed("\x18");
  EXPECT_EQ(1, CheckAbort());
  FakeConsoleFeedKeys("\x18");
  EXPECT_EQ(1, CheckAbort());
  EXPECT_EQ(0, CheckAbort());  // nothing waiting
}

TEST_F(InputTest, CtrlSHoldsUntilAnyKeyWhichIsNotKept) {
  FakeSerialFeed("\x13q");
  EXPECT_EQ(0, CheckAbort());
  EXPECT_EQ(0, FakeSerialPending());
  EXPECT_EQ("", Term.TypeAheadBuffer);
  EXPECT_EQ(1, Term.Paused);
  FakeSerialFeed("\x11");
  EXPECT_EQ(KEY_CTRL_Q, GetKey());  // Ctrl-Q passes while paused, and resumes
  EXPECT_EQ(0, Term.Paused);
  // A Ctrl-S typed ahead: the key after it in the buffer resumes.
  Term.TypeAheadBuffer =
      "ab\x13"
      "cd";
  EXPECT_EQ(0, CheckAbort());
  EXPECT_EQ("d", Term.TypeAheadBuffer);
}

TEST_F(InputTest, OtherKeysAreKeptUnlessThePageTunePlays) {
  FakeSerialFeed("x");
  EXPECT_EQ(0, CheckAbort());
  EXPECT_EQ(1, Term.KeyFromCaller);
  EXPECT_EQ("x", Term.TypeAheadBuffer);
  Term.PageTuneRunning = 1;
  FakeSerialFeed("y");
  EXPECT_EQ(0, CheckAbort());
  FakeConsoleFeedKeys("z");
  EXPECT_EQ(0, CheckAbort());
  EXPECT_EQ(0, Term.KeyFromCaller);
  EXPECT_EQ("xz", Term.TypeAheadBuffer);
  FakeSerialFeed("\x18");
  EXPECT_EQ(1, CheckAbort());  // Ctrl-X still ends the page
}

TEST_F(InputTest, TypeAheadHoldsAtMostItsSize) {
  for (size_t i = 0; i < TYPE_AHEAD_SIZE + 10; i++) AppendTypeAhead('a' + static_cast<int>(i % 26));
  EXPECT_EQ(TYPE_AHEAD_SIZE, Term.TypeAheadBuffer.size());
  EXPECT_EQ('a', TakeTypeAhead());
}

TEST_F(InputTest, IdleBellAt210SecondsAndTheEndAt240) {
  Node.BeepsOn = 1;
  int64_t ended;
  EXPECT_EQ(0, IdleEnd(&ended));
  ASSERT_EQ(1u, FakeConsoleBeepTimes().size());
  EXPECT_GE(FakeConsoleBeepTimes()[0], 210000);
  EXPECT_LE(FakeConsoleBeepTimes()[0], 210000 + WAIT_PASS_MS);
  EXPECT_GT(ended, 240000);
  EXPECT_LE(ended, 240000 + WAIT_PASS_MS);
  std::string sent = FakeSerialOutput();
  EXPECT_EQ(0u, sent.find("\a"));
  EXPECT_EQ(std::string::npos, sent.find('\a', 1));
  EXPECT_NE(std::string::npos, sent.find("\r\n\r\nKeyboard Idle Time Exceeded ...\r\n\r\n"));
  EXPECT_NE(std::string::npos, Log().find("10:46 12/20/91 JOHN SMITH Idle Time Up"));
}

TEST_F(InputTest, TheIdleBellIsSilentLocallyWithBeepsOff) {
  Node.BeepsOn = 0;
  int64_t ended;
  EXPECT_EQ(0, IdleEnd(&ended));
  EXPECT_TRUE(FakeConsoleBeepTimes().empty());
  EXPECT_EQ(0u, FakeSerialOutput().find("\a"));
}

TEST_F(InputTest, ADroppedControlKeyDoesNotRenewTheIdlePeriod) {
  FakeConsoleFeedKeysAt(100000, "\x01");
  int64_t ended;
  EXPECT_EQ(0, IdleEnd(&ended));
  EXPECT_LE(ended, 240000 + WAIT_PASS_MS);
  EXPECT_EQ(0, FakeConsolePendingKeys());
}

TEST_F(InputTest, EachGetKeyStartsAFreshIdlePeriod) {
  FakeConsoleFeedKeysAt(200000, "k");
  EXPECT_EQ('k', GetKey());
  int64_t ended;
  EXPECT_EQ(0, IdleEnd(&ended));
  EXPECT_GT(ended, 440000);
  EXPECT_LE(ended, 440000 + 2 * WAIT_PASS_MS);
}

TEST_F(InputTest, AKeyIsSeenAtTheFirstPassAfterItCame) {
  FakeConsoleFeedKeysAt(1234, "k");
  EXPECT_EQ('k', GetKey());
  EXPECT_GE(MonotonicMs(), 1234);
  EXPECT_LE(MonotonicMs(), 1234 + WAIT_PASS_MS);
}

TEST_F(InputTest, CarrierLostWhileWaitingEndsTheCall) {
  FakeSerialSetCarrier(0);
  EXPECT_EQ(0, ExitCodeOf([] { GetKey(); }));
  EXPECT_NE(std::string::npos, Log().find("JOHN SMITH Dropped Carrier"));
  EXPECT_TRUE(FakeConsoleEverShowed("Carrier Lost ..."));
}

TEST_F(InputTest, ALocalLogonNeverLooksAtTheLine) {
  Connection.LocalLogon = 1;
  FakeSerialSetCarrier(0);
  FakeSerialFeed("r");
  FakeConsoleFeedKeysAt(5000, "k");
  EXPECT_EQ('k', GetKey());
  EXPECT_EQ(1, FakeSerialPending());
  FakeConsoleFeedKeys("\x18");
  EXPECT_EQ(1, CheckAbort());
}

TEST_F(InputTest, AnEndingCallIsNotEndedAgain) {
  Connection.EndingCall = 1;
  FakeSerialSetCarrier(0);
  EXPECT_EQ(KEY_CR, GetKey());  // the farewell's wait completes
  EXPECT_EQ(0, CheckAbort());
  FakeSerialSetCarrier(1);
  EXPECT_EQ(KEY_CR, GetKey());  // idle: answered after the limit
  EXPECT_GT(MonotonicMs(), 240000);
  EXPECT_EQ("", Log());
}

TEST_F(InputTest, EitherKeyTellsWhereItCameFrom) {
  KeyOrigin origin = KEY_FROM_HANGUP;
  FakeConsoleFeedKeys("s");
  FakeSerialFeed(std::string("c\0", 2));
  EXPECT_EQ('s', TakeEitherKey(&origin));  // the sysop's keyboard first
  EXPECT_EQ(KEY_FROM_SYSOP, origin);
  EXPECT_EQ('c', TakeEitherKey(&origin));
  EXPECT_EQ(KEY_FROM_CALLER, origin);
  EXPECT_EQ(0, TakeEitherKey(&origin));  // a NUL from the line is a key of the caller's
  EXPECT_EQ(KEY_FROM_CALLER, origin);
  EXPECT_EQ(0, TakeEitherKey(&origin));  // none waits
  EXPECT_EQ(KEY_FROM_SYSOP, origin);

  Connection.LocalLogon = 1;  // the line is not looked at
  FakeSerialFeed("r");
  FakeSerialSetCarrier(0);
  EXPECT_EQ(0, TakeEitherKey(&origin));
  EXPECT_EQ(KEY_FROM_SYSOP, origin);
  EXPECT_EQ(1, FakeSerialPending());

  Connection.LocalLogon = 0;
  FakeSerialTakeOutput();
  EXPECT_EQ('r', TakeEitherKey(nullptr));  // a key that came before the carrier went is read
  Connection.EndingCall = 1;
  EXPECT_EQ(KEY_CR, TakeEitherKey(&origin));
  EXPECT_EQ(KEY_FROM_HANGUP, origin);
  EXPECT_EQ("", Log());
}

TEST_F(InputTest, ExtendedKeysThatAreNotSysopKeys) {
  FakeConsoleFeedKeys(std::string("\0", 1) + static_cast<char>(SCAN_UP));
  EXPECT_EQ(0, PollLocalKey());
  EXPECT_EQ(SCAN_UP, Term.LastExtendedKey);
  EXPECT_EQ(0, PollLocalKey());
  EXPECT_EQ(0, Term.LastExtendedKey);
}

TEST_F(InputTest, WaitSeconds) {
  int64_t start = MonotonicMs();
  WaitSeconds(3);
  EXPECT_EQ(start + 3000, MonotonicMs());
  WaitSeconds(0);
  WaitSeconds(-2);
  EXPECT_EQ(start + 3000, MonotonicMs());
}

TEST_F(InputTest, ASignalDropsTheLineOfAnyCallAsALostCarrier) {
  struct Case {
    int sig;
    int localLogon;
  } cases[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGTERM, 1}, {SIGHUP, 1}};
  for (const Case &c : cases) {
    Connection.EndingCall = 0;
    Connection.LocalLogon = c.localLogon;
    if (!FileIsOpen(&DataFiles.CallerLog)) {  // the last exit closed it
      ASSERT_EQ(0, FileOpen(&DataFiles.CallerLog, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
    }
    FileSetLength(&DataFiles.CallerLog, 0);
    LogEntryCount = 0;
    ResetSignalFlags();
    ReplaceBreakHandler();
    raise(c.sig);
    EXPECT_EQ(EXIT_CALL_ENDED, ExitCodeOf([] { GetKey(); })) << c.sig;
    EXPECT_NE(std::string::npos, Log().find("JOHN SMITH Dropped Carrier")) << c.sig;
    EXPECT_EQ(!c.localLogon, FakeSerialDtrDrops() > 0) << c.sig;  // a local log-on has no line to drop
    FakeSerialReset();
  }
}

TEST_F(InputTest, ASecondEndingSignalIsNotWaitedOn) {
  ReplaceBreakHandler();
  struct sigaction now;
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_NE(SIG_DFL, now.sa_handler);
  raise(SIGTERM);
  EXPECT_EQ(1, EndSignalReceived());
  for (int sig : {SIGTERM, SIGHUP}) {
    sigaction(sig, nullptr, &now);
    EXPECT_EQ(SIG_DFL, now.sa_handler) << sig;  // the next one ends the program at once
  }
}

TEST_F(InputTest, TheSysopsBreakIsReadAsEsc) {
  ReplaceBreakHandler();
  raise(SIGINT);
  raise(SIGINT);
  FakeConsoleFeedKeys("k");
  EXPECT_EQ(KEY_ESC, PollLocalKey());
  EXPECT_EQ(KEY_ESC, PollLocalKey());
  EXPECT_EQ('k', PollLocalKey());
  EXPECT_EQ(0, PollLocalKey());
  EXPECT_EQ(0, EndSignalReceived());
}

// A pass of a wait for a key blocks until its nearest check is due, and
// never waits for a look at the node's record that is already past.
TEST_F(InputTest, APassSleepsUntilTheNextCheckIsDue) {
  struct Case {
    const char *what;
    bool idleApplies;
    int nodeCheckInterval;
    int64_t lastNodeCheckAgo;  // seconds
    int64_t timeStepIn;        // seconds
    int64_t expected;          // ms
  } cases[] = {
      {"the idle warning", true, 0, 0, 3600, 20001},
      {"no idle limit: the longest pass", false, 0, 0, 3600, WAIT_LONGEST_MS},
      {"the next look at the record", true, 30, 25, 3600, 5001},
      {"a look already due is not waited for", false, 30, 45, 3600, WAIT_LONGEST_MS},
      {"the minutes left step down", true, 30, 0, 7, 7001},
  };
  SystemConfig.IdleLimit = 50;  // the warning 30 seconds before
  CallWatchTable saved = CallWatch;
  static int64_t step;
  CallWatch.SecondsUntilTimeLeftChanges = [] { return step; };
  AdvanceFakeClock(100000 - MonotonicMs() % 1000);  // on a whole second
  for (const Case &c : cases) {
    SystemConfig.NodeCheckInterval = c.nodeCheckInterval;
    Node.LastNodeCheck = MonotonicMs() / 1000 - c.lastNodeCheckAgo;
    step = c.timeStepIn;
    StartIdlePeriod();
    EXPECT_EQ(c.expected, PassWaitMs(c.idleApplies)) << c.what;
  }
  CallWatch = saved;
}

// A signal that comes just before a wait begins still ends the wait.
TEST_F(InputTest, ASignalWakesAWaitThatBeganAfterIt) {
  UseRealClock();
  int pair[2];
  ASSERT_EQ(0, pipe(pair));
  static int readEnd;
  readEnd = pair[0];
  SetWaitSource(WAIT_SOURCE_DOOR, [](int *fds, int) {
    fds[0] = readEnd;
    return 1;
  });
  ResetSignalFlags();
  ReplaceBreakHandler();
  raise(SIGINT);
  int64_t start = MonotonicMs();
  WaitForActivity(30000);
  EXPECT_LT(MonotonicMs() - start, 30000);  // woken, not timed out
  EXPECT_EQ(1, TakeBreakSignal());
  SetWaitSource(WAIT_SOURCE_DOOR, nullptr);
  close(pair[0]);
  close(pair[1]);
}

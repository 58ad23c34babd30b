// The caller's daily time, the warnings, the time bank and the events.
#include "lifecycle/timelimits.h"

#include <gtest/gtest.h>

#include "call/calendar.h"
#include "call/datafiles.h"
#include "call/exit.h"
#include "call/state.h"
#include "callerfixture.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/datafiles.h"
#include "terminal/lineinput.h"
#include "terminal/termstate.h"

class TimeLimits : public CallerTest {
 protected:
  void SetUp() override {
    CallerTest::SetUp();
    SetFakeLocalTime(1991, 12, 20, 3, 30, 0);
    OpenDataFiles();
    CallTime.LogonTime = ClockSeconds();
    Caller.RecordNumber = -1;
  }
  // Minutes given as the day's allowance and as earlier use today.
  void Allow(int minutes, int usedBefore) {
    CallTime.AllowedSeconds = minutes * 60;
    CallTime.CarriedSeconds = usedBefore * 60;
  }
  int EndedWith() {
    try {
      CheckTimeLeft();
    } catch (const NodeExit &e) {
      return e.code;
    }
    return -1;
  }
};

TEST_F(TimeLimits, EarlierCallsOfTheDayCount) {
  Allow(60, 20);
  EXPECT_EQ(40, CheckTimeLeft());
  AdvanceFakeClock(5 * 60 * 1000 + 59000);
  EXPECT_EQ(34, CheckTimeLeft());
  EXPECT_EQ(25 * 60 + 59, CallTime.ElapsedSeconds);
}

// TARN.SYS, the limits and usrpatch can leave the allowance and the time
// used at the ends of 32 bits; the count holds there instead of wrapping.
TEST_F(TimeLimits, TimesAtTheEndsOf32BitsAreHeldThere) {
  struct Case {
    int32_t allowed, carried, eventCut;
    int minutesLeft;
    int32_t elapsed;
  } cases[] = {
      {INT32_MAX, INT32_MIN, 0, static_cast<int>((INT64_C(2147483647) + 2147483648) / 60), INT32_MIN},
      {INT32_MAX, -1, INT32_MAX, 35791394, INT32_MIN},
      {INT32_MAX, 0, INT32_MIN, 35791394, INT32_MAX},
  };
  for (const Case &c : cases) {
    CallTime.AllowedSeconds = c.allowed;
    CallTime.CarriedSeconds = c.carried;
    CallTime.EventCut = c.eventCut;
    EXPECT_EQ(c.minutesLeft, CheckTimeLeft()) << c.carried;
    EXPECT_EQ(c.elapsed, CallTime.ElapsedSeconds) << c.carried;
  }
  CallTime.EventsEnabled = 1;
  CallTime.EventCut = INT32_MAX;
  AdjustTimeForEvent(60);
  EXPECT_EQ(INT32_MAX, CallTime.EventCut);
  CallTime.EventCut = 0;
}

TEST_F(TimeLimits, WarningsAtThreeTwoAndOneMinuteOnceEach) {
  Allow(4, 0);
  Caller.Identified = 1;
  EXPECT_EQ(4, CheckTimeLeft());
  EXPECT_EQ("", FakeSerialTakeOutput());
  AdvanceFakeClock(30000);  // 3 minutes and 30 seconds left
  EXPECT_EQ(3, CheckTimeLeft());
  std::string out = FakeSerialTakeOutput();
  std::string erase;
  for (int i = 0; i < 21; i++) erase += "\b \b";
  EXPECT_EQ("Time Up in 3 Minutes!" + erase, out);
  EXPECT_EQ(3, CheckTimeLeft());
  EXPECT_EQ("", FakeSerialTakeOutput());  // once per minute value
  AdvanceFakeClock(60000);
  EXPECT_EQ(2, CheckTimeLeft());
  EXPECT_EQ("Time Up in 2 Minutes!" + erase, FakeSerialTakeOutput());
  Caller.Identified = 0;
  AdvanceFakeClock(60000);
  CheckTimeLeft();
  EXPECT_EQ("", FakeSerialTakeOutput());  // no warnings before the logon sequence
}

TEST_F(TimeLimits, ExpiryWithoutBankEndsTheCallAndSavesNothingWithoutRecord) {
  Allow(1, 0);
  AdvanceFakeClock(60000);
  EXPECT_EQ(0, EndedWith());
  EXPECT_NE(std::string::npos, FakeSerialOutput().find("Daily Time Limit Exceeded ..."));
}

TEST_F(TimeLimits, BankOfferEnterTakesTheBankedMinutes) {
  Allow(10, 0);
  Caller.User.TimeBankMinutes = 15;
  AdvanceFakeClock(10 * 60 * 1000);
  FakeSerialFeed("\r");
  EXPECT_EQ(15, CheckTimeLeft());
  EXPECT_EQ(0, Caller.User.TimeBankMinutes);
  EXPECT_EQ(0, CallTime.BankOfferDeadline);
  EXPECT_NE(std::string::npos,
            FakeSerialOutput().find("Time Expired.  30 Seconds: Remove Time from Time Bank to Stay on BBS"));
}

// The offer comes while the caller types a command: his half-typed line
// waits aside and comes back with its prompt; the offer's answer does not
// become part of it.
TEST_F(TimeLimits, BankOfferKeepsTheHalfTypedLineAside) {
  Allow(2, 0);  // the offer comes once less than a minute is left
  Caller.User.TimeBankMinutes = 15;
  int64_t now = MonotonicMs();
  FakeSerialFeed("HE");
  FakeSerialFeedAt(now + 70000, "\r");  // the offer: Enter takes the minutes
  FakeSerialFeedAt(now + 75000, "LLO\r");
  InputLine(0, 0, 0, "Command", "");
  EXPECT_EQ("HELLO", Term.InputBuffer);
  EXPECT_EQ(0, Caller.User.TimeBankMinutes);
  std::string sent = FakeSerialOutput();
  size_t offer = sent.find("Remove Time from Time Bank to Stay on BBS");
  ASSERT_NE(std::string::npos, offer);
  EXPECT_NE(std::string::npos, sent.find("Command? HE", offer));
}

TEST_F(TimeLimits, BankOfferUnansweredForThirtySecondsEndsTheCall) {
  Allow(10, 0);
  Caller.User.TimeBankMinutes = 15;
  AdvanceFakeClock(10 * 60 * 1000);
  int64_t start = ClockSeconds();
  EXPECT_EQ(0, EndedWith());
  EXPECT_GE(ClockSeconds() - start, 30);
  EXPECT_LT(ClockSeconds() - start, 40);
  EXPECT_EQ(15, Caller.User.TimeBankMinutes);
}

TEST_F(TimeLimits, EventCutBeforeADailyEvent) {
  SystemConfig.Event1On = 1;
  SystemConfig.Event1Time = "04:00";
  ScheduleNextEvent();
  EXPECT_EQ(1, CallTime.EventsEnabled);
  EXPECT_EQ("04:00", CallTime.NextEventTime);
  EXPECT_EQ("12/20/91", CallTime.NextEventDate);
  Allow(60, 0);
  AdjustTimeForEvent(0);
  EXPECT_EQ(30 * 60, CallTime.EventCut);
  EXPECT_EQ(30, CheckTimeLeft());
  EXPECT_NE(std::string::npos, FakeSerialOutput().find("Time Adjusted for this Call, due to Daily Event.  "));
  // The cut time is not counted as used.
  AdvanceFakeClock(10 * 60 * 1000);
  CheckTimeLeft();
  EXPECT_EQ(10 * 60, CallTime.ElapsedSeconds);
  // At the event: no bank offer, the event text.
  Caller.User.TimeBankMinutes = 20;
  AdvanceFakeClock(20 * 60 * 1000);
  EXPECT_EQ(0, EndedWith());
  EXPECT_NE(std::string::npos, FakeSerialOutput().find("Time for Daily Event!  Call Back Later ..."));
}

TEST_F(TimeLimits, AnEventDueAlreadyEndsTheCallAtOnceForTheEvent) {
  // The event of 03:00 has not run on this node today and the call comes
  // at 03:30: the whole allowance is withheld, and nothing counts as used.
  SystemConfig.Event1On = 1;
  SystemConfig.Event1Time = "03:00";
  ScheduleNextEvent();
  EXPECT_EQ("12/20/91", CallTime.NextEventDate);
  Allow(60, 0);
  AdjustTimeForEvent(0);
  EXPECT_EQ(60 * 60, CallTime.EventCut);
  EXPECT_EQ(0, EndedWith());
  EXPECT_EQ(0, CallTime.ElapsedSeconds);
  EXPECT_NE(std::string::npos, FakeSerialOutput().find("Time for Daily Event!  Call Back Later ..."));
}

TEST_F(TimeLimits, NoEventsNeverCut) {
  ScheduleNextEvent();
  EXPECT_EQ(0, CallTime.EventsEnabled);
  Allow(600, 0);
  AdjustTimeForEvent(0);
  EXPECT_EQ(0, CallTime.EventCut);
}

TEST_F(TimeLimits, ScheduleNextEventAfterTheOneThatRan) {
  SystemConfig.Event1On = SystemConfig.Event2On = SystemConfig.Event3On = 1;
  SystemConfig.Event1Time = "02:00";
  SystemConfig.Event2Time = "03:00";
  SystemConfig.Event3Time = "04:00";
  struct Case {
    const char *lastTime, *lastDate;
    int hour, minute;
    int number;
    const char *date;
  } cases[] = {
      {"03:00", "12/20/91", 3, 30, 3, "12/20/91"},  // after 03:00 comes 04:00
      {"04:00", "12/20/91", 4, 30, 1, "12/21/91"},  // then 02:00 of the next day
      {"04:00", "12/19/91", 1, 0, 1, "12/20/91"},   // before 04:00: still today
      {"00:00", "00/00/00", 3, 30, 1, "12/20/91"},  // a new file
  };
  for (const Case &c : cases) {
    SetFakeLocalTime(1991, 12, 20, c.hour, c.minute, 0);
    Node.NodeBuffer.LastEventTime = c.lastTime;
    Node.NodeBuffer.LastEventDate = c.lastDate;
    ScheduleNextEvent();
    EXPECT_EQ(c.number, CallTime.NextEventNumber) << c.lastTime << " " << c.lastDate;
    EXPECT_EQ(c.date, CallTime.NextEventDate) << c.lastTime << " " << c.lastDate;
  }
  // The event that ran last runs again tomorrow when it is the only one.
  SystemConfig.Event2On = SystemConfig.Event3On = 0;
  Node.NodeBuffer.LastEventTime = "02:00";
  Node.NodeBuffer.LastEventDate = "12/20/91";
  SetFakeLocalTime(1991, 12, 20, 2, 5, 0);
  ScheduleNextEvent();
  EXPECT_EQ("12/21/91", CallTime.NextEventDate);
}

TEST_F(TimeLimits, DueEventLeavesWithItsCodeAndMarksTheNode) {
  SystemConfig.Event2On = 1;
  SystemConfig.Event2Time = "03:45";
  ScheduleNextEvent();
  CheckEventDue();  // 03:30: not yet
  SetFakeLocalTime(1991, 12, 20, 3, 45, 0);
  int code = -1;
  try {
    CheckEventDue();
  } catch (const NodeExit &e) {
    code = e.code;
  }
  EXPECT_EQ(5, code);
  EXPECT_EQ("ATH1\r", FakeSerialOutput());
  std::string nodes = dir->Read("NODEINFO.DAT");
  EXPECT_EQ("12/20/91", std::string(&nodes[4]));
  EXPECT_EQ("03:45", std::string(&nodes[13]));
  EXPECT_EQ(2, nodes[69]);
  std::string log = dir->Read("CALLER1");
  EXPECT_EQ("03:45    Event # 2 Running", log.substr(0, 26));
  EXPECT_EQ("03:45 " + std::string(60, '*'), log.substr(79, 66));
}

TEST_F(TimeLimits, TimeBankDepositIsCappedByTheMaximumAndTheTimeLeft) {
  SystemConfig.MaxTimeBankMinutes = 30;
  Allow(60, 0);
  Connection.LocalLogon = 1;
  FakeSerialFeed("");
  Term.StackedInput = "999";
  TimeBankCommand();
  EXPECT_EQ(30, Caller.User.TimeBankMinutes);
  EXPECT_EQ(30, CheckTimeLeft());
  Term.StackedInput = "999";
  SystemConfig.MaxTimeBankMinutes = 500;
  TimeBankCommand();  // withdraws the 30, then deposits all that is left
  EXPECT_EQ(60, Caller.User.TimeBankMinutes);
  std::string log = dir->Read("CALLER1");
  EXPECT_NE(std::string::npos, log.find("   Minutes Now Stored in Time Bank: 30"));
  EXPECT_NE(std::string::npos, log.find("   Minutes Now Stored in Time Bank: 60"));
}

// A wait for a key sleeps until the minutes left would step down: the
// seconds to that step, and the step itself, agree with CheckTimeLeft.
TEST_F(TimeLimits, TheNextStepOfTheMinutesLeft) {
  struct Case {
    int secondsLeft;
    int64_t bankDeadlineIn;  // 0: no offer runs
    int64_t expected;
  } cases[] = {
      {3600, 0, 1}, {3599, 0, 60}, {61, 0, 2}, {60, 0, 1}, {59, 0, 1}, {0, 0, 1}, {-5, 0, 1}, {-5, 25, 25}, {-5, -3, 1},
  };
  for (const Case &c : cases) {
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = c.secondsLeft;
    CallTime.CarriedSeconds = 0;
    CallTime.BankOfferDeadline = c.bankDeadlineIn ? ClockSeconds() + c.bankDeadlineIn : 0;
    EXPECT_EQ(c.expected, SecondsUntilTimeLeftChanges()) << c.secondsLeft << " " << c.bankDeadlineIn;
    if (c.secondsLeft < 60) continue;  // the check ends the call at once
    CallTime.TimeCheckSuspended = 1;
    int before = CheckTimeLeft();
    AdvanceFakeClock((c.expected - 1) * 1000);
    EXPECT_EQ(before, CheckTimeLeft()) << c.secondsLeft;  // no step before it
    AdvanceFakeClock(1000);
    EXPECT_EQ(before - 1, CheckTimeLeft()) << c.secondsLeft;
    CallTime.TimeCheckSuspended = 0;
  }
  CallTime.BankOfferDeadline = 0;
}

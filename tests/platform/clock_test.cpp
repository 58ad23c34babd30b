// The fake clock drives both clocks; texts have the system's forms.
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FakeClockTextsAndSleep) {
  SetFakeLocalTime(1991, 12, 20, 10, 42, 7);
  EXPECT_EQ("12/20/91", DateText());
  EXPECT_EQ("10:42:07", TimeText());
  EXPECT_EQ("10:42", TimeTextShort());
  int64_t wall = ClockSeconds(), mono = MonotonicMs();
  // Under the fake clock the sleep moves both clocks on by its length: 10:42:07 plus 61 seconds is
  // 10:43:08.
  SleepMs(61000);
  EXPECT_EQ(wall + 61, ClockSeconds());
  EXPECT_EQ(mono + 61000, MonotonicMs());
  EXPECT_EQ("10:43:08", TimeText());
  SetFakeLocalTime(2000, 1, 2, 0, 0, 0);
  EXPECT_EQ("01/02/00", DateText());
  // The clock setting is global, so it is put back for whatever test runs next.
  UseRealClock();
}

TEST(Clock, RealMonotonicNeverGoesBack) {
  UseRealClock();
  int64_t a = MonotonicMs();
  SleepMs(5);
  EXPECT_GE(MonotonicMs(), a + 5);
}

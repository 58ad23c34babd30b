// Dates and times as the time limits and the event schedule compare them.
#include "call/calendar.h"

#include <gtest/gtest.h>

TEST(Calendar, NextDay) {
  struct Case {
    const char *day, *next;
  } cases[] = {
      {"02/28/92", "02/29/92"}, {"02/28/91", "03/01/91"}, {"12/31/99", "01/01/00"}, {"02/28/00", "03/01/00"},
      {"02/29/96", "03/01/96"}, {"04/30/93", "05/01/93"}, {"01/31/93", "02/01/93"}, {"07/15/93", "07/16/93"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.next, NextDay(c.day)) << c.day;
}

TEST(Calendar, NumbersAndComparison) {
  EXPECT_EQ(4 * 3600 + 30 * 60, TimeToSeconds("04:30"));
  EXPECT_EQ(0, TimeToSeconds("00:00"));
  EXPECT_EQ(911220, DateNumber("12/20/91"));
  EXPECT_EQ(0, CompareDates("12/20/91", "12/20/91"));
  EXPECT_EQ(1, CompareDates("12/20/91", "01/01/92"));
  EXPECT_EQ(-1, CompareDates("01/01/92", "12/31/91"));
  EXPECT_EQ(1, CompareDates("01/01/00", "12/31/99"));  // two-digit years: 99 comes after 00
  EXPECT_EQ(0, DateNumber("garbage"));                 // never a wild value
}

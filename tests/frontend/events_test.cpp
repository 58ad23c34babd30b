// When the front end looks at a free node for its daily events: the next
// local time of day of any of them after now.
#include <gtest/gtest.h>

#include <ctime>

#include "frontend/tarnd.h"

/* Today (or days on) at h:m:s, local time. */
static int64_t At(int days, int h, int m, int s) {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  t.tm_mday += days;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

TEST(EventTimes, TheNextTimeOfAnyEvent) {
  const struct {
    std::vector<int> minutes;
    int64_t now, next;
  } cases[] = {
      {{4 * 60}, At(0, 3, 59, 30), At(0, 4, 0, 0)},
      {{4 * 60}, At(0, 4, 0, 0), At(1, 4, 0, 0)},  // at the time: its look is under way
      {{4 * 60}, At(0, 17, 0, 0), At(1, 4, 0, 0)},
      {{5 * 60, 4 * 60 + 30}, At(0, 4, 10, 0), At(0, 4, 30, 0)},
      {{23 * 60 + 59, 0}, At(0, 23, 59, 1), At(1, 0, 0, 0)},
      {{}, At(0, 12, 0, 0), 0},
  };
  for (const auto &c : cases) {
    NodePlace place;
    place.eventMinutes = c.minutes;
    EXPECT_EQ(c.next, NextEventTime(place, c.now)) << c.now;
  }
}

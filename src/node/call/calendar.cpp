/*
** calendar.cpp -- the calendar operations of the time limits and events.
**
** The texts come from files other tools wrote; a digit that is not a digit
** counts as 0 rather than as a wild value.
*/
#include "call/calendar.h"

#include <cstdio>

#include "platform/clock.h"
#include "records/config.h"

static int Digit(const std::string &s, size_t i) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
  return s[i] - '0';
}

static int TwoDigits(const std::string &s, size_t i) { return Digit(s, i) * 10 + Digit(s, i + 1); }

int TimeToSeconds(const std::string &time) { return TwoDigits(time, 0) * 3600 + TwoDigits(time, 3) * 60; }

int DateNumber(const std::string &date) {
  return TwoDigits(date, 6) * 10000 + TwoDigits(date, 0) * 100 + TwoDigits(date, 3);
}

int CompareDates(const std::string &a, const std::string &b) {
  int na = DateNumber(a), nb = DateNumber(b);
  if (na == nb) return 0;
  return nb > na ? 1 : -1;
}

static int MonthLength(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return (year % 4 == 0 && year != 0) ? 29 : 28;
    default: return 31;
  }
}

std::string NextDay(const std::string &date) {
  int month = TwoDigits(date, 0), day = TwoDigits(date, 3), year = TwoDigits(date, 6);
  day++;
  if (day > MonthLength(month, year)) {
    day = 1;
    month++;
    if (month > 12) {
      month = 1;
      year++;
      if (year == 100) year = 0;
    }
  }
  char buf[32];
  snprintf(buf, sizeof buf, "%02d/%02d/%02d", month, day, year);
  return buf;
}

int SecondsOfDayNow() { return TimeToSeconds(TimeTextShort()); }

/* Whole minutes count: the seconds of the current minute do not. */
int WithinSysopHours() {
  int now = SecondsOfDayNow();
  int start = TimeToSeconds(SystemConfig.SysopStart);
  int end = TimeToSeconds(SystemConfig.SysopEnd);
  return start <= now && now <= end ? 0 : 1;
}

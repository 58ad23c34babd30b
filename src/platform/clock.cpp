/*
** clock.cpp -- the real clock (time(2), CLOCK_MONOTONIC, nanosleep) and the
** fake clock for tests.  See clock.h.
*/
#include "platform/clock.h"

#include <time.h>
#include <cstdio>

/* --------------------------------------------------------- real clock */

static int64_t RealWallSeconds() { return static_cast<int64_t>(time(nullptr)); }

static int64_t RealMonotonicMs() {
  struct timespec ts;
  // The nanoseconds are cut to whole milliseconds, not rounded: 5 s and 1,999,999 ns give 5001.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

static void RealSleepMs(int64_t ms) {
  if (ms <= 0) return;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  // A signal can end nanosleep early; it then leaves the unslept time in ts, so the loop sleeps
  // only the remainder and not the whole span again.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

static const ClockOps realClock = {RealWallSeconds, RealMonotonicMs, RealSleepMs};

/* --------------------------------------------------------- fake clock */

static int64_t fakeWallMs = 0; /* wall clock of the fake, in ms */
// Moves only forward while the fake clock stays in use; UseFakeClock starts it again at 0.
static int64_t fakeMonoMs = 0;

static int64_t FakeWallSeconds() { return fakeWallMs / 1000; }
static int64_t FakeMonotonicMs() { return fakeMonoMs; }
// Returns at once: a sleep of 1500 ms just puts both fake times 1500 ms ahead.
static void FakeSleepMs(int64_t ms) { AdvanceFakeClock(ms); }

static const ClockOps fakeClock = {FakeWallSeconds, FakeMonotonicMs, FakeSleepMs};

static const ClockOps *clockInUse = &realClock;

void UseFakeClock(int64_t wallSeconds) {
  fakeWallMs = wallSeconds * 1000;
  fakeMonoMs = 0;
  clockInUse = &fakeClock;
}

void UseRealClock() { clockInUse = &realClock; }

bool ClockIsFake() { return clockInUse == &fakeClock; }

void AdvanceFakeClock(int64_t ms) {
  if (ms <= 0) return;
  fakeWallMs += ms;
  fakeMonoMs += ms;
}

void SetFakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Minus one has mktime work out itself whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  // A fake clock already in use is not started again, so its monotonic time runs on and only the
  // wall time jumps, possibly backwards.
  if (clockInUse != &fakeClock) UseFakeClock(0);
  fakeWallMs = static_cast<int64_t>(mktime(&t)) * 1000;
}

/* ----------------------------------------------------------- services */

int64_t ClockSeconds() { return clockInUse->WallSeconds(); }
int64_t MonotonicMs() { return clockInUse->MonotonicMs(); }
static void (*beforeSleep)() = nullptr;

void SetBeforeSleep(void (*show)()) { beforeSleep = show; }

void SleepMs(int64_t ms) {
  // The hook runs before the wait on either clock, and is skipped when there is nothing to wait
  // for.
  if (beforeSleep && ms > 0) beforeSleep();
  clockInUse->SleepMs(ms);
}

struct tm LocalTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm out = {};
  localtime_r(&t, &out);
  return out;
}

std::string DateTextOf(int64_t seconds) {
  struct tm t = LocalTime(seconds);
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900: March 2005 is 2 and 105, shown as 03 and 05.
  snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  return buf;
}

std::string DateText() { return DateTextOf(ClockSeconds()); }

std::string TimeText() {
  struct tm t = LocalTime(ClockSeconds());
  char buf[64];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

// Cuts the seconds off: 09:05:59 becomes 09:05.
std::string TimeTextShort() { return TimeText().substr(0, 5); }

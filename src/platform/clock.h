/*
** clock.h -- the one clock of the system: wall date and time, a monotonic
** millisecond counter, and sleeping.
**
** Everything that reads the time or waits goes through the table of
** operations installed here, so that tests can drive time with the fake
** clock: no test waits for an idle limit in real time.  Invariants:
**   1. ClockSeconds is the wall clock in whole seconds (local date and time
**      of day counted as seconds since the epoch); dates and times shown to
**      callers are taken from it.
**   2. MonotonicMs never goes backwards; durations of waits use it.
**   3. With the fake clock, SleepMs advances both clocks by the time asked
**      and returns at once.
*/
#ifndef TARN_PLATFORM_CLOCK_H
#define TARN_PLATFORM_CLOCK_H

#include <cstdint>
#include <ctime>
#include <string>

struct ClockOps {
  int64_t (*WallSeconds)(); /* seconds since the epoch, UTC */
  int64_t (*MonotonicMs)(); /* milliseconds on a clock that never steps */
  void (*SleepMs)(int64_t ms);
};

/* Wall clock in whole seconds. */
int64_t ClockSeconds();

/* Milliseconds on the monotonic clock. */
int64_t MonotonicMs();

/* Sleep (or, with the fake clock, advance time by) ms milliseconds. */
void SleepMs(int64_t ms);

/* What is to be shown before each sleep (the local screen, which its
** backend may show at a pace of its own); null: nothing. */
void SetBeforeSleep(void (*show)());

/* Local broken-down time of a wall-clock value. */
struct tm LocalTime(int64_t seconds);

/* "MM/DD/YY" of today, or of a given wall-clock value. */
std::string DateText();
std::string DateTextOf(int64_t seconds);

/* "HH:MM:SS" and "HH:MM" of the current time. */
std::string TimeText();
std::string TimeTextShort();

/* --------------------------------------------------------- fake clock */

/* Install the fake clock, starting at the given wall time (seconds since
** the epoch, interpreted in the local time zone) and monotonic 0. */
void UseFakeClock(int64_t wallSeconds);

/* True while the fake clock is installed. */
bool ClockIsFake();

/* Go back to the real clock. */
void UseRealClock();

/* Move the fake clock on without sleeping (both clocks). */
void AdvanceFakeClock(int64_t ms);

/* Set the fake wall clock to a local date and time. */
void SetFakeLocalTime(int year, int month, int day, int hour, int minute, int second);

#endif

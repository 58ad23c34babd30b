/*
** timelimits.h -- the caller's daily time, the time bank and the daily
** events.
*/
#ifndef TARN_NODE_LIFECYCLE_TIMELIMITS_H
#define TARN_NODE_LIFECYCLE_TIMELIMITS_H

#include <cstdint>

/* Minutes left; may end the call when nothing is left. */
int CheckTimeLeft();

/* Minutes left, asked without letting the check end the call or warn
** (the status lines, the sysop's time keys). */
int MinutesLeftQuietly();

/* Whole seconds (at least 1) until CheckTimeLeft may answer otherwise
** than it does now: the minutes left step down, or the time-bank offer
** lapses.  A wait for a key sleeps no longer. */
int64_t SecondsUntilTimeLeftChanges();

/* Grant seconds (may be 0) and apply the cut before the next event. */
void AdjustTimeForEvent(int seconds);

/* The TI command: figures, withdraw all, deposit what the caller asks. */
void TimeBankCommand();

/* Work out the next daily event once per run. */
void ScheduleNextEvent();

/* While waiting for calls: leave for the event when it is due. */
void CheckEventDue();

/* Leave for the due event: off hook, node record, log, exit code. */
[[noreturn]] void RunEvent();

#endif

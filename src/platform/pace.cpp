/*
** pace.cpp -- PaceLookDue and PaceGatherDue.  See pace.h.
*/
#include "platform/pace.h"

#include <time.h>

/* The monotonic clock, which the vDSO answers without a system call.  Not
** its coarse form: that one moves only when the system's tick is handled,
** and on a busy machine the tick comes late (4 ms seen across 10 ms), so
** a look or a write that was due would be put off while the node goes on
** to do something else, and what it sent would wait unsent meanwhile. */
static int64_t PaceClockMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool PaceLookDue(Pace *pace) {
  int64_t now = PaceClockMs();
  if (!pace->lookNow && now - pace->lookedAtMs < PACE_LOOK_MS) return false;
  pace->lookNow = 0;
  pace->lookedAtMs = now;
  return true;
}

bool PaceGatherDue(Pace *pace, size_t before, size_t after) {
  if (after >= PACE_GATHER_MAX) return true;
  int64_t now = PaceClockMs();
  if (before == 0) pace->gatheredSinceMs = now;
  return now - pace->gatheredSinceMs >= PACE_LOOK_MS;
}

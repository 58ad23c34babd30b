/*
** pace.cpp -- PaceLookDue and PaceGatherDue.  See pace.h.
*/
#include "platform/pace.h"

#include <time.h>

/* The monotonic clock at the system tick's resolution (a few ms), which
** the vDSO answers from memory: cheap enough to ask on every text. */
static int64_t PaceClockMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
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

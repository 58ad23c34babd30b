/*
** pace.h -- the pace at which a backend on sockets makes its system calls
** while the node talks: what the node sends is gathered and written in
** few writes, and the far end (keys, a hang-up, a new connection) is
** looked at once per PACE_LOOK_MS rather than on every text.
**
** A backend looks at once after the node has waited (PaceLookSoon, from
** its WaitDescriptors), so a wait for a key never sees an old answer;
** between waits a key or a hang-up is seen within PACE_LOOK_MS.
**
** The times are the system's monotonic clock (a look is due once 5 ms
** have passed since the last, to the millisecond), never the fake clock:
** the backends on sockets run in real time, in tests too.
*/
#ifndef TARN_PLATFORM_PACE_H
#define TARN_PLATFORM_PACE_H

#include <cstddef>
#include <cstdint>

/* What is gathered before it is written, and the longest the node's
** talking goes without a look at the far end or a write of what waits. */
constexpr size_t PACE_GATHER_MAX = 16384;
constexpr int64_t PACE_LOOK_MS = 5;

/* A wait after which a look is surely due: PACE_LOOK_MS and the
** millisecond the times are counted in. */
constexpr int64_t PACE_LOOK_LATEST_MS = PACE_LOOK_MS + 1;

struct Pace {
  int64_t lookedAtMs = 0;
  int lookNow = 1; /* the next look is made whatever the time */
  int64_t gatheredSinceMs = 0;
};

/* True when the far end is to be looked at now (after a wait, or
** PACE_LOOK_MS since the last look); the look is then counted as made. */
bool PaceLookDue(Pace *pace);

/* The node is about to wait: the next look is made at once. */
inline void PaceLookSoon(Pace *pace) { pace->lookNow = 1; }

/* Text was added to a gather that held `before` bytes and now holds
** `after`: true when it is to be written now (PACE_GATHER_MAX reached, or
** its oldest byte has waited PACE_LOOK_MS). */
bool PaceGatherDue(Pace *pace, size_t before, size_t after);

#endif

/*
** wait.h -- waiting between the passes of a polling loop.
**
** The node's wait loops make every check on each pass, as a DOS program
** would, but block in poll(2) between passes on the descriptors that can
** bring input (the serial line, the local keyboard, the node's signals),
** with a timeout no longer than the next thing that is due.  An idle node
** thus sleeps until its next deadline, and a key, a hang-up or a signal
** still wakes it at once.
**
** Invariants:
**   1. A signal the node handles wakes the wait even when it came just
**      before the wait began (its handler writes to a pipe the wait
**      watches).
**   2. With no descriptor to watch, or a source whose news no descriptor
**      shows (a serial device's carrier read from its modem lines), a pass
**      lasts at most WAIT_PASS_MS.
**   3. Under the fake clock nothing blocks: the wait moves the clock on by
**      the timeout, at most WAIT_PASS_MS a pass, so that input a test
**      schedules comes at its moment and tests run idle limits in no time.
*/
#ifndef TARN_PLATFORM_WAIT_H
#define TARN_PLATFORM_WAIT_H

#include <cstdint>

/* A source of input: writes its descriptors into fds, returns the count. */
using WaitDescriptorQuery = int (*)(int *fds, int max);

/* WAIT_SOURCE_DOOR: the output of a program the node relays (a door);
** WAIT_SOURCE_FILE: a watched shared file (FileWatchStart), as chat's. */
enum WaitSource {
  WAIT_SOURCE_SERIAL = 0,
  WAIT_SOURCE_CONSOLE = 1,
  WAIT_SOURCE_DOOR = 2,
  WAIT_SOURCE_FILE = 3,
  WAIT_SOURCE_COUNT = 4
};

/* Register (or with null, remove) the descriptors of a source. */
void SetWaitSource(WaitSource source, WaitDescriptorQuery query);

/* A source whose news shows on no descriptor (on) asks for passes of at
** most WAIT_PASS_MS while it is registered; off ends that. */
void SetWaitSourcePolled(WaitSource source, bool polled);

/* Block until a registered descriptor is readable, a handled signal came,
** or timeoutMs passed. */
void WaitForActivity(int64_t timeoutMs);

/* The longest pass of a loop that looks at something no descriptor
** shows (a transfer's progress, a door's end, a modem's dialogue). */
constexpr int64_t WAIT_PASS_MS = 100;

/* The longest pass of a wait for a key: the clocks are read again at
** least this often, so that a change of the wall clock (which the
** caller's time is counted in) is seen within a minute. */
constexpr int64_t WAIT_LONGEST_MS = 60000;

#endif

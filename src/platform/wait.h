/*
** wait.h -- waiting between the passes of a polling loop.
**
** The node's wait loops make every check on each pass, as a DOS program
** would, but block in poll(2) between passes on the descriptors that can
** bring input (the serial line, the local keyboard), with a timeout no
** longer than the caller's next deadline.  An idle node thus costs next to
** nothing, and a key is still seen within a few milliseconds.
**
** Under the fake clock nothing blocks: the wait moves the clock on by the
** timeout, so tests run idle limits in no time.
*/
#ifndef TARN_PLATFORM_WAIT_H
#define TARN_PLATFORM_WAIT_H

#include <cstdint>

/* A source of input: writes its descriptors into fds, returns the count. */
using WaitDescriptorQuery = int (*)(int *fds, int max);

/* WAIT_SOURCE_DOOR: the output of a program the node relays (a door). */
enum WaitSource { WAIT_SOURCE_SERIAL = 0, WAIT_SOURCE_CONSOLE = 1, WAIT_SOURCE_DOOR = 2, WAIT_SOURCE_COUNT = 3 };

/* Register (or with null, remove) the descriptors of a source. */
void SetWaitSource(WaitSource source, WaitDescriptorQuery query);

/* Block until a registered descriptor is readable or timeoutMs passed. */
void WaitForActivity(int64_t timeoutMs);

/* The longest a wait loop blocks per pass: short enough for the status
** clock and the time checks. */
constexpr int64_t WAIT_PASS_MS = 100;

#endif

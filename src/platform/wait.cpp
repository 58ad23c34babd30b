/*
** wait.cpp -- WaitForActivity over poll(2), or the fake clock.
*/
#include "platform/wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/dos.h"

static WaitDescriptorQuery sources[WAIT_SOURCE_COUNT];
static bool polled[WAIT_SOURCE_COUNT];

void SetWaitSource(WaitSource source, WaitDescriptorQuery query) { sources[source] = query; }

void SetWaitSourcePolled(WaitSource source, bool on) { polled[source] = on; }

void WaitForActivity(int64_t timeoutMs) {
  if (timeoutMs < 0) timeoutMs = 0;
  struct pollfd pfds[17]; /* with the signals' pipe */
  int n = 0;
  bool anyPolled = false;
  for (int s = 0; s < WAIT_SOURCE_COUNT; s++) {
    if (!sources[s]) continue;
    anyPolled = anyPolled || polled[s];
    int fds[8];
    int got = sources[s](fds, 8);
    for (int i = 0; i < got && n < 16; i++) {
      pfds[n].fd = fds[i];
      pfds[n].events = POLLIN;
      pfds[n].revents = 0;
      n++;
    }
  }
  /* The descriptors are asked for first in every case: asking is how the
  ** virtual modem turns away callers while the node is busy. */
  if (ClockIsFake()) {
    SleepMs(timeoutMs < WAIT_PASS_MS ? timeoutMs : WAIT_PASS_MS);
    return;
  }
  if ((n == 0 || anyPolled) && timeoutMs > WAIT_PASS_MS) timeoutMs = WAIT_PASS_MS;
  int wake = SignalWakeDescriptor();
  if (wake >= 0) {
    pfds[n].fd = wake;
    pfds[n].events = POLLIN;
    pfds[n].revents = 0;
    n++;
  }
  int r = poll(pfds, static_cast<nfds_t>(n), static_cast<int>(timeoutMs));
  if (r < 0 && errno == EINTR) return;
  if (wake >= 0 && (pfds[n - 1].revents & POLLIN)) DrainSignalWakes();
}

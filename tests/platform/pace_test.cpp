// The pace of the backends on sockets: a look at the far end and a write
// of what was gathered fall due once PACE_LOOK_MS have passed by the
// monotonic clock, however late the system's tick is handled, and not
// before.
#include "platform/pace.h"

#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The monotonic clock in microseconds, as the test measures the real time.
int64_t NowUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepUntilUs(int64_t us) {
  for (int64_t now = NowUs(); now < us; now = NowUs()) usleep(static_cast<useconds_t>(us - now));
}

}  // namespace

TEST(Pace, LookAndWriteFallDueWhenPaceLookMsHavePassed) {
  // Rounds at varying offsets into the tick: a clock that moves only on
  // the tick reads 4 ms across 5 in most of them.
  for (int round = 0; round < 20; round++) {
    Pace pace;
    int64_t start = NowUs();
    ASSERT_TRUE(PaceLookDue(&pace)) << "the first look is at once";
    EXPECT_FALSE(PaceGatherDue(&pace, 0, 10));  // text starts a gather
    int64_t gathered = NowUs();
    bool lookDue = PaceLookDue(&pace);
    bool writeDue = PaceGatherDue(&pace, 10, 20);
    if (NowUs() - start < (PACE_LOOK_MS - 1) * 1000) {
      EXPECT_FALSE(lookDue) << round;
      EXPECT_FALSE(writeDue) << round;
    }
    SleepUntilUs(gathered + PACE_LOOK_MS * 1000);
    EXPECT_TRUE(PaceGatherDue(&pace, 20, 30)) << "round " << round << ": the oldest text waited long enough";
    if (!lookDue) {
      EXPECT_TRUE(PaceLookDue(&pace)) << "round " << round << ": the last look is long enough ago";
    }

    // After a wait the look is at once, whatever the time.
    PaceLookSoon(&pace);
    EXPECT_TRUE(PaceLookDue(&pace)) << round;
    usleep(static_cast<useconds_t>(round * 217 % 4000));
  }
}

// RunTransfer on the fake line: a program that ends having said more on
// its error output than one pass reads still has its last words (why it
// failed) in the transfer's log, which the node reads to tell the caller
// why an upload was not kept.
//
// And the loops that read no local key (a file transfer, the wait for the
// carrier) while the sysop has typed one: the key waits on a real
// descriptor, as it does in the sysop's terminal, and must neither wake
// every wait of the loop (a busy loop) nor be lost: the next prompt gets
// it.
#include "files/transfer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../display/displayfixture.h"
#include "lifecycle/modem.h"
#include "tempdir.h"
#include "terminal/input.h"

namespace {

/* The real clock: under the fake one every pass that moves no data
** would count towards the idle limit at once. */
class TransferTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    UseRealClock();
    CallTime.LogonTime = ClockSeconds();
  }
};

TEST_F(TransferTest, AProgramsLastWordsAreInTheLogHoweverMuchCameBefore) {
  TempDir dir;
  /* Progress lines by the hundred kilobyte, written at once, then the
  ** reason and the end. */
  std::string progress;
  while (progress.size() < 900000) progress += "Bytes received: 1024/30000000   BPS:60000 ETA 00:00  \r";
  dir.Write("progress", progress);
  const std::string last = "rz: file close error: No space left on device\n";
  TransferResult r = RunTransfer({"sh", "-c", "exec 1>&-; cat progress >&2; printf '" + last + "' >&2; exit 3"},
                                 dir.path());
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.carrierLost || r.timeUp || r.idle);
  EXPECT_EQ(3, r.status);
  ASSERT_EQ(progress.size() + last.size(), r.log.size());
  EXPECT_EQ(last, r.log.substr(progress.size()));
}

/* A keyboard that holds one key, 'x', on a pipe: readable until the key
** is read.  Each wait of the node asks it for its descriptors once. */
struct WaitingKey {
  int pipe[2] = {-1, -1};
  int waits = 0;
} keyboard;

int KeyboardOpen(std::string *) {
  if (::pipe(keyboard.pipe) != 0 || write(keyboard.pipe[1], "x", 1) != 1) return -1;
  return 0;
}
void KeyboardClose() {
  for (int &fd : keyboard.pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}
void KeyboardPresent(const ConsoleScreen *) {}
int KeyboardKeyWaiting() {
  struct pollfd p = {keyboard.pipe[0], POLLIN, 0};
  return poll(&p, 1, 0) > 0 ? 1 : 0;
}
int KeyboardReadKey() {
  char k;
  return KeyboardKeyWaiting() && read(keyboard.pipe[0], &k, 1) == 1 ? k : -1;
}
void KeyboardBeep(int, int) {}
void KeyboardFlush() {}
int KeyboardWaitDescriptors(int *fds, int max) {
  keyboard.waits++;
  if (max < 1 || !KeyboardKeyWaiting()) return 0;
  fds[0] = keyboard.pipe[0];
  return 1;
}
const ConsoleBackend keyboardBackend = {
    "waiting key",   KeyboardOpen, KeyboardClose,           KeyboardPresent, KeyboardKeyWaiting,
    KeyboardReadKey, KeyboardBeep, KeyboardWaitDescriptors, KeyboardFlush,
};

int64_t carrierAtMs = 0;
void CarrierComes() {
  if (MonotonicMs() >= carrierAtMs) FakeSerialSetCarrier(1);
}

class KeyWaitingAtTheConsole : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    VideoShutdown();
    keyboard.waits = 0;
    InstallConsoleBackend(&keyboardBackend);
    VideoInit();
  }
  void TearDown() override {
    FakeSerialOnStatus(nullptr);
    TransferTest::TearDown();
  }
};

TEST_F(KeyWaitingAtTheConsole, LoopsThatReadNoKeySleepAndLeaveItForThePrompt) {
  struct Case {
    const char *what;
    std::function<void()> run;
  } cases[] = {
      {"a transfer whose program runs 300 ms",
       [] {
         TransferResult r = RunTransfer({"sleep", "0.3"}, ".");
         EXPECT_EQ(0, r.status);
       }},
      {"the wait for a carrier that comes after 300 ms",
       [] {
         FakeSerialSetCarrier(0);
         carrierAtMs = MonotonicMs() + 300;
         FakeSerialOnStatus(CarrierComes);
         WaitForCarrier();
         FakeSerialOnStatus(nullptr);
       }},
  };
  for (const Case &c : cases) {
    VideoShutdown();
    VideoInit();
    keyboard.waits = 0;
    c.run();
    /* Passes of up to WAIT_PASS_MS: a handful.  A wait ended by the key
    ** at once makes thousands. */
    EXPECT_LT(keyboard.waits, 40) << c.what;
    EXPECT_EQ('x', PollLocalKey()) << c.what << ": the key is the next prompt's";
  }
}

}  // namespace

// RunTransfer on the fake line: a program that ends having said more on
// its error output than one pass reads still has its last words (why it
// failed) in the transfer's log, which the node reads to tell the caller
// why an upload was not kept.
#include "files/transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/displayfixture.h"
#include "tempdir.h"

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

}  // namespace

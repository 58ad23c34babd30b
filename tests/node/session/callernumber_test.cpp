// The caller number: read, add under a lock, and never lose a count.
#include "session/callernumber.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nodefixture.h"
#include "platform/clock.h"
#include "call/config.h"

using CallerNumberFile = NodeTest;

TEST_F(CallerNumberFile, ReadCreatesAndAddWrites) {
  CallerNumber = 0;
  BumpCallerNumber(0);
  EXPECT_EQ(0, CallerNumber);
  EXPECT_EQ(0, dir->Size("CALLERS.NUM"));  // created, left empty
  BumpCallerNumber(1);
  BumpCallerNumber(1);
  EXPECT_EQ(2, CallerNumber);
  // The length 4 is passed because the bytes hold zeros, which would otherwise end the string
  // after \x02; the count is stored low byte first.
  EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), dir->Read("CALLERS.NUM"));
}

TEST_F(CallerNumberFile, EightNodesCountingAtOnceLoseNothing) {
  UseRealClock();
  CallerNumber = 0;
  const int processes = 8, each = 1000;
  std::vector<pid_t> pids;
  for (int p = 0; p < processes; p++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < each; i++) BumpCallerNumber(1);
      // _exit ends the child without returning into the test runner, so only the parent goes on to
      // the checks below.
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The children raised their own copies of CallerNumber, so the parent's is still 0; adding 0
  // fetches the shared total, 8 * 1000 = 8000.
  BumpCallerNumber(0);
  EXPECT_EQ(processes * each, CallerNumber);
}

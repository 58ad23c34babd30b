// The caller number: read, add under a lock, and never lose a count.
#include "call/callernumber.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nodefixture.h"
#include "platform/clock.h"
#include "records/config.h"

using CallerNumberFile = NodeTest;

TEST_F(CallerNumberFile, ReadCreatesAndAddWrites) {
  CallerNumber = 0;
  BumpCallerNumber(0);
  EXPECT_EQ(0, CallerNumber);
  EXPECT_EQ(0, dir->Size("CALLERS.NUM"));  // created, left empty
  BumpCallerNumber(1);
  BumpCallerNumber(1);
  EXPECT_EQ(2, CallerNumber);
  EXPECT_EQ(std::string("\x02\x00\x00\x00", 4), dir->Read("CALLERS.NUM"));
}

// A count at the largest number the 4 bytes hold, or one a damaged file
// shows below 1, goes on at 1; a read alone changes nothing.
TEST_F(CallerNumberFile, CountStartsAgainAtOnePastTheLargestNumber) {
  struct Case {
    int32_t stored, read, counted;
  } cases[] = {
      {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX},
      {INT32_MAX, INT32_MAX, 1},
      {INT32_MIN, INT32_MIN, 1},
      {-1, -1, 1},
      {0, 0, 1},
  };
  for (const Case &c : cases) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++)
      bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(c.stored) >> (8 * i));
    dir->Write("CALLERS.NUM", bytes);
    BumpCallerNumber(0);
    EXPECT_EQ(c.read, CallerNumber) << c.stored;
    BumpCallerNumber(1);
    EXPECT_EQ(c.counted, CallerNumber) << c.stored;
    BumpCallerNumber(0);
    EXPECT_EQ(c.counted, CallerNumber) << c.stored << ": written back";
  }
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
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  BumpCallerNumber(0);
  EXPECT_EQ(processes * each, CallerNumber);
}

// Programs on pipes: a program that stops reading its input while the
// node still writes to it (a transfer program that gives up, or dies, in
// the middle of an upload) is a failed write, never the node's end by
// SIGPIPE.
#include "platform/program.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

namespace {

/* Wait (up to ten seconds) until fd has something to read or is closed. */
bool Readable(int fd) {
  struct pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 10000) == 1;
}

TEST(PipedProgram, WritingToAProgramThatClosedItsInputFails) {
  struct Case {
    const char *what;
    std::vector<std::string> argv;
    bool ended; /* it has ended by the time the node writes */
  };
  const std::vector<Case> cases = {
      {"ended", {"sh", "-c", "echo gone"}, true},
      {"closed its input and runs on", {"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PipedProgram p;
    std::string error;
    ASSERT_EQ(0, ProgramStart(c.argv, ".", {}, &p, &error)) << error;
    ASSERT_TRUE(Readable(p.output));
    char line[64];
    EXPECT_LT(0, ProgramRead(p.output, line, sizeof line));
    if (c.ended) {
      while (!ProgramEnded(&p)) poll(nullptr, 0, 10);
    }
    const std::string data(65536, 'x'); /* more than one write takes */
    long w = 0;
    for (int i = 0; i < 64 && w >= 0; i++) w = ProgramWrite(&p, data.data(), data.size());
    EXPECT_EQ(-1, w);
    EXPECT_EQ(-1, ProgramWrite(&p, data.data(), data.size())); /* and stays so */
    ProgramClose(&p);
    EXPECT_TRUE(p.exited);
  }
}

}  // namespace

// The terminal a relayed door gets: the caller's own type and window size
// as his telnet client reported them, "dumb" for a caller without ANSI.
#include <gtest/gtest.h>

#include "call/state.h"
#include "doorfixture.h"
#include "platform/serial.h"

class RelayTerminal : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    SystemConfig.ShellToDoors = 1;
    WriteDoors({Door("TERM", "echo \"TERM=$TERM SIZE=$(stty size)\"")});
  }
};

TEST_F(RelayTerminal, TheDoorSeesTheCallersTerminal) {
  struct Case {
    int terminalType;
    SerialCallerInfo info;
    const char *seen;
  } cases[] = {
      {1, {"XTERM-256COLOR", 100, 40}, "TERM=xterm-256color SIZE=40 100"},
      {0, {"XTERM-256COLOR", 100, 40}, "TERM=dumb SIZE=40 100"},
      {1, {}, "TERM=ansi SIZE=24 80"},  // the client said nothing
  };
  for (const Case &c : cases) {
    Caller.TerminalType = static_cast<TerminalKind>(c.terminalType);
    FakeSerialSetCallerInfo(c.info);
    Sent();
    EXPECT_EQ(-1, Command("DO 1"));
    EXPECT_NE(std::string::npos, Sent().find(c.seen)) << c.seen;
  }
}

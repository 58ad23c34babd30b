// The caller's character set: code page 437 to UTF-8 out, UTF-8 to code
// page 437 in, through the serial line.
#include "terminal/charset.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "terminalfixture.h"

namespace {

class CharsetTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    SystemConfig.CallerCharset = "utf8";
  }
  std::string Keys() {
    std::string keys;
    while (RemoteKeyReady()) keys.push_back(static_cast<char>(ReadRemoteKey()));
    return keys;
  }
};

}  // namespace

TEST_F(CharsetTest, KeysFromAUtf8Caller) {
  FakeSerialFeed("Caf\xC3");
  EXPECT_EQ("Caf", Keys());  // the cut character waits for its last byte
  FakeSerialFeed("\xA9!");
  EXPECT_EQ("\x82!", Keys());
  unsigned replaced = CallerCharactersReplaced();
  FakeSerialFeed("\xE2\x95\x94\xF0\x9F\x98\x80x");  // a box corner; an emoji has no form
  EXPECT_EQ("\xC9?x", Keys());
  // Not UTF-8: never taken as the code page 437 letters of its bytes.  The
  // CR of a 7E1 terminal passes for the 7E1 check.
  FakeSerialFeed("\x8D\xFFz\xE9t\xC3(");
  EXPECT_EQ("\x8D?z?t?(", Keys());
  EXPECT_EQ(replaced + 4, CallerCharactersReplaced());
}

TEST_F(CharsetTest, PurgeForgetsACharacterUnderWay) {
  FakeSerialFeed("\xC3");
  EXPECT_EQ("", Keys());
  PurgeInput();
  FakeSerialFeed("\xA9");
  EXPECT_EQ("?", Keys());  // its lead byte was forgotten
}

TEST_F(CharsetTest, NothingIsTranslatedWhileWaitingForCalls) {
  Connection.WaitingForCall = 1;
  FakeSerialFeed("\xC3\xA9");
  EXPECT_EQ(1, RemoteKeyReady());
  EXPECT_EQ(0xC3, ReadRemoteKey());
  EXPECT_EQ("AT\xC9", TextForCaller("AT\xC9"));
  Connection.WaitingForCall = 0;
  EXPECT_EQ("AT\u2554", TextForCaller("AT\xC9"));
  SystemConfig.CallerCharset = "cp437";
  EXPECT_EQ("AT\xC9", TextForCaller("AT\xC9"));
}

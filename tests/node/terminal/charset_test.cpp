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
  FakeSerialFeed("\xE2\x95\x94\xF0\x9F\x98\x80x");  // a box corner; an emoji has no form
  EXPECT_EQ("\xC9x", Keys());
  FakeSerialFeed("\x8D\xFFz");  // not UTF-8: taken as it came (a 7E1 CR, say)
  EXPECT_EQ("\x8D\xFFz", Keys());
}

TEST_F(CharsetTest, PurgeForgetsACharacterUnderWay) {
  FakeSerialFeed("\xC3");
  EXPECT_EQ("", Keys());
  PurgeInput();
  FakeSerialFeed("\xA9");
  EXPECT_EQ("\xA9", Keys());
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

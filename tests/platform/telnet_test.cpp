// The virtual modem's telnet protocol: bytes from the network in, the
// caller's data and the answers to the client out.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa', SE = '\xf0';
const char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string Bytes(std::initializer_list<char> b) { return std::string(b); }

class Telnet : public ::testing::Test {
 protected:
  void SetUp() override {
    TelnetOpen(&link);
    opening = link.toNetwork;
    link.toNetwork.clear();
  }
  void TearDown() override { TelnetClose(&link); }
  void In(const std::string &wire) { TelnetFromNetwork(&link, wire.data(), wire.size()); }
  std::string Out(const std::string &data) {
    link.toNetwork.clear();
    TelnetToNetwork(&link, data.data(), data.size());
    return link.toNetwork;
  }
  TelnetLink link;
  std::string opening;
};

TEST_F(Telnet, OpeningNegotiation) {
  EXPECT_EQ(Bytes({IAC,    WILL, ECHO, IAC,    WILL, SGA, IAC,  DO,  SGA, IAC,  WILL,
                   BINARY, IAC,  DO,   BINARY, IAC,  DO,  NAWS, IAC, DO,  TTYPE}),
            opening);
  EXPECT_EQ("", link.toNode);
}

TEST_F(Telnet, InputReachesTheNodeWithoutTelnetSequences) {
  struct Case {
    const char *what;
    std::string wire;
    std::string data;
  } cases[] = {
      {"plain text", "hello", "hello"},
      {"doubled IAC is one 0xFF", Bytes({'a', IAC, IAC, 'b'}),
       "a\xff"
       "b"},
      {"CR NUL", Bytes({'x', '\r', '\0', 'y'}), "x\ry"},
      {"CR LF", "x\r\ny", "x\ry"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"lone LF", "\n", "\n"},
      {"NUL not after CR", Bytes({'\0', 'a'}), Bytes({'\0', 'a'})},
      {"commands are dropped", Bytes({'a', IAC, '\xf1', IAC, '\xf6', IAC, '\xf3', 'b'}), "ab"},
      {"negotiation inside data", Bytes({'x', IAC, WONT, ECHO, 'y'}), "xy"},
      {"8-bit text", "\xb3\xc4\xda", "\xb3\xc4\xda"},
  };
  for (const Case &c : cases) {
    TelnetOpen(&link);
    In(c.wire);
    EXPECT_EQ(c.data, link.toNode) << c.what;
  }
}

TEST_F(Telnet, ATransferPassesTheCallersDataUntouched) {
  // A ZMODEM stream holds CR LF and CR NUL as data: while a transfer runs
  // they reach the node as sent, and only IAC is still telnet's.
  link.transparent = 1;
  In(Bytes({'a', '\r', '\n', '\r', '\0', IAC, IAC, 'b', IAC, '\xf1', '\r'}));
  In(Bytes({'\n'}));
  EXPECT_EQ(Bytes({'a', '\r', '\n', '\r', '\0', '\xff', 'b', '\r', '\n'}), link.toNode);
  // Afterwards the line-end rules are back.
  link.transparent = 0;
  link.toNode.clear();
  In("x\r\ny");
  EXPECT_EQ("x\ry", link.toNode);
}

TEST_F(Telnet, PairsSplitBetweenReads) {
  // CR at the end of one read, LF or NUL at the start of the next.
  In("ab\r");
  In("\ncd\r");
  In(Bytes({'\0', 'e'}));
  // An IAC sequence cut in the middle.
  In(Bytes({IAC}));
  In(Bytes({IAC, 'f', IAC}));
  In(Bytes({'\xf1', 'g'}));
  EXPECT_EQ(
      "ab\rcd\re\xff"
      "fg",
      link.toNode);
}

TEST_F(Telnet, WindowSizeAndTerminalTypeAreKept) {
  In(Bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE}));
  EXPECT_EQ(80, link.columns);
  EXPECT_EQ(24, link.rows);
  // A width of 255 arrives with its IAC doubled.
  In(Bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 50, IAC, SE}));
  EXPECT_EQ(255, link.columns);
  EXPECT_EQ(50, link.rows);
  // WILL TTYPE is answered with TTYPE SEND; the IS answer is kept.
  link.toNetwork.clear();
  In(Bytes({IAC, WILL, TTYPE}));
  EXPECT_EQ(Bytes({IAC, SB, TTYPE, 1, IAC, SE}), link.toNetwork);
  In(Bytes({IAC, SB, TTYPE, 0}) + "ANSI-BBS" + Bytes({IAC, SE}) + "go");
  EXPECT_EQ("ANSI-BBS", link.terminalType);
  // The first type is the one kept.
  In(Bytes({IAC, SB, TTYPE, 0}) + "VT100" + Bytes({IAC, SE}));
  EXPECT_EQ("ANSI-BBS", link.terminalType);
  EXPECT_EQ("go", link.toNode);
}

TEST_F(Telnet, OptionsTheNodeDoesNotKnowAreRefused) {
  In(Bytes({IAC, WILL, 42}));
  EXPECT_EQ(Bytes({IAC, DONT, 42}), link.toNetwork);
  link.toNetwork.clear();
  In(Bytes({IAC, DO, 42}));
  EXPECT_EQ(Bytes({IAC, WONT, 42}), link.toNetwork);
  EXPECT_EQ("", link.toNode);
}

TEST_F(Telnet, OutputDoublesIacAndFollowsTheBinaryAgreement) {
  // Before the client agrees to binary, a bare CR goes out as CR NUL.
  EXPECT_EQ(Bytes({'a', IAC, IAC, 'b', '\r', '\n', 'c', '\r', '\0', 'd', '\r', '\0'}),
            Out(Bytes({'a', IAC, 'b', '\r', '\n', 'c', '\r', 'd', '\r'})));
  In(Bytes({IAC, DO, BINARY}));
  EXPECT_EQ(1, link.clientReceivesBinary);
  EXPECT_EQ(Bytes({'c', '\r', 'd', IAC, IAC}), Out(Bytes({'c', '\r', 'd', IAC})));
  In(Bytes({IAC, DONT, BINARY}));
  EXPECT_EQ(0, link.clientReceivesBinary);
}

TEST_F(Telnet, PlainDataNeedsNoEncoding) {
  struct Case {
    std::string data;
    int binary;
    bool plain;
  } cases[] = {
      {"text\r\n", 1, true},         {"text\r\n", 0, false}, {"text", 0, true},
      {Bytes({'a', IAC}), 1, false}, {"\xb3\xc4", 0, true},
  };
  for (const Case &c : cases) {
    link.clientReceivesBinary = c.binary;
    EXPECT_EQ(c.plain, TelnetDataIsPlain(&link, c.data.data(), c.data.size())) << c.data << c.binary;
    if (c.plain) {
      EXPECT_EQ(c.data, Out(c.data));  // what the encoder would send anyway
    }
  }
}

TEST_F(Telnet, MalformedInputNeverGrowsOrStops) {
  // A sub-negotiation that never ends, then garbage after IAC, then data.
  std::string flood = Bytes({IAC, SB, NAWS}) + std::string(100000, 'x');
  In(flood);
  In(Bytes({IAC, SE}));
  In(Bytes({IAC, SB, NAWS, 1, 2, IAC, SE}));  // wrong length: ignored
  In(Bytes({IAC, '\x10'}));
  In("ok");
  EXPECT_EQ(0, link.columns);
  EXPECT_NE(std::string::npos, link.toNode.find("ok"));
  EXPECT_LT(link.toNode.size(), 10u);
}

// Found by the fuzz target: after a malformed sequence inside a
// sub-negotiation the node's data depended on where the reads were cut,
// and the keys typed after it were lost.
TEST(TelnetReads, MalformedSequencesGiveTheSameDataHoweverTheReadsFall) {
  struct Case {
    std::string wire, node;
  } cases[] = {
      {Bytes({'\x80', IAC, SB, 'V', IAC, 4, '\n', IAC, IAC}), "\x80\n\xff"},
      {Bytes({IAC, SB, 'V', 'P', IAC, '\n', 0, 0, 1, 0, 0, '\n'}), Bytes({0, 0, 1, 0, 0, '\n'})},
      {Bytes({IAC, SB, NAWS, IAC, 'x', 'o', 'k', IAC, SE, 'h', 'i'}), "okhi"},
      {Bytes({IAC, SB, 'V', 'P', IAC, SE, ' ', '`', 0, 0, 0}), Bytes({' ', '`', 0, 0, 0})},  // compression never agreed
      {Bytes({IAC, SB, IAC, IAC, SB, 's', 'i', 1, 1}), "si\x01\x01"},  // option 255, then IAC inside
  };
  for (const Case &c : cases) {
    const std::string &wire = c.wire;
    TelnetLink whole;
    TelnetOpen(&whole);
    TelnetFromNetwork(&whole, wire.data(), wire.size());
    for (size_t cut = 0; cut <= wire.size(); cut++) {
      TelnetLink split;
      TelnetOpen(&split);
      TelnetFromNetwork(&split, wire.data(), cut);
      TelnetFromNetwork(&split, wire.data() + cut, wire.size() - cut);
      EXPECT_EQ(whole.toNode, split.toNode) << "cut at " << cut;
      TelnetClose(&split);
    }
    EXPECT_EQ(c.node, whole.toNode);
    TelnetClose(&whole);
  }
}

}  // namespace

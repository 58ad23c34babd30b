// The sysop's terminal keys decoded to the PC's codes.
#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

/* Feed bytes one by one, then let the terminal go quiet. */
std::string Decode(const std::string &bytes, bool flush = true) {
  KeyDecoder d;
  std::string keys;
  for (unsigned char b : bytes) KeyDecoderFeed(&d, b, &keys);
  if (flush) KeyDecoderFlush(&d, &keys);
  return keys;
}

}  // namespace

TEST(ConsoleKeys, SequencesOfTheCommonTerminals) {
  struct Case {
    const char *bytes;
    std::string keys;
  } cases[] = {
      {"\x1bOP", Ext(SCAN_F1)},
      {"\x1b[11~", Ext(SCAN_F1)},
      {"\x1b[[A", Ext(SCAN_F1)},
      {"\x1bOS", Ext(SCAN_F4)},
      {"\x1b[15~", Ext(SCAN_F5)},
      {"\x1b[17~", Ext(SCAN_F6)},
      {"\x1b[18~", Ext(SCAN_F7)},
      {"\x1b[21~", Ext(SCAN_F10)},
      {"\x1b[A", Ext(SCAN_UP)},
      {"\x1bOB", Ext(SCAN_DOWN)},
      {"\x1b[C", Ext(SCAN_RIGHT)},
      {"\x1b[D", Ext(SCAN_LEFT)},
      {"\x1b[H", Ext(SCAN_HOME)},
      {"\x1b[1~", Ext(SCAN_HOME)},
      {"\x1b[F", Ext(SCAN_END)},
      {"\x1b[4~", Ext(SCAN_END)},
      {"\x1b[5~", Ext(SCAN_PGUP)},
      {"\x1b[6~", Ext(SCAN_PGDN)},
      {"\x1b[2~", Ext(SCAN_INS)},
      {"\x1b[3~", Ext(SCAN_DEL)},
      {"\x1b[1;5A", Ext(SCAN_UP)},
      {"\x1b[15;2~", Ext(SCAN_F5)},
      {"\x1b[1;2P", Ext(SCAN_F1)},
      {"\x1bh", Ext(SCAN_ALT_H)},
      {"\x1bH", Ext(SCAN_ALT_H)},
      {"\x1bj", Ext(SCAN_ALT_J)},
      {"\x1bx", Ext(SCAN_ALT_X)},
      {"\x1b=", Ext(SCAN_ALT_EQUALS)},
      {"\x1b-", Ext(SCAN_ALT_MINUS)},
      {"\x1b"
       "1",
       Ext(0x78)},
      {"\x1b"
       "0",
       Ext(0x81)},
      {"\x1bO", Ext(SCAN_ALT_O)},
  };
  for (const Case &c : cases) EXPECT_EQ(c.keys, Decode(c.bytes)) << c.bytes + 1;
}

TEST(ConsoleKeys, OrdinaryKeys) {
  EXPECT_EQ("abc\r", Decode("abc\r"));
  EXPECT_EQ("\b", Decode("\x7f"));                        // Backspace sent as DEL
  EXPECT_EQ("ab", Decode(std::string("a\0b", 3)));        // a NUL never stands alone
  EXPECT_EQ("\x82\xC9", Decode("\xC3\xA9\xE2\x95\x94"));  // UTF-8 to code page 437
  EXPECT_EQ("\x18\x13\x11", Decode("\x18\x13\x11"));
}

TEST(ConsoleKeys, EscapeAloneAndSequencesNotKnown) {
  EXPECT_EQ("", Decode("\x1b", false));  // held until the terminal is quiet
  EXPECT_EQ("\x1b", Decode("\x1b"));
  EXPECT_EQ("\x1b" + Ext(SCAN_F1), Decode("\x1b\x1bOP"));
  EXPECT_EQ("\x1b\r", Decode("\x1b\r"));
  EXPECT_EQ("x", Decode("\x1b[99~x"));  // unknown: dropped whole
  EXPECT_EQ("y", Decode("\x1b[?1;2cy"));
  EXPECT_EQ("", Decode("\x1b["));
  EXPECT_EQ("q", Decode("\x1b[" + std::string(40, '1') + "zq"));  // noise, dropped to its end
  EXPECT_EQ("", Decode("\x1b!"));                                 // Alt with a key the PC has no code for
}

TEST(ConsoleKeys, AltWithACharacterBeyondAsciiIsNoKey) {
  // A UTF-8 terminal sends Alt-e-acute as ESC C3 A9: the PC has no code for
  // it, and no byte of the character may come out as a key of its own.
  EXPECT_EQ("x", Decode("\x1b\xC3\xA9x"));
  EXPECT_EQ("x", Decode("\x1b\xE2\x95\x94x"));
  EXPECT_EQ("x", Decode("\x1b\xF0\x9F\x98\x80x"));
  EXPECT_EQ(Ext(SCAN_ALT_A), Decode("\x1b\xC3\xA9\x1b"
                                    "a"));
  // A character cut short: what follows is decoded as usual.
  EXPECT_EQ("\x82", Decode("\x1b\xC3\xC3\xA9"));
  EXPECT_EQ("q", Decode("\x1b\xE2\x95q"));
}

// Alt with any byte above 7Fh is no key, also where the locale calls such
// bytes letters (a single-byte locale, when the system has one).
TEST(ConsoleKeys, AltWithAByteAbove7FhIsNoKeyInAnyLocale) {
  std::string before = setlocale(LC_CTYPE, nullptr);
  std::vector<std::string> locales = {before};
  for (const char *name : {"en_US.ISO-8859-1", "de_DE.ISO-8859-1", "fr_FR.ISO-8859-1", "en_US", "de_DE"})
    if (setlocale(LC_CTYPE, name)) {
      locales.push_back(name);
      break;
    }
  for (const std::string &locale : locales) {
    setlocale(LC_CTYPE, locale.c_str());
    for (int b = 0x80; b <= 0xFF; b++)
      EXPECT_EQ("", Decode(std::string("\x1b") + static_cast<char>(b))) << locale << " " << std::hex << b;
  }
  setlocale(LC_CTYPE, before.c_str());
}

TEST(ConsoleKeys, ASequenceSplitAcrossReads) {
  KeyDecoder d;
  std::string keys;
  for (unsigned char b : std::string("\x1b[1")) KeyDecoderFeed(&d, b, &keys);
  EXPECT_TRUE(KeyDecoderHolding(&d));
  for (unsigned char b : std::string("7~q")) KeyDecoderFeed(&d, b, &keys);
  EXPECT_EQ(Ext(SCAN_F6) + "q", keys);
  EXPECT_FALSE(KeyDecoderHolding(&d));
}

TEST(ConsoleKeys, TheTerminalsOwnDescriptionAddsSequences) {
  KeyDecoder d;
  KeyDecoderAddSequence(&d, "\x1b[25~", SCAN_F9);
  std::string keys;
  for (unsigned char b : std::string("\x1b[25~")) KeyDecoderFeed(&d, b, &keys);
  EXPECT_EQ(Ext(SCAN_F9), keys);
}

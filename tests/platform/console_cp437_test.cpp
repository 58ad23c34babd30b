// Code page 437 glyphs and UTF-8 both ways.
#include "platform/console_cp437.h"

#include <gtest/gtest.h>

namespace {

std::string Decode(const std::string &bytes) {
  Utf8Decoder d;
  std::string out;
  for (unsigned char b : bytes) Utf8DecodeByte(&d, b, &out);
  return out;
}

}  // namespace

TEST(Cp437, GlyphsOfThePcCharacterSet) {
  struct Case {
    uint8_t ch;
    uint32_t glyph;
  } cases[] = {{0x00, 0x20},   {0x01, 0x263A}, {0x0E, 0x266B}, {0x1B, 0x2190}, {'A', 'A'},
               {0x7F, 0x2302}, {0x80, 0x00C7}, {0xB3, 0x2502}, {0xC9, 0x2554}, {0xCD, 0x2550},
               {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xFE, 0x25A0}, {0xFF, 0x00A0}};
  for (const Case &c : cases) EXPECT_EQ(c.glyph, Cp437Glyph(c.ch)) << int(c.ch);
  // In text, control characters stay controls.
  EXPECT_EQ(0x1Bu, Cp437ToUnicode(0x1B));
  EXPECT_EQ("\x1b[0m\r\n", Cp437TextToUtf8("\x1b[0m\r\n"));
}

TEST(Cp437, EveryHighByteGoesThereAndBack) {
  for (int ch = 0x80; ch < 0x100; ch++) {
    std::string utf8 = Cp437TextToUtf8(std::string(1, static_cast<char>(ch)));
    EXPECT_GE(utf8.size(), 2u);
    EXPECT_EQ(std::string(1, static_cast<char>(ch)), Decode(utf8)) << ch;
  }
}

TEST(Cp437, Utf8ThatIsNotWellFormedIsTakenAsItCame) {
  EXPECT_EQ("", Decode("\xC3"));  // held for its last byte
  EXPECT_EQ(
      "\xC3"
      "a",
      Decode("\xC3"
             "a"));                                   // cut short by a new character
  EXPECT_EQ("\xE0\x80\x80", Decode("\xE0\x80\x80"));  // overlong
  EXPECT_EQ("\xED\xA0\x80", Decode("\xED\xA0\x80"));  // a surrogate
  EXPECT_EQ("\x80\xBF", Decode("\x80\xBF"));          // stray continuation bytes
  EXPECT_EQ("", Decode("\xE2\x82\xAC"));              // the euro sign has no form: dropped
}

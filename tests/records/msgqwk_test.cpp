// The offline mail layouts: the header block at its offsets, message text
// in 0xE3-ended lines, the Microsoft binary single of the index files and
// CONTROL.DAT.
#include "records/qwk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The last byte is the exponent, 0x81 for values from 1 up to 2; the three before it hold the
// fraction, lowest byte first. 100 is 1.5625 * 64, so the exponent is 0x81 + 6 = 0x87 and the
// fraction 0.5625 * 128 = 0x48. 16777215 fills all 24 bits of precision.
TEST(QwkIndex, WholeNumbersAsMicrosoftBinarySingles) {
  struct Case {
    int32_t n;
    uint8_t bytes[4];
  } cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},     {1, {0x00, 0x00, 0x00, 0x81}},        {2, {0x00, 0x00, 0x00, 0x82}},
      {3, {0x00, 0x00, 0x40, 0x82}},     {100, {0x00, 0x00, 0x48, 0x87}},      {129, {0x00, 0x00, 0x01, 0x88}},
      {65535, {0x00, 0xFF, 0x7F, 0x90}}, {16777215, {0xFF, 0xFF, 0x7F, 0x98}},
  };
  for (const Case &c : cases) {
    uint8_t out[4];
    EncodeMsbin(c.n, out);
    EXPECT_EQ(0, memcmp(c.bytes, out, 4)) << c.n;
    EXPECT_EQ(c.n, DecodeMsbin(c.bytes)) << c.n;
  }
  // The first is 0.5, the second has the sign bit set. Neither is a whole number from 0 up, and -1
  // reports that.
  const uint8_t half[4] = {0x00, 0x00, 0x00, 0x80}, negative[4] = {0x00, 0x00, 0x80, 0x81};
  EXPECT_EQ(-1, DecodeMsbin(half));
  EXPECT_EQ(-1, DecodeMsbin(negative));
  uint8_t entry[QWK_INDEX_ENTRY_SIZE];
  EncodeQwkIndexEntry(2, 260, entry);
  EXPECT_EQ(0x82, entry[3]);
  // 260 is 0x0104, of which the entry keeps 0x04.
  EXPECT_EQ(4, entry[4]);  // the low byte only
}

TEST(QwkHeader, FieldsAtTheirOffsetsBlankPadded) {
  QwkHeader h;
  h.Status = '+';
  h.Number = 1234;
  h.Date = "12-20-26";
  h.Time = "23:59";
  h.To = "MARY JONES";
  h.From = "JOHN SMITH";
  h.Subject = "A subject longer than twenty-five";
  h.ReferTo = 7;
  h.Blocks = 3;
  h.Conference = 0x0102;
  h.PacketNumber = 5;
  uint8_t b[QWK_BLOCK_SIZE];
  EncodeQwkHeader(h, b);
  std::string s(reinterpret_cast<char *>(b), QWK_BLOCK_SIZE);
  EXPECT_EQ("+1234   12-20-2623:59MARY JONES               JOHN SMITH               ", s.substr(0, 71));
  EXPECT_EQ("A subject longer than twe", s.substr(71, 25));
  // Twelve blanks, then the reference in 8 columns and the block count in 6: numbers are text, set
  // to the left. The conference below is binary, low byte first.
  EXPECT_EQ(std::string(12, ' ') + "7       3     ", s.substr(96, 26));
  EXPECT_EQ(0xE1, b[122]);
  EXPECT_EQ(0x02, b[123]);
  EXPECT_EQ(0x01, b[124]);
  EXPECT_EQ(5, b[125]);
  EXPECT_EQ(' ', s[127]);

  QwkHeader back;
  ASSERT_TRUE(DecodeQwkHeader(b, &back));
  EXPECT_EQ(1234, back.Number);
  EXPECT_EQ("MARY JONES", back.To);
  EXPECT_EQ("A subject longer than twe", back.Subject);
  EXPECT_EQ(7, back.ReferTo);
  EXPECT_EQ(3, back.Blocks);
  EXPECT_EQ(0x0102, back.Conference);
  EXPECT_TRUE(QwkStatusIsPrivate(back.Status));
  EXPECT_FALSE(QwkStatusIsPrivate(' '));
  EXPECT_FALSE(QwkStatusIsPrivate('-'));

  // A block count that is no count makes the header unusable.
  for (const char *blocks : {"      ", "0     ", "12x   ", "-3    "}) {
    // Only the count is replaced in a header that has just decoded well, so the refusal can have
    // no other cause. Blank, zero, trailing letters and a minus sign are all turned away.
    memcpy(b + QwkOffset::Blocks, blocks, QwkOffset::BlocksWidth);
    EXPECT_FALSE(DecodeQwkHeader(b, &back)) << blocks;
  }
}

TEST(QwkText, LinesEndInE3AndFillWholeBlocks) {
  std::string text = QwkMessageText({"First line", "", "Third"});
  ASSERT_EQ(128u, text.size());
  // 10 + 1 + 1 + 5 + 1 = 18 bytes of text, then 110 blanks up to 128.
  EXPECT_EQ("First line\xE3\xE3Third\xE3", text.substr(0, 18));
  EXPECT_EQ(std::string(110, ' '), text.substr(18));
  EXPECT_EQ((std::vector<std::string>{"First line", "", "Third"}), QwkTextLines(text));
  // The end byte counts: 127 characters fill one block exactly, and 128 need a second.
  EXPECT_EQ(128u, QwkMessageText({std::string(127, 'x')}).size());
  EXPECT_EQ(256u, QwkMessageText({std::string(128, 'x')}).size());
  EXPECT_EQ(0u, QwkMessageText({}).size());

  // Readers that end lines with CR LF, LF or CR alone read the same; the
  // blank lines at the end go.
  struct Case {
    const char *text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo  \r\n\r\n   ", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\xE3\xE3", {"one", "two"}},
      {"", {}},
  };
  // The mixed endings also show that blanks at the end of a line are dropped, as in "two  ".
  for (const Case &c : cases) EXPECT_EQ(c.lines, QwkTextLines(c.text)) << c.text;
}

TEST(QwkControl, ListsTheBoardTheCallerAndTheConferences) {
  QwkControl c;
  c.BbsName = "Tarnwick BBS";
  c.Sysop = "Ada Lovelace, Sysop";
  c.BbsId = "TARNWICK";
  c.Created = "12-20-2026,23:59:01";
  c.UserName = "John Smith";
  c.MessageCount = 3;
  // The list below gives 1 for these two conferences: the count written is one less than their
  // number. The user's name is written in capitals.
  c.Conferences = {{0, "Main Board"}, {7, "Vintage"}};
  EXPECT_EQ(
      "Tarnwick BBS\r\n\r\n\r\nAda Lovelace, Sysop\r\n0,TARNWICK\r\n12-20-2026,23:59:01\r\nJOHN SMITH\r\n\r\n"
      "0\r\n3\r\n1\r\n0\r\nMain Board\r\n7\r\nVintage\r\nHELLO\r\nNEWS\r\nGOODBYE\r\n",
      QwkControlText(c));
  struct Case {
    const char *name, *id;
  } ids[] = {{"Tarnwick BBS", "TARNWICK"}, {"The 2400 Club!", "THE2400C"}, {"***", "TARNWICK"}, {"", "TARNWICK"}};
  // The id keeps letters and digits, in capitals, up to eight: "The 2400 Club!" gives THE2400CLUB,
  // cut to THE2400C. A name that leaves nothing gets a fixed id, so the result is not empty.
  for (const Case &k : ids) EXPECT_EQ(k.id, QwkPacketId(k.name)) << k.name;
}

}  // namespace

// The FTS-0001 stored message, byte by byte.
#include "records/fidomsg.h"

#include <gtest/gtest.h>

#include "records/bytes.h"

namespace {
// A header of nothing but NULs, so a field that a test does not set reads as empty text or zero.
std::string Header190() { return std::string(FIDO_HEADER_SIZE, '\0'); }
}  // namespace

TEST(FidoMessage, DecodesTheHeaderAtItsOffsets) {
  std::string raw = Header190();
  // p points into raw's buffer, so the fixed fields are written through it before the first append
  // to raw, which may move the buffer.
  uint8_t *p = reinterpret_cast<uint8_t *>(&raw[0]);
  PutText(p, 0, 36, "Sender Name");
  PutText(p, 36, 36, "Addressee @ 1:2/3");
  PutText(p, 72, 72, "A subject");
  PutRaw(p, 144, 20, "14 Mar 24  09:26:53", '\0');
  PutInt16(p, 164, 3);
  PutInt16(p, 166, 11);
  PutInt16(p, 168, 22);
  PutInt16(p, 170, 33);
  PutInt16(p, 172, 44);
  PutInt16(p, 174, 55);
  p[176] = 0x66;
  p[183] = 0x77;
  PutInt16(p, 184, -2);
  PutInt16(p, 186, 0x0105);
  PutInt16(p, 188, 9);
  raw += "line one\rline two\r";
  raw += '\0';
  raw += "after the end";
  FidoMessage m;
  ASSERT_EQ(0, DecodeFidoMessage(reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), &m));
  EXPECT_EQ("Sender Name", m.FromUserName);
  EXPECT_EQ("Addressee @ 1:2/3", m.ToUserName);
  EXPECT_EQ("A subject", m.Subject);
  // The date is 19 characters in a 20-byte field and comes back with its NUL, as raw bytes, while
  // the names above stop at theirs.
  EXPECT_EQ(std::string("14 Mar 24  09:26:53\0", 20), m.DateTime);
  EXPECT_EQ(3, m.TimesRead);
  EXPECT_EQ(11, m.DestNode);
  EXPECT_EQ(22, m.OrigNode);
  EXPECT_EQ(33, m.Cost);
  EXPECT_EQ(44, m.OrigNet);
  EXPECT_EQ(55, m.DestNet);
  EXPECT_EQ(0x66, m.Fill[0]);
  EXPECT_EQ(0x77, m.Fill[7]);
  EXPECT_EQ(-2, m.ReplyTo);
  EXPECT_EQ(0x0105, m.Attribute);
  EXPECT_EQ(9, m.NextReply);
  EXPECT_EQ("line one\rline two\r", m.Text);
  EXPECT_TRUE(m.TextTerminated);

  // Encoding gives the same 190 bytes back, then the text and one NUL.
  std::string again = EncodeFidoMessage(m);
  // The text is 18 bytes, so 190 + 18 + 1 = 209 bytes are compared; what followed the NUL in raw
  // is not written again.
  EXPECT_EQ(raw.substr(0, FIDO_HEADER_SIZE + m.Text.size() + 1), again);
}

TEST(FidoMessage, UntrustedFilesDecodeCleanly) {
  FidoMessage m;
  // One byte short of a header, which is refused with 1.
  std::string shortFile(189, 'x');
  EXPECT_EQ(1, DecodeFidoMessage(reinterpret_cast<const uint8_t *>(shortFile.data()), shortFile.size(), &m));

  // Names filled to the brim run into the next field: each stops at its width.
  std::string full(FIDO_HEADER_SIZE, 'A');
  full += "no terminator";
  ASSERT_EQ(0, DecodeFidoMessage(reinterpret_cast<const uint8_t *>(full.data()), full.size(), &m));
  EXPECT_EQ(std::string(36, 'A'), m.FromUserName);
  EXPECT_EQ(std::string(72, 'A'), m.Subject);
  EXPECT_EQ("no terminator", m.Text);
  EXPECT_FALSE(m.TextTerminated);

  // Exactly 190 bytes is still a message: its text is empty, and unterminated because no NUL
  // follows the header.
  std::string bare = Header190();
  ASSERT_EQ(0, DecodeFidoMessage(reinterpret_cast<const uint8_t *>(bare.data()), bare.size(), &m));
  EXPECT_EQ("", m.Text);
  EXPECT_FALSE(m.TextTerminated);
}

TEST(FidoMessage, EncodeCutsTheTextAtANulOfItsOwn) {
  FidoMessage m;
  // The explicit length keeps the inner NUL: 6 + 1 + 5 = 12. Seven bytes then follow the header,
  // "before" and the terminator.
  m.Text = std::string("before\0after", 12);
  std::string out = EncodeFidoMessage(m);
  EXPECT_EQ(std::string("before\0", 7), out.substr(FIDO_HEADER_SIZE));
}

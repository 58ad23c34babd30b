// The information records the node reads and tarnsetup writes: the 64-byte
// BulletinRecord, the 98-byte DoorRecord, the 77-byte BbsListRecord and
// the 72-byte NodeCallRecord, byte by byte at their offsets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/bbslist_record.h"
#include "records/bulletin_record.h"
#include "records/door_record.h"
#include "records/node_call_record.h"

namespace {

// Takes a fixed number of bytes, NULs included, so a comparison checks the padding of a field as
// well as its text.
std::string At(const uint8_t *b, size_t off, size_t n) {
  return std::string(reinterpret_cast<const char *>(b + off), n);
}

}  // namespace

// The layout is a 41-byte file name, a 21-byte password at 41 and a 16-bit security level at 62,
// making 64 bytes.
TEST(BulletinRecordLayout, FieldsAtTheirOffsets) {
  BulletinRecord r{"../data/CONF0/BLT1", "SECRET", -2};
  uint8_t b[BULLETIN_RECORD_SIZE];
  // Filled with a non-zero byte so that padding the encoder fails to clear cannot pass for NULs.
  memset(b, 0xAA, sizeof b);
  EncodeBulletinRecord(r, b);
  EXPECT_EQ(std::string("../data/CONF0/BLT1") + std::string(23, '\0'), At(b, 0, 41));
  EXPECT_EQ(std::string("SECRET") + std::string(15, '\0'), At(b, 41, 21));
  // -2 is 0xFFFE in 16 bits, stored low byte first, so the sign has to survive the trip back.
  EXPECT_EQ(0xFE, b[62]);
  EXPECT_EQ(0xFF, b[63]);
  BulletinRecord back;
  DecodeBulletinRecord(b, &back);
  EXPECT_EQ(r.BulletinFile, back.BulletinFile);
  EXPECT_EQ(r.BulletinPassword, back.BulletinPassword);
  EXPECT_EQ(-2, back.BulletinSecurity);
}

TEST(DoorRecordLayout, FieldsAtTheirOffsets) {
  DoorRecord r{"HELLO", "sh ../data/CONF0/DOOR1.SH", 300, "KNOCK", "DOORSYS", 1};
  uint8_t b[DOOR_RECORD_SIZE];
  memset(b, 0xAA, sizeof b);
  EncodeDoorRecord(r, b);
  EXPECT_EQ(std::string("HELLO") + std::string(16, '\0'), At(b, 0, 21));
  EXPECT_EQ(std::string("sh ../data/CONF0/DOOR1.SH") + std::string(16, '\0'), At(b, 21, 41));
  // 300 does not fit in one byte: it is 0x012C, stored as 2C then 01, so a security level cut to
  // eight bits would show.
  EXPECT_EQ(300 & 0xFF, b[62]);
  EXPECT_EQ(300 >> 8, b[63]);
  EXPECT_EQ(std::string("KNOCK") + std::string(16, '\0'), At(b, 64, 21));
  EXPECT_EQ(std::string("DOORSYS") + std::string(4, '\0'), At(b, 85, 11));
  EXPECT_EQ(1, b[96]);
  EXPECT_EQ(0, b[97]);
  DoorRecord back;
  DecodeDoorRecord(b, &back);
  EXPECT_EQ(r.Name, back.Name);
  EXPECT_EQ(r.CommandLine, back.CommandLine);
  EXPECT_EQ(300, back.Security);
  EXPECT_EQ(r.Password, back.Password);
  EXPECT_EQ(r.ConverterArgument, back.ConverterArgument);
  EXPECT_EQ(1, back.Watchdog);
}

// The four texts take 41, 14, 11 and 11 bytes, 77 in all, with no number among them. Each expected
// string spans its whole field, so the bytes behind a short text must be zero.
TEST(BbsListRecordLayout, FieldsAtTheirOffsetsUnusedBytesZero) {
  BbsListRecord r{"The Retro Lounge", "555-0199", "Tarnwick", "2400"};
  uint8_t b[BBSLIST_RECORD_SIZE];
  memset(b, 0xAA, sizeof b);
  EncodeBbsListRecord(r, b);
  EXPECT_EQ(std::string("The Retro Lounge") + std::string(25, '\0'), At(b, 0, 41));
  EXPECT_EQ(std::string("555-0199") + std::string(6, '\0'), At(b, 41, 14));
  EXPECT_EQ(std::string("Tarnwick") + std::string(3, '\0'), At(b, 55, 11));
  EXPECT_EQ(std::string("2400") + std::string(7, '\0'), At(b, 66, 11));
  BbsListRecord back;
  DecodeBbsListRecord(b, &back);
  EXPECT_EQ(r.Name, back.Name);
  EXPECT_EQ(r.Phone, back.Phone);
  EXPECT_EQ(r.Software, back.Software);
  EXPECT_EQ(r.MaxBps, back.MaxBps);
}

TEST(NodeCallRecordLayout, FieldsAtTheirOffsetsAndTheFileBesideNodeInfo) {
  NodeCallRecord r{"telnet", "[2001:db8::1]:50123"};
  uint8_t b[NODE_CALL_RECORD_SIZE];
  memset(b, 0xAA, sizeof b);
  EncodeNodeCallRecord(r, b);
  EXPECT_EQ(std::string("telnet") + std::string(2, '\0'), At(b, 0, 8));
  EXPECT_EQ(r.Address + std::string(64 - r.Address.size(), '\0'), At(b, 8, 64));
  NodeCallRecord back;
  DecodeNodeCallRecord(b, &back);
  EXPECT_EQ(r.Via, back.Via);
  EXPECT_EQ(r.Address, back.Address);
  // Records are 72 bytes and counted from 0, so number 2 starts at 2 * 72 = 144.
  EXPECT_EQ(144, NodeCallRecordOffset(2));
  // Only the file name is replaced and the directory is kept; a path without a directory gives the
  // bare name.
  EXPECT_EQ("/bbs/data/NODECALL.DAT", NodeCallPathBeside("/bbs/data/NODEINFO.DAT"));
  EXPECT_EQ("NODECALL.DAT", NodeCallPathBeside("NODEINFO.DAT"));
}

// Fields written by other tools: filled to the brim without a NUL they
// decode whole and never run into the next field; bytes behind a NUL are
// not taken; an over-long text is cut to leave its NUL.
TEST(InfoRecordText, BrimFullFieldsAndCuts) {
  uint8_t b[DOOR_RECORD_SIZE];
  // No NUL is placed in the 21-byte name or the 41-byte command line, so only the field widths can
  // stop the decoder.
  memset(b, 'N', 21);
  memset(b + 21, 'C', 41);
  b[62] = 0;
  b[63] = 0;
  // Seven bytes are copied: "PW", a NUL and "junk". With the 'x' bytes up to offset 84, the rest
  // of the password field is filled, and decoding must still stop at the NUL.
  memcpy(b + 64, "PW\0junk", 7);
  memset(b + 71, 'x', 85 - 71);
  memset(b + 85, 'A', 11);
  b[96] = b[97] = 0;
  DoorRecord d;
  DecodeDoorRecord(b, &d);
  // Decoding accepts all 21 characters, although the encoders leave room for a NUL. The BBS list
  // record below shows the other side: its 41-byte name is written with 40 characters at most.
  EXPECT_EQ(std::string(21, 'N'), d.Name);
  EXPECT_EQ(std::string(41, 'C'), d.CommandLine);
  EXPECT_EQ("PW", d.Password);
  EXPECT_EQ(std::string(11, 'A'), d.ConverterArgument);

  // Fifty characters are cut to 40, with the NUL at byte 40. The 17 digits are cut to 13, with the
  // NUL at 41 + 13 = 54, just before the next field at 55.
  BbsListRecord r{std::string(50, 'n'), "12345678901234567", "", ""};
  uint8_t l[BBSLIST_RECORD_SIZE];
  EncodeBbsListRecord(r, l);
  BbsListRecord back;
  DecodeBbsListRecord(l, &back);
  EXPECT_EQ(std::string(40, 'n'), back.Name);
  EXPECT_EQ("1234567890123", back.Phone);
  EXPECT_EQ(0, l[40]);
  EXPECT_EQ(0, l[54]);
}

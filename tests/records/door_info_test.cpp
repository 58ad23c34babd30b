// TARN.SYS byte by byte at its named offsets.
#include "records/door_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "records/bytes.h"

namespace {

// Builds the record that the tests below encode. Many fields get values of their own, so a field
// written at the wrong offset shows up as a wrong number or text. A change here must be carried
// into the literals of EveryFieldAtItsOffset.
DoorInfo Sample() {
  DoorInfo d;
  d.PortBps = 38400;
  d.ConnectBps = 2400;
  d.EightBitLine = 1;
  d.CallStartTime = "10:42";
  d.CallStartDate = "12/20/91";
  d.DlKbRatio = 10;
  d.DlFileRatio = 3;
  d.DailyDownloadK = 9999999;
  d.TerminalType = 2;
  d.UserRecordNumber = 41;
  d.LocalLogon = 0;
  d.CurrentConference = 7;
  // The last of 200 marks: the marks start at byte 43, so index 199 lands on byte 242, right
  // before LastCallDate at 243. The marks not set here encode as blanks.
  d.ConferenceMarks[199] = 'X';
  d.LastCallDate = "12/19/91";
  d.LastCallTime = "21:05";
  d.RemoteKeyboardOff = 1;
  d.ChatAvailable = 1;
  d.LogonTime = 693225720;
  d.AllowedSeconds = 3600;
  d.SecondsUsedBefore = 1200;
  d.EventCut = -60;
  d.SessionBlock[0] = 0x11;
  // Index 1286 is the far end of the block: 278 + 1286 = 1564, and SessionByte follows at 1565.
  // Marking both ends catches a block that is shifted or cut short.
  d.SessionBlock[1286] = 0x22;
  d.SessionByte = 0x33;
  d.PreviousFileScanDate = "12/01/91";
  d.BbsName = "THE TARNWICK EXCHANGE";
  d.SysopName = "ALICE SYSOP";
  d.WriteTime = "10:55";
  d.PageBell = 1;
  d.BeepsOn = 0;
  d.InfoChatAvailable = 1;
  d.ElapsedMinutes = 33;
  d.NextEventTime = "04:00";
  d.EventsEnabled = 1;
  d.PortNumber = 1;
  d.UserNameMixed = "John Smith";
  d.MinutesLeft = 27;
  d.NodeNumber = 3;
  UserRecord u;
  u.FullName = "JOHN SMITH";
  u.SecurityLevel = 20;
  // The user goes in through SetDoorInfoUser, and the layout test then finds the name at 1685 and
  // the security level 47 bytes further on.
  SetDoorInfoUser(&d, u);
  return d;
}

}  // namespace

// The offsets are literals and leave no gap: each one is the previous offset plus that field's
// width. For example, the 6-byte CallStartTime at 10 ends where the 9-byte CallStartDate begins at
// 16, which ends at 25. Widening one field would therefore move all that follow it.
TEST(DoorInfoLayout, EveryFieldAtItsOffset) {
  std::vector<uint8_t> v(DOOR_INFO_SIZE);
  uint8_t *b = v.data();
  EncodeDoorInfo(Sample(), b);
  EXPECT_EQ(38400, GetInt32(b, 0));
  EXPECT_EQ(2400, GetInt32(b, 4));
  EXPECT_EQ(1, GetInt16(b, 8));
  EXPECT_EQ("10:42", GetText(b, 10, 6));
  EXPECT_EQ("12/20/91", GetText(b, 16, 9));
  EXPECT_EQ(10, GetInt16(b, 25));
  EXPECT_EQ(3, GetInt16(b, 27));
  EXPECT_EQ(9999999, GetInt32(b, 29));
  EXPECT_EQ(2, GetInt16(b, 33));
  // Record number 41: bytes 35-38 are 29 00 00 00.
  EXPECT_EQ(0x29, b[35]);
  EXPECT_EQ(0, b[36]);
  EXPECT_EQ(0, b[37]);
  EXPECT_EQ(0, b[38]);
  EXPECT_EQ(0, GetInt16(b, 39));
  EXPECT_EQ(7, GetInt16(b, 41));
  EXPECT_EQ(' ', b[43]);
  EXPECT_EQ('X', b[242]);
  EXPECT_EQ("12/19/91", GetText(b, 243, 9));
  EXPECT_EQ("21:05", GetText(b, 252, 6));
  EXPECT_EQ(1, GetInt16(b, 258));
  EXPECT_EQ(1, GetInt16(b, 260));
  EXPECT_EQ(693225720, GetInt32(b, 262));
  EXPECT_EQ(3600, GetInt32(b, 266));
  EXPECT_EQ(1200, GetInt32(b, 270));
  EXPECT_EQ(-60, GetInt32(b, 274));
  EXPECT_EQ(0x11, b[278]);
  EXPECT_EQ(0x22, b[1564]);
  EXPECT_EQ(0x33, b[1565]);
  EXPECT_EQ("12/01/91", GetText(b, 1566, 9));
  EXPECT_EQ("THE TARNWICK EXCHANGE", GetText(b, 1575, 31));
  EXPECT_EQ("ALICE SYSOP", GetText(b, 1606, 26));
  EXPECT_EQ("10:55", GetText(b, 1632, 6));
  EXPECT_EQ(1, b[1638]);
  EXPECT_EQ(0, b[1639]);
  EXPECT_EQ(1, GetInt16(b, 1640));
  EXPECT_EQ(33, GetInt32(b, 1642));
  EXPECT_EQ("04:00", GetText(b, 1646, 6));
  EXPECT_EQ(1, GetInt16(b, 1652));
  EXPECT_EQ(1, GetInt16(b, 1654));
  EXPECT_EQ("John Smith", GetText(b, 1656, 26));
  EXPECT_EQ(27, GetInt16(b, 1682));
  EXPECT_EQ(3, b[1684]);
  EXPECT_EQ("JOHN SMITH", GetText(b, 1685, 26));
  EXPECT_EQ(20, GetInt16(b, 1685 + 47));
}

// Comparing whole images also covers bytes that no named field shows, so the User part has to
// survive decoding and encoding as raw bytes and not be rebuilt from a parsed UserRecord.
TEST(DoorInfoLayout, RoundTripKeepsEveryByte) {
  std::vector<uint8_t> a(DOOR_INFO_SIZE), b(DOOR_INFO_SIZE);
  EncodeDoorInfo(Sample(), a.data());
  a[1685 + 30] = 0x7F;  // a byte of the User field that no text owns
  DoorInfo d;
  DecodeDoorInfo(a.data(), &d);
  EncodeDoorInfo(d, b.data());
  EXPECT_EQ(a, b);
  UserRecord u;
  GetDoorInfoUser(d, &u);
  EXPECT_EQ("JOHN SMITH", u.FullName);
}

TEST(DoorInfoLayout, RestorePartAloneLeavesTheRestAlone) {
  std::vector<uint8_t> a(DOOR_INFO_SIZE);
  EncodeDoorInfo(Sample(), a.data());
  DoorInfo d;
  // A value that is not in the encoded image, so it can only survive if the partial decode leaves
  // BbsName untouched.
  d.BbsName = "KEPT";
  DecodeDoorRestorePart(a.data(), &d);
  EXPECT_EQ(41, d.UserRecordNumber);
  EXPECT_EQ("12/01/91", d.PreviousFileScanDate);
  EXPECT_EQ("KEPT", d.BbsName);
}

TEST(DoorInfoLayout, NewFileHasBlankMarksAndNoRecord) {
  // The 0xEE fill makes a byte that the encoder skips visible, since the blanks and zeros expected
  // below could otherwise have been there beforehand.
  std::vector<uint8_t> b(DOOR_INFO_SIZE, 0xEE);
  EncodeDoorInfo(DoorInfo(), b.data());
  // A default DoorInfo carries -1 as its record number, which keeps "no record" apart from record
  // 0.
  EXPECT_EQ(-1, GetInt32(b.data(), 35));
  for (size_t i = 43; i < 243; i++) EXPECT_EQ(' ', b[i]) << i;
  EXPECT_EQ(0, b[278]);
  EXPECT_EQ(0, b[2854]);
}

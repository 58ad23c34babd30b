// The 14-byte LimitsRecord and the defaults of a level without one.
#include "records/limits_record.h"

#include <gtest/gtest.h>

TEST(LimitsRecordLayout, FieldsAtTheirOffsets) {
  LimitsRecord r;
  r.SecurityLevel = 20;
  r.MinutesPerDay = 60;
  r.DownloadKRatio = 5;
  r.DownloadFileRatio = -3;
  r.LogonDoor = 2;
  r.DailyDownloadK = 0x01020304;
  uint8_t b[LIMITS_RECORD_SIZE];
  EncodeLimitsRecord(r, b);
  // Five 16-bit fields and one 32-bit field, each with the low byte first: 5 * 2 + 4 = 14 bytes.
  // The ratio of -3 is 0xFFFD and so appears as FD FF.
  const uint8_t want[LIMITS_RECORD_SIZE] = {20, 0, 60, 0, 5, 0, 0xFD, 0xFF, 2, 0, 4, 3, 2, 1};
  for (size_t i = 0; i < LIMITS_RECORD_SIZE; i++) EXPECT_EQ(want[i], b[i]) << "byte " << i;
  LimitsRecord back;
  DecodeLimitsRecord(b, &back);
  EXPECT_EQ(20, back.SecurityLevel);
  EXPECT_EQ(60, back.MinutesPerDay);
  EXPECT_EQ(5, back.DownloadKRatio);
  EXPECT_EQ(-3, back.DownloadFileRatio);
  EXPECT_EQ(2, back.LogonDoor);
  EXPECT_EQ(0x01020304, back.DailyDownloadK);
}

// Both ratios and the logon door default to 0, but the daily download limit defaults to a large
// number, so code reading it must not expect 0 there.
TEST(LimitsRecordLayout, Defaults) {
  LimitsRecord d = DefaultLimits();
  EXPECT_EQ(10, d.MinutesPerDay);
  EXPECT_EQ(0, d.DownloadKRatio);
  EXPECT_EQ(0, d.DownloadFileRatio);
  EXPECT_EQ(0, d.LogonDoor);
  EXPECT_EQ(9999999, d.DailyDownloadK);
}

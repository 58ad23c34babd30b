// The ConferenceRecord at its offsets, and reading conference n from the
// conference data file.
#include "records/conference_record.h"

#include <gtest/gtest.h>

#include "records/bytes.h"
#include "tempdir.h"

namespace {

// Gives text fields distinct values, so a swapped pair shows up. EntryTable[299] is filled
// although EntryCount is 2, which lets the offset test prove that the last slot is encoded
// whatever the count says.
ConferenceRecord Sample(const std::string &name) {
  ConferenceRecord c;
  c.Name = name;
  c.AllowEscInMessages = 1;
  c.EntryCount = 2;
  c.MessageBasePrefix = "C:\\TARN\\MSGS\\MAIN";
  c.MenuFile = "C:\\TARN\\MENU";
  c.SysopMenuFile = "C:\\TARN\\SYSMENU";
  c.NewsFile = "C:\\TARN\\NEWS";
  c.DoorMenuFile = "C:\\TARN\\DOORS";
  c.DoorDataFile = "C:\\TARN\\DOORS.DAT";
  c.BulletinMenuFile = "C:\\TARN\\BLT";
  c.BulletinDataFile = "C:\\TARN\\BLT.DAT";
  c.EntryTable[0] = "ABCDEF";
  c.EntryTable[1] = "XY";
  c.EntryTable[299] = "LAST";
  return c;
}

// The string is sized to a whole record before encoding, because the encoder gets only a bare
// pointer and no length.
std::string Encoded(const ConferenceRecord &c) {
  std::string raw(CONFERENCE_RECORD_SIZE, '\0');
  EncodeConferenceRecord(c, reinterpret_cast<uint8_t *>(&raw[0]));
  return raw;
}

}  // namespace

// Checks the encoder against literal offsets rather than the decoder, so an error made alike in
// both cannot cancel out. Table slots are 7 bytes apart: entry 299 starts at 617 + 2093 = 2710.
TEST(ConferenceRecord, FieldsAtTheirOffsets) {
  std::string raw = Encoded(Sample("Programming"));
  const uint8_t *p = reinterpret_cast<const uint8_t *>(raw.data());
  struct Field {
    size_t offset, width;
    const char *text;
  } fields[] = {
      {0, 45, "Programming"},
      {49, 41, "C:\\TARN\\MSGS\\MAIN"},
      {90, 41, "C:\\TARN\\MENU"},
      {131, 41, "C:\\TARN\\SYSMENU"},
      {172, 41, "C:\\TARN\\NEWS"},
      {246, 41, "C:\\TARN\\DOORS"},
      {287, 41, "C:\\TARN\\DOORS.DAT"},
      {328, 41, "C:\\TARN\\BLT"},
      {369, 41, "C:\\TARN\\BLT.DAT"},
      {617, 7, "ABCDEF"},
      {624, 7, "XY"},
      {617 + 299 * 7, 7, "LAST"},
  };
  for (const Field &f : fields) EXPECT_EQ(f.text, GetText(p, f.offset, f.width)) << "offset " << f.offset;
  EXPECT_EQ(1, GetInt16(p, 45));
  EXPECT_EQ(2, GetInt16(p, 47));
}

TEST(ConferenceRecord, UnsettledBytesAndFullFieldsSurvive) {
  std::string raw(CONFERENCE_RECORD_SIZE, '\0');
  // Bytes 213 to 245 and 410 to 616 lie between the fields checked above. They get a nonzero
  // pattern because Encoded starts from zeros, so bytes the record failed to carry would come back
  // as 0.
  for (size_t i = 213; i < 246; i++) raw[i] = static_cast<char>(i);
  for (size_t i = 410; i < 617; i++) raw[i] = static_cast<char>(i * 3);
  for (size_t i = 0; i < 45; i++) raw[i] = 'N';  // a name with no NUL
  ConferenceRecord c;
  DecodeConferenceRecord(reinterpret_cast<const uint8_t *>(raw.data()), &c);
  EXPECT_EQ(std::string(45, 'N'), c.Name);
  std::string again = Encoded(c);
  EXPECT_EQ(raw.substr(213, 33), again.substr(213, 33));
  EXPECT_EQ(raw.substr(410, 207), again.substr(410, 207));
}

TEST(ConferenceRecord, EntryCountFromDiskIsBounded) {
  ConferenceRecord c;
  // The count bounds walks over the 300-slot EntryTable, so values outside 0 to 300 must not get
  // through; 0 and 300 are the edges.
  for (int16_t n : {-5, 0, 300, 301, 32767}) {
    c.EntryCount = n;
    int got = ConferenceEntryCount(c);
    EXPECT_GE(got, 0);
    EXPECT_LE(got, 300);
  }
  c.EntryCount = 17;
  EXPECT_EQ(17, ConferenceEntryCount(c));
}

TEST(ConferenceFile, FileOfNRecordsOpensNMinusOneButNotN) {
  TempDir dir;
  std::string file;
  for (int i = 0; i < 3; i++) file += Encoded(Sample("Conference " + std::to_string(i)));
  // The 100 extra bytes are less than a record, so the count stays 3 and index 3, where they
  // begin, is not found.
  dir.Write("CNAMES.DAT", file + std::string(100, 'x'));  // and a cut-off fourth
  ConferenceRecord c;
  EXPECT_EQ(3, ConferenceRecordCount("CNAMES.DAT"));
  ASSERT_EQ(CONFERENCE_READ, ReadConferenceRecord("CNAMES.DAT", 2, &c));
  EXPECT_EQ("Conference 2", c.Name);
  ASSERT_EQ(CONFERENCE_READ, ReadConferenceRecord("CNAMES.DAT", 0, &c));
  EXPECT_EQ("Conference 0", c.Name);
  EXPECT_EQ(CONFERENCE_NOT_FOUND, ReadConferenceRecord("CNAMES.DAT", 3, &c));
  EXPECT_EQ(CONFERENCE_NOT_FOUND, ReadConferenceRecord("CNAMES.DAT", -1, &c));
  EXPECT_EQ(CONFERENCE_NOT_FOUND, ReadConferenceRecord("CNAMES.DAT", 199, &c));
  EXPECT_EQ(CONFERENCE_NO_FILE, ReadConferenceRecord("MISSING.DAT", 0, &c));
  EXPECT_EQ(-1, ConferenceRecordCount("MISSING.DAT"));
}

// The name asked for differs from the one on disk in both letter case and separator, so both must
// be resolved for the read to succeed.
TEST(ConferenceFile, DosNamesResolveOnThisDisk) {
  TempDir dir;
  dir.Write("data/cnames.dat", Encoded(Sample("Main Board")));
  ConferenceRecord c;
  ASSERT_EQ(CONFERENCE_READ, ReadConferenceRecord("DATA\\CNAMES.DAT", 0, &c));
  EXPECT_EQ("Main Board", c.Name);
}

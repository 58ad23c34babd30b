// The file base record and its name index entry: every field at its
// offset, byte by byte against images written from the layout tables;
// damaged records and entries reported at decode; the date key and the
// index file names.
#include "records/filebase_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using Record = std::array<uint8_t, FILEBASE_RECORD_SIZE>;
using Entry = std::array<uint8_t, FILE_INDEX_ENTRY_SIZE>;

// Copies the characters without a NUL and without a bounds check. The terminator has to come from
// a buffer that is already zero, and the caller must keep off + s.size() inside it.
void Put(uint8_t *p, size_t off, const std::string &s) { memcpy(p + off, s.data(), s.size()); }

FileBaseRecord SampleRecord() {
  FileBaseRecord r;
  r.FileName = "ARC.ZIP";
  // Four different bytes, so that a wrong byte order cannot go unnoticed.
  r.FileSize = 0x01020304;
  r.UploadedBy = "JOHN SMITH";
  r.UploadDate = "12/31/91";
  r.FreeFile = 1;
  r.DirId = "UTIL";
  // Fills the field exactly: 45 + 45 + 9 + 126 = 225 characters. Lines are 45 wide, so "last line"
  // opens the third one and the rest is blank.
  r.Description = std::string(45, 'a') + std::string(45, 'b') + "last line" + std::string(126, ' ');
  r.DeleteFlag = -1;
  return r;
}

// The image of SampleRecord, written from the layout table's numbers
// rather than the constants, so that a wrong constant shows.
Record SampleImage() {
  // Zero-initialised because Put writes no terminators: the NULs and the padding behind each short
  // text come from here.
  Record b{};
  Put(b.data(), 0, "ARC.ZIP");
  // The least significant byte comes first, so 0x01020304 is stored as 04 03 02 01.
  b[13] = 0x04, b[14] = 0x03, b[15] = 0x02, b[16] = 0x01;
  Put(b.data(), 17, "JOHN SMITH");
  Put(b.data(), 95, "12/31/91");
  b[104] = 1, b[105] = 0;
  Put(b.data(), 106, "UTIL");
  Put(b.data(), 111, std::string(45, 'a') + std::string(45, 'b') + "last line" + std::string(126, ' '));
  // The 16-bit value -1 has both bytes at 0xFF.
  b[336] = 0xFF, b[337] = 0xFF;
  return b;
}

}  // namespace

TEST(FileBaseRecord, EncodesEveryFieldAtItsOffset) {
  Record out;
  out.fill(0xEE);  // nothing of a previous use may stay
  EncodeFileBaseRecord(SampleRecord(), out.data());
  Record want = SampleImage();
  for (size_t i = 0; i < FILEBASE_RECORD_SIZE; i++) {
    SCOPED_TRACE("offset " + std::to_string(i));
    EXPECT_EQ(want[i], out[i]);
  }
  // The image uses plain numbers, so these four lines are what ties the FileBaseOffset constants
  // to the same layout.
  EXPECT_EQ(0x04, out[FileBaseOffset::FileSize]);
  EXPECT_EQ('a', out[FileBaseOffset::Description]);
  EXPECT_EQ('b', out[FileBaseOffset::Description + 45]);
  EXPECT_EQ(0xFF, out[FileBaseOffset::DeleteFlag + 1]);
}

TEST(FileBaseRecord, DecodesTheImageBackAndCutsLongFields) {
  Record image = SampleImage();
  FileBaseRecord r;
  ASSERT_EQ(0, DecodeFileBaseRecord(image.data(), &r));
  FileBaseRecord want = SampleRecord();
  EXPECT_EQ(want.FileName, r.FileName);
  EXPECT_EQ(want.FileSize, r.FileSize);
  EXPECT_EQ(want.UploadedBy, r.UploadedBy);
  EXPECT_EQ(want.UploadDate, r.UploadDate);
  EXPECT_EQ(1, r.FreeFile);
  EXPECT_EQ("UTIL", r.DirId);
  EXPECT_EQ(want.Description, r.Description);
  EXPECT_EQ(-1, r.DeleteFlag);
  EXPECT_EQ(std::string(45, 'b'), DescriptionLine(r, 2));
  EXPECT_EQ("last line", DescriptionLine(r, 3));
  EXPECT_EQ("", DescriptionLine(r, 5));
  EXPECT_EQ("", DescriptionLine(r, 0));
  EXPECT_EQ("", DescriptionLine(r, 6));

  // Fields too long for their width are cut and never spill into the next
  // field; a short description is padded with blanks.
  FileBaseRecord big;
  // Sixteen characters for a 13-byte field: twelve are kept and byte 12 holds the NUL, so the name
  // comes back as "ABCDEFGHIJKL".
  big.FileName = "ABCDEFGHIJKLMNOP";
  big.UploadedBy = std::string(100, 'U');
  big.DirId = "TOOLONG";
  big.Description = "short";
  Record out;
  EncodeFileBaseRecord(big, out.data());
  EXPECT_EQ(0, out[12]);
  // The last of the 78 bytes of UploadedBy (17 to 94) must be its NUL; the date starts at 95.
  EXPECT_EQ(0, out[17 + 77]);
  EXPECT_EQ(0, out[106 + 4]);
  EXPECT_EQ('s', out[111]);
  EXPECT_EQ(' ', out[111 + 5]);
  EXPECT_EQ(' ', out[335]);
  FileBaseRecord back;
  ASSERT_EQ(0, DecodeFileBaseRecord(out.data(), &back));
  EXPECT_EQ("ABCDEFGHIJKL", back.FileName);
  EXPECT_EQ("TOOL", back.DirId);
}

// Each case spoils a fresh good image and names the status expected. An all-zero record counts as
// sound, and so does a brim-full UploadedBy, while FileName, DirId and UploadDate must have their
// NUL. Bytes behind a NUL do not matter: "ARC.ZIP" ends at byte 7, and the garbage starts at byte
// 8.
TEST(FileBaseRecord, DamagedRecordsAreReportedAndStillDecoded) {
  struct Case {
    const char *what;
    void (*spoil)(uint8_t *);
    int status;
  } cases[] = {
      {"as written", [](uint8_t *) {}, 0},
      {"never used: all zero", [](uint8_t *b) { memset(b, 0, FILEBASE_RECORD_SIZE); }, 0},
      {"garbage behind a name's NUL", [](uint8_t *b) { memset(b + 8, 'Z', 5); }, 0},
      {"UploadedBy filled to the brim", [](uint8_t *b) { memset(b + 17, 'U', 78); }, 0},
      {"name without its NUL", [](uint8_t *b) { memset(b, 'N', 13); }, -1},
      {"name with a path separator", [](uint8_t *b) { Put(b, 0, "../X.ZIP"); }, -1},
      {"name with a backslash", [](uint8_t *b) { b[3] = '\\'; }, -1},
      {"name with a drive", [](uint8_t *b) { b[1] = ':'; }, -1},
      {"name with a control byte", [](uint8_t *b) { b[2] = 0x1B; }, -1},
      {"DirId without its NUL", [](uint8_t *b) { memset(b + 106, 'D', 5); }, -1},
      {"UploadDate without its NUL", [](uint8_t *b) { memset(b + 95, '1', 9); }, -1},
      {"negative FileSize", [](uint8_t *b) { b[16] = 0x80; }, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Record b = SampleImage();
    c.spoil(b.data());
    FileBaseRecord r;
    EXPECT_EQ(c.status, DecodeFileBaseRecord(b.data(), &r));
    // These bounds hold for the -1 cases too: a field without a NUL may give its full width but
    // must not run into the next one. The description keeps its 225 characters even when the
    // record is all zero.
    EXPECT_LE(r.FileName.size(), 13u);
    EXPECT_LE(r.DirId.size(), 5u);
    EXPECT_LE(r.UploadDate.size(), 9u);
    EXPECT_EQ(225u, r.Description.size());
  }
}

// The entry is 26 bytes: the name at 0, the directory at 13, the record number at 18 and the date
// key at 22, both numbers with the low byte first.
TEST(FileIndexEntry, EncodesAndDecodesAtItsOffsets) {
  FileIndexEntry e;
  e.FileName = "ARC.ZIP";
  e.DirId = "UTIL";
  e.FileRecordNumber = 0x00010203;
  e.DateKey = 911231;  // 0x000DE77F
  Entry out;
  out.fill(0xEE);
  EncodeFileIndexEntry(e, out.data());
  Entry want{};
  Put(want.data(), 0, "ARC.ZIP");
  Put(want.data(), 13, "UTIL");
  want[18] = 0x03, want[19] = 0x02, want[20] = 0x01, want[21] = 0x00;
  want[22] = 0x7F, want[23] = 0xE7, want[24] = 0x0D, want[25] = 0x00;
  for (size_t i = 0; i < FILE_INDEX_ENTRY_SIZE; i++) {
    SCOPED_TRACE("offset " + std::to_string(i));
    EXPECT_EQ(want[i], out[i]);
  }
  FileIndexEntry back;
  ASSERT_EQ(0, DecodeFileIndexEntry(want.data(), &back));
  EXPECT_EQ("ARC.ZIP", back.FileName);
  EXPECT_EQ("UTIL", back.DirId);
  EXPECT_EQ(0x00010203, back.FileRecordNumber);
  EXPECT_EQ(911231, back.DateKey);
}

// Unlike a file base record, which may be all zero, an index entry with an empty name is damaged.
// Setting byte 21, the top byte of the record number, to 0xFF makes that number negative, which is
// refused as well.
TEST(FileIndexEntry, DamagedEntriesAreReported) {
  struct Case {
    const char *what;
    void (*spoil)(uint8_t *);
    int status;
  } cases[] = {
      {"as written", [](uint8_t *) {}, 0},
      {"empty name", [](uint8_t *b) { b[0] = 0; }, -1},
      {"name without its NUL", [](uint8_t *b) { memset(b, 'N', 13); }, -1},
      {"name with a path", [](uint8_t *b) { b[3] = '/'; }, -1},
      {"DirId without its NUL", [](uint8_t *b) { memset(b + 13, 'D', 5); }, -1},
      {"negative record number", [](uint8_t *b) { b[21] = 0xFF; }, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FileIndexEntry e;
    e.FileName = "ARC.ZIP";
    e.DirId = "UTIL";
    e.FileRecordNumber = 7;
    Entry b;
    EncodeFileIndexEntry(e, b.data());
    c.spoil(b.data());
    FileIndexEntry back;
    EXPECT_EQ(c.status, DecodeFileIndexEntry(b.data(), &back));
    EXPECT_LE(back.FileName.size(), 13u);
  }
}

// The key is year * 10000 + month * 100 + day, so "01/05/92" gives 920000 + 100 + 5 = 920105, and
// keys within one century sort by date. A text of another length, or one without digits in the
// digit places, gives 0, the same key as "00/00/00".
TEST(FileIndexEntry, DateKeyIsYearMonthDay) {
  struct Case {
    const char *date;
    int32_t key;
  } cases[] = {
      {"12/31/91", 911231}, {"01/05/92", 920105}, {"00/00/00", 0},      {"", 0}, {"1/5/92", 0}, {"12/31/1991", 0},
      {"ab/cd/ef", 0},      {"12/3 /91", 0},      {"12-31-91", 911231}, /* the digits are what counts */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(c.key, DateKeyOf(c.date));
  }
  FileBaseRecord r = SampleRecord();
  r.UploadDate = "01/05/92";
  // The record number is supplied by the caller, as the record does not hold its own position; the
  // date key is worked out from UploadDate.
  FileIndexEntry e = MakeFileIndexEntry(r, 41);
  EXPECT_EQ("ARC.ZIP", e.FileName);
  EXPECT_EQ("UTIL", e.DirId);
  EXPECT_EQ(41, e.FileRecordNumber);
  EXPECT_EQ(920105, e.DateKey);
}

// Letters and digits are used as they are; the other characters here become an underscore and two
// hex digits, so '/' gives _2F and cannot act as a path separator. The underscore is itself
// escaped, to _5F. The '\x80' case needs care where char is signed: a sign-extended value would
// not print as two digits.
TEST(FileIndexEntry, IndexFileNamesCannotLeaveTheBaseDirectory) {
  struct Case {
    char first;
    const char *name;
  } cases[] = {
      {'A', "DATA/FILES.A"},   {'7', "DATA/FILES.7"},   {'$', "DATA/FILES._24"},
      {'/', "DATA/FILES._2F"}, {'.', "DATA/FILES._2E"}, {'\\', "DATA/FILES._5C"},
      {' ', "DATA/FILES._20"}, {'_', "DATA/FILES._5F"}, {'\x80', "DATA/FILES._80"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, FileIndexFileName("DATA/FILES.", c.first));
  }
}

TEST(FileIndexEntry, SoundFileNames) {
  EXPECT_TRUE(FileNameIsSound("ARC.ZIP"));
  EXPECT_TRUE(FileNameIsSound("$BBSNAME$"));
  EXPECT_TRUE(FileNameIsSound("ABCDEFGH.TXT"));
  // Twelve characters is the limit, as the 13-byte field also has to hold a NUL.
  EXPECT_FALSE(FileNameIsSound("ABCDEFGHI.TXT"));  // 13
  EXPECT_FALSE(FileNameIsSound(""));
  EXPECT_FALSE(FileNameIsSound("A/B"));
  // The explicit length is needed: built from the literal alone, the string would end at the NUL
  // and be the valid name "A".
  EXPECT_FALSE(FileNameIsSound(std::string("A\0B", 3)));
  EXPECT_STREQ("Yes", FlagText(1));
  EXPECT_STREQ("Yes", FlagText(-1));
  EXPECT_STREQ("No", FlagText(0));
}

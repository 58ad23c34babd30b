// The UserRecord at its offsets, the conference bit maps, and reading and
// writing records of the user file.
#include "records/user_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "tempdir.h"

namespace {

// A record with a recognisable value in nearly every field, so that a field written at the wrong
// offset or with the wrong width shows up. The layout test repeats these values as literals:
// change one here and its line there must follow.
UserRecord SampleRecord() {
  UserRecord u;
  u.FullName = "JOHN SMITH";
  // Six letters and fifteen NULs make up the full 21 bytes of the field, which runs from offset 26
  // to 46.
  u.UserPassword = std::string("SECRET") + std::string(15, '\0');
  u.SecurityLevel = 20;
  u.ExpertMode = 1;
  u.CityState = "SPRINGFIELD, IL";
  u.LastDateOn = "12/20/91";
  u.LastTimeOn = "10:42";
  u.LastFileScan = "12/01/91";
  // Two different bytes, so the layout test can tell the byte order: 0x34 at offset 96, 0x12 at
  // 97.
  u.DownloadCount = 0x1234;
  u.UploadCount = -2;
  u.MinutesUsedToday = 45;
  u.PageLength = 24;
  u.VoicePhone = "217-555-0101";
  u.DataPhone = "217-555-0102";
  u.DefaultProtocol = 'Z';
  u.TimesOn = 300;
  u.DoorsEntered = 7;
  u.MessagesEntered = 8;
  u.RegisteredMap[0] = 0x81;
  for (size_t i = 0; i < u.PerConferenceBlock.size(); i++) u.PerConferenceBlock[i] = static_cast<uint8_t>(i * 7);
  u.ExpireDate = "00/00/00";
  u.ExpiredSecurity = 10;
  u.ExpiredRegisteredMap[24] = 0x80;
  u.BirthDate = "07/04/60";
  u.SysopComment = "Calls from the library";
  u.UserLogonFile = "C:\\TXT\\JOHN";
  u.AutoPage = 'V';
  u.ScanMap[3] = 0x10;
  u.SpareWord = 0;
  u.SpareByte = 0xAB;
  u.UploadKTotal = 1.5;
  u.DownloadKTotal = -2.25;
  u.FullScreenEditor = 2;
  u.ClearBeforeMessage = 1;
  u.TimeBankMinutes = 33;
  // Too large for 16 bits, so a counter stored in a short would not come back as 70000.
  u.DownloadKToday = 70000;
  u.SpareTail = {1, 2, 3, 4, 5, 6};
  return u;
}

std::string Text(const uint8_t *b, size_t off, size_t width) { return GetText(b, off, width); }

}  // namespace

TEST(UserRecordLayout, EveryFieldAtItsOffset) {
  uint8_t b[USER_RECORD_SIZE];
  EncodeUserRecord(SampleRecord(), b);
  EXPECT_EQ("JOHN SMITH", Text(b, 0, 26));
  EXPECT_EQ("SECRET", Text(b, 26, 21));
  EXPECT_EQ(20, GetInt16(b, 47));
  EXPECT_EQ(1, GetInt16(b, 49));
  EXPECT_EQ("SPRINGFIELD, IL", Text(b, 51, 21));
  EXPECT_EQ("12/20/91", Text(b, 72, 9));
  EXPECT_EQ("10:42", Text(b, 81, 6));
  EXPECT_EQ("12/01/91", Text(b, 87, 9));
  EXPECT_EQ(0x34, b[96]);
  EXPECT_EQ(0x12, b[97]);
  EXPECT_EQ(-2, GetInt16(b, 98));
  EXPECT_EQ(45, GetInt16(b, 100));
  EXPECT_EQ(24, b[102]);
  EXPECT_EQ("217-555-0101", Text(b, 103, 14));
  EXPECT_EQ("217-555-0102", Text(b, 117, 14));
  EXPECT_EQ('Z', b[131]);
  EXPECT_EQ(300, GetInt16(b, 132));
  EXPECT_EQ(7, GetInt16(b, 134));
  EXPECT_EQ(8, GetInt16(b, 136));
  EXPECT_EQ(0x81, b[138]);
  // The last of the 25 bytes of RegisteredMap, which starts at 138; the pointers of
  // PerConferenceBlock follow at 163.
  EXPECT_EQ(0, b[162]);
  EXPECT_EQ(7, b[164]);
  // The last of the 800 bytes from 163 on: 799 * 7 = 5593, which leaves 217 in a byte.
  EXPECT_EQ(static_cast<uint8_t>(799 * 7), b[962]);
  EXPECT_EQ("00/00/00", Text(b, 963, 9));
  EXPECT_EQ(10, GetInt16(b, 972));
  // Byte 24 of the second map, which starts at 974, right after the two bytes of ExpiredSecurity.
  EXPECT_EQ(0x80, b[998]);
  EXPECT_EQ("07/04/60", Text(b, 999, 9));
  EXPECT_EQ("Calls from the library", Text(b, 1008, 61));
  EXPECT_EQ("C:\\TXT\\JOHN", Text(b, 1069, 41));
  EXPECT_EQ('V', b[1110]);
  EXPECT_EQ(0x10, b[1114]);
  EXPECT_EQ(0, GetInt16(b, 1136));
  EXPECT_EQ(0xAB, b[1138]);
  EXPECT_DOUBLE_EQ(1.5, GetDouble(b, 1139));
  EXPECT_EQ(0x3F, b[1146]);  // 1.5 = 3FF8000000000000, high byte last
  EXPECT_DOUBLE_EQ(-2.25, GetDouble(b, 1147));
  EXPECT_EQ(2, b[1155]);
  EXPECT_EQ(1, GetInt16(b, 1156));
  EXPECT_EQ(33, GetInt16(b, 1158));
  EXPECT_EQ(70000, GetInt32(b, 1160));
  // The last byte of the record: SpareTail fills 1164 to 1169, and the size is 1170.
  EXPECT_EQ(6, b[1169]);
}

TEST(UserRecordLayout, RoundTripKeepsEveryByte) {
  uint8_t a[USER_RECORD_SIZE], b[USER_RECORD_SIZE];
  EncodeUserRecord(SampleRecord(), a);
  UserRecord u;
  DecodeUserRecord(a, &u);
  EncodeUserRecord(u, b);
  // The two encodings are compared, not the fields, so anything DecodeUserRecord drops, spare
  // bytes included, shows as a difference.
  EXPECT_EQ(0, memcmp(a, b, USER_RECORD_SIZE));
}

TEST(UserRecordLayout, NewRecordIsAllZero) {
  uint8_t b[USER_RECORD_SIZE];
  // Filled with a value other than zero first, so a byte the encoder never writes is caught.
  memset(b, 0xEE, sizeof b);
  EncodeUserRecord(UserRecord(), b);
  for (size_t i = 0; i < USER_RECORD_SIZE; i++) ASSERT_EQ(0, b[i]) << "byte " << i;
}

TEST(UserRecordLayout, TextFilledToTheBrimIsTakenWhole) {
  uint8_t b[USER_RECORD_SIZE] = {};
  memset(b + UserOffset::CityState, 'A', 21);  // no NUL: another tool's record
  UserRecord u;
  DecodeUserRecord(b, &u);
  EXPECT_EQ(std::string(21, 'A'), u.CityState);
  EXPECT_EQ(0, u.SecurityLevel);  // the text does not run into the next field
}

TEST(LastReadPointers, OneLongPerConferenceAndMergedUpward) {
  UserRecord u;
  SetLastReadPointer(&u, 0, 7);
  SetLastReadPointer(&u, 5, 0x01020304);
  SetLastReadPointer(&u, 199, 9);
  SetLastReadPointer(&u, 200, 11);  // no such conference: nothing
  SetLastReadPointer(&u, -1, 11);
  uint8_t raw[USER_RECORD_SIZE];
  EncodeUserRecord(u, raw);
  EXPECT_EQ(7, GetInt32(raw, 163));
  // Pointer n lies at 163 + 4 * n, so conference 5 starts at 183.
  EXPECT_EQ(0x01020304, GetInt32(raw, 163 + 20));
  EXPECT_EQ(9, GetInt32(raw, 163 + 4 * 199));
  EXPECT_EQ(0, LastReadPointer(u, 200));
  EXPECT_EQ(0, LastReadPointer(u, -1));

  UserRecord stored;
  SetLastReadPointer(&stored, 0, 3);   // lower: ours stays
  SetLastReadPointer(&stored, 1, 40);  // higher: taken
  // The higher value wins conference by conference: 7 against 3 stays 7, 0 against 40 becomes 40.
  // The pointers never set in stored are 0 and so cannot lower those in u.
  KeepHigherLastRead(&u, stored);
  EXPECT_EQ(7, LastReadPointer(u, 0));
  EXPECT_EQ(40, LastReadPointer(u, 1));
  EXPECT_EQ(0x01020304, LastReadPointer(u, 5));
}

TEST(ConferenceFlags, BitsOfTheMap) {
  struct Case {
    int conference;
    size_t byte;
    uint8_t value;
  } cases[] = {{0, 0, 1}, {7, 0, 128}, {8, 1, 1}, {100, 12, 16}, {199, 24, 128}};
  for (const Case &c : cases) {
    std::string flags(CONFERENCE_COUNT, ' ');
    flags[static_cast<size_t>(c.conference)] = 'X';
    ConferenceMap map;
    // Starts with every bit set, so PackFlags has to clear the bits of the blanks as well as set
    // the one for the X.
    map.fill(0xFF);
    PackFlags(flags, &map);
    for (size_t i = 0; i < CONFERENCE_MAP_SIZE; i++)
      EXPECT_EQ(i == c.byte ? c.value : 0, map[i]) << "conference " << c.conference << " byte " << i;
    std::string back;
    UnpackFlags(map, &back);
    EXPECT_EQ(flags, back);
  }
}

TEST(ConferenceFlags, OnlyXPacksAsSet) {
  std::string flags(CONFERENCE_COUNT, ' ');
  flags[0] = 'x';
  flags[1] = '*';
  flags[2] = 'X';
  ConferenceMap map;
  PackFlags(flags, &map);
  // Only the X at index 2 counts, which is bit value 4; the lower-case x and the asterisk pack as
  // clear.
  EXPECT_EQ(4, map[0]);
  std::string shortFlags = "XX";  // a short string packs the rest as clear
  PackFlags(shortFlags, &map);
  EXPECT_EQ(3, map[0]);
  UnpackFlags(map, &flags);
  EXPECT_EQ(static_cast<size_t>(CONFERENCE_COUNT), flags.size());
  EXPECT_EQ("XX ", flags.substr(0, 3));
}

// Two writers of one record: each one's changed fields survive the other's.
TEST(MergingWriters, EachWriterKeepsOnlyTheFieldsItChanged) {
  // A three-way merge: before is what the sysop's side read, sysop what it wants to write, stored
  // what the file holds by now. A field is carried into stored only where sysop differs from
  // before.
  UserRecord before = SampleRecord();
  SetLastReadPointer(&before, 1, 10);
  SetLastReadPointer(&before, 2, 20);

  UserRecord sysop = before;  // the sysop's edit
  sysop.SecurityLevel = 30;
  sysop.CityState = "TARNWICK, OH";
  // Lowered from 20 to 5 on purpose: a merge carries a changed pointer even downward, unlike
  // KeepHigherLastRead.
  SetLastReadPointer(&sysop, 2, 5);
  UserRecord stored = before;  // the caller's node wrote meanwhile
  stored.MinutesUsedToday = 59;
  stored.CityState = "SHORT";
  SetLastReadPointer(&stored, 1, 15);

  MergeUserChanges(before, sysop, &stored);
  EXPECT_EQ(30, stored.SecurityLevel);
  EXPECT_EQ("TARNWICK, OH", stored.CityState);  // a field both changed: the later writer's, whole
  EXPECT_EQ(59, stored.MinutesUsedToday);
  EXPECT_EQ(15, LastReadPointer(stored, 1));  // each pointer a field of its own
  EXPECT_EQ(5, LastReadPointer(stored, 2));
  EXPECT_EQ(before.UserPassword, stored.UserPassword);

  // Nothing changed: nothing carried.
  UserRecord untouched = stored;
  // With before on both sides there is no change to carry, although stored itself differs from
  // before in several fields.
  MergeUserChanges(before, before, &untouched);
  EXPECT_TRUE(SameUserRecord(stored, untouched));
  untouched.DownloadKToday = 1;
  EXPECT_FALSE(SameUserRecord(stored, untouched));
}

TEST(MergingWriters, APasswordMovesWithItsWholeSalt) {
  UserRecord before = SampleRecord(), after = SampleRecord(), stored = SampleRecord();
  // One changed byte of the salt has to bring the password, SpareByte and all of SpareTail along.
  // Carrying the byte alone would leave the hash of one writer beside the salt of another, and the
  // password would no longer match.
  after.SpareTail[3] = 0x77;  // a new salt whose hash field came out the same
  stored.UserPassword = std::string("OTHER") + std::string(16, '\0');
  stored.SpareByte = 9;
  MergeUserChanges(before, after, &stored);
  EXPECT_EQ(before.UserPassword, stored.UserPassword);
  // Back to 0xAB from the 9 set above, though SpareByte is the same in before and after.
  EXPECT_EQ(before.SpareByte, stored.SpareByte);
  EXPECT_EQ(0x77, stored.SpareTail[3]);
}

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The relative name lands in the temporary directory because the fixture's members, dir among
    // them, are constructed before SetUp runs. DenyNone lets the lock test open the same file a
    // second time.
    ASSERT_EQ(0, FileOpen(&file, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  }
  // Closes the file while dir still exists; the directory is removed only when the members are
  // destroyed, after TearDown.
  void TearDown() override { FileClose(&file); }
  TempDir dir;
  DosFile file;
};

TEST_F(UserFileTest, RecordsLieAtNumberTimes1170) {
  UserRecord a = SampleRecord(), b = SampleRecord();
  b.FullName = "MARY JONES";
  ASSERT_EQ(0, WriteUser(&file, 0, a));
  ASSERT_EQ(0, WriteUser(&file, 1, b));
  EXPECT_EQ(2 * 1170, dir.Size("USERS.DAT"));
  EXPECT_EQ("MARY JONES", dir.Read("USERS.DAT").substr(1170, 10));
  UserRecord got;
  ASSERT_EQ(0, ReadUser(&file, 1, &got));
  EXPECT_EQ("MARY JONES", got.FullName);
  EXPECT_EQ(2, UserRecordCount(&file));
}

TEST_F(UserFileTest, OutOfRangeNumbersTouchNothing) {
  ASSERT_EQ(0, WriteUser(&file, 0, SampleRecord()));
  UserRecord got;
  // A marker that shows whether a failed read has touched the caller's record.
  got.FullName = "UNCHANGED";
  EXPECT_EQ(-1, ReadUser(&file, 1, &got));   // past the end
  EXPECT_EQ(-1, ReadUser(&file, -1, &got));  // no record
  EXPECT_EQ("UNCHANGED", got.FullName);
  // One record is stored, so the file ends at 1170 and record 2 would start at 2340. Only an
  // existing number or the next one, here 1, may be written.
  EXPECT_EQ(-1, WriteUser(&file, 2, SampleRecord()));  // would leave a hole
  EXPECT_EQ(-1, WriteUser(&file, -1, SampleRecord()));
  EXPECT_EQ(-1, WriteUser(&file, 1000000, SampleRecord()));
  EXPECT_EQ(1170, dir.Size("USERS.DAT"));
  EXPECT_EQ(0, WriteUser(&file, 1, SampleRecord()));  // the next one is fine
}

TEST_F(UserFileTest, TheRecordLockKeepsOutAnotherWriterOfThatRecordOnly) {
  ASSERT_EQ(0, WriteUser(&file, 0, SampleRecord()));
  ASSERT_EQ(0, WriteUser(&file, 1, SampleRecord()));
  DosFile other;  // another node's open of the file
  ASSERT_EQ(0, FileOpen(&other, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  ASSERT_EQ(0, LockUserRecord(&other, 1));
  // Succeeds while the other open holds record 1, so the lock covers one record and not the whole
  // file.
  EXPECT_EQ(0, LockUserRecord(&file, 0));
  UseFakeClock(0);  // the wait passes in fake time
  EXPECT_EQ(-1, LockUserRecord(&file, 1));
  // Put back at once, since the clock setting is not part of the fixture and would carry over into
  // later tests.
  UseRealClock();
  EXPECT_EQ(-1, LockUserRecord(&file, -1));
  UnlockUserRecord(&other, 1);
  EXPECT_EQ(0, LockUserRecord(&file, 1));
  FileClose(&other);
}

TEST_F(UserFileTest, TornLastRecordIsNotARecord) {
  ASSERT_EQ(0, WriteUser(&file, 0, SampleRecord()));
  // Makes the file 1270 bytes long: one whole record and 100 bytes of a second, which the count
  // rounds away.
  ASSERT_EQ(100, FileWriteAt(&file, 1170, std::string(100, 'Z').data(), 100));
  EXPECT_EQ(1, UserRecordCount(&file));
  UserRecord got;
  EXPECT_EQ(-1, ReadUser(&file, 1, &got));
}

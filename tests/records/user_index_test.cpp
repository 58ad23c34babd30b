// The user index files: their names, FindUser's exact compare, appends, and
// damaged files.
#include "records/user_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "records/bytes.h"
#include "tempdir.h"

namespace {

// Builds the 30 bytes of one entry with the library's own encoder, so a test can put a file
// together by joining strings and compare it byte for byte. LayoutOfAnEntry checks that encoder
// against literal bytes; without it the other tests would only compare the encoder with itself.
std::string Entry(const std::string &name, int32_t n) {
  UserIndexEntry e;
  e.Name = name;
  e.RecordNumber = n;
  uint8_t b[USER_INDEX_ENTRY_SIZE];
  EncodeUserIndexEntry(e, b);
  return std::string(reinterpret_cast<char *>(b), sizeof b);
}

}  // namespace

TEST(UserIndexNames, LettersAndDigitsAsTheyAreEverythingElseInHex) {
  struct Case {
    char first;
    const char *file;
  } cases[] = {
      {'J', "USERS.J"},   {'0', "USERS.0"},      {'z', "USERS.z"},   {'/', "USERS._2F"},
      {'.', "USERS._2E"}, {'\\', "USERS._5C"},   {' ', "USERS._20"}, {'\x01', "USERS._01"},
      {'*', "USERS._2A"}, {'\x80', "USERS._80"}, {'_', "USERS._5F"}, {'\xff', "USERS._FF"},
  };
  // The last column holds bytes that are negative where char is signed: '\x80' must come out as
  // _80, not as a sign-extended FFFFFF80. The underscore is escaped too, as _5F, since it
  // introduces the hex form.
  for (const Case &c : cases) EXPECT_EQ(c.file, UserIndexFileName("USERS", c.first));
  EXPECT_EQ("/data/bbs/USERS.M", UserIndexFileName("/data/bbs/USERS", 'M'));
}

TEST(UserIndexNames, NoNameLeavesTheUserFileDirectory) {
  TempDir dir;
  // The directory has to be there first: an append creates the index file but not its directory,
  // as the NODIR case in RefusesWhatCannotBeAnEntry shows.
  mkdir("data", 0777);
  const char *names[] = {"/ETC", "../UP", "\\DOS", ".HIDDEN", " BLANK"};
  for (const char *name : names) {
    ASSERT_EQ(0, AppendUserIndex("data/USERS", name, 3)) << name;
    EXPECT_EQ(3, FindUser("data/USERS", name)) << name;
  }
  // Five files, all plain names inside data/.
  EXPECT_TRUE(dir.Exists("data/USERS._2F"));
  EXPECT_TRUE(dir.Exists("data/USERS._2E"));
  EXPECT_TRUE(dir.Exists("data/USERS._5C"));
  EXPECT_TRUE(dir.Exists("data/USERS._20"));
  EXPECT_EQ(60, dir.Size("data/USERS._2E"));  // "../UP" and ".HIDDEN" share one
}

TEST(UserIndexEntries, LayoutOfAnEntry) {
  std::string e = Entry("JOHN SMITH", 41);
  ASSERT_EQ(30u, e.size());
  EXPECT_EQ("JOHN SMITH", e.substr(0, 10));
  EXPECT_EQ(std::string(16, '\0'), e.substr(10, 16));
  // 41 is 0x29, stored low byte first. The explicit length 4 keeps the NULs, at the first of which
  // a plain literal would end.
  EXPECT_EQ(std::string("\x29\0\0\0", 4), e.substr(26, 4));
}

TEST(UserIndexEntries, FirstRegistrationCreatesTheFile) {
  TempDir dir;
  EXPECT_EQ(-1, FindUser("USERS", "JOHN SMITH"));
  // A lookup in a missing file answers -1 and must not leave an empty file behind.
  EXPECT_FALSE(dir.Exists("USERS.J"));
  ASSERT_EQ(0, AppendUserIndex("USERS", "JOHN SMITH", 0));
  EXPECT_EQ(Entry("JOHN SMITH", 0), dir.Read("USERS.J"));
  ASSERT_EQ(0, AppendUserIndex("USERS", "JANE DOE", 1));
  EXPECT_EQ(Entry("JOHN SMITH", 0) + Entry("JANE DOE", 1), dir.Read("USERS.J"));
  EXPECT_EQ(0, FindUser("USERS", "JOHN SMITH"));
  EXPECT_EQ(1, FindUser("USERS", "JANE DOE"));
}

TEST(UserIndexEntries, FindUserComparesExactly) {
  TempDir dir;
  dir.Write("USERS.J",
            Entry("JOHN SMITH", 4) + Entry("John Smith", 5) + Entry("JOHN SMITHSON", 6) + Entry("JOHN SMITH", 7));
  struct Case {
    const char *name;
    int32_t n;
  } cases[] = {
      {"JOHN SMITH", 4},     // the first of two equal entries
      {"John Smith", 5},     // only an entry of that exact spelling
      {"JOHN SMITHSON", 6},  // not a prefix match
      {"JOHN SMIT", -1},    {"JOHN SMITH ", -1}, {"JOHN  SMITH", -1}, {"", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.n, FindUser("USERS", c.name)) << "'" << c.name << "'";
}

TEST(UserIndexEntries, DamagedEntriesNeverMatch) {
  TempDir dir;
  // The two bad entries come before the good one, so the search has to step over them and go on,
  // not stop at the first.
  std::string bad = Entry("JOHN SMITH", -5) + Entry("JOHN SMITH", 1000000);
  dir.Write("USERS.J", bad + Entry("JOHN SMITH", 9) + std::string("JANE", 4));
  EXPECT_EQ(9, FindUser("USERS", "JOHN SMITH"));
  EXPECT_EQ(-1, FindUser("USERS", "JANE"));  // a short last entry is not one
  std::vector<UserIndexEntry> entries;
  ASSERT_EQ(0, ReadUserIndexFile("USERS.J", &entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(9, entries[0].RecordNumber);
}

TEST(UserIndexEntries, AppendAfterATornEntryKeepsEntriesAligned) {
  TempDir dir;
  dir.Write("USERS.J", Entry("JOHN SMITH", 0) + std::string("JANE D", 6));
  ASSERT_EQ(0, AppendUserIndex("USERS", "JANE DOE", 1));
  // The file held 36 bytes, one entry and 6 torn ones. The new entry goes to offset 30, over the
  // fragment; added at the end it would make 66 bytes and sit out of step with the 30-byte grid.
  EXPECT_EQ(60, dir.Size("USERS.J"));
  EXPECT_EQ(1, FindUser("USERS", "JANE DOE"));
}

TEST(UserIndexEntries, ManyEntriesAcrossReadChunks) {
  TempDir dir;
  std::string all;
  for (int i = 0; i < 5000; i++) all += Entry("J" + std::to_string(i), i);
  dir.Write("USERS.J", all);
  EXPECT_EQ(0, FindUser("USERS", "J0"));
  // Entry n starts at byte 30 * n, so 2047 and 2048 meet at byte 61440 of the 150000.
  EXPECT_EQ(2047, FindUser("USERS", "J2047"));
  EXPECT_EQ(2048, FindUser("USERS", "J2048"));
  EXPECT_EQ(4999, FindUser("USERS", "J4999"));
  EXPECT_EQ(-1, FindUser("USERS", "J5000"));
}

TEST(UserIndexEntries, RefusesWhatCannotBeAnEntry) {
  TempDir dir;
  EXPECT_EQ(-1, AppendUserIndex("USERS", "", 0));
  EXPECT_EQ(-1, AppendUserIndex("USERS", "JOHN SMITH", -1));
  EXPECT_EQ(-1, AppendUserIndex("USERS", "JOHN SMITH", 1000000));
  // The refusals above must come before the file is opened for creation, or a rejected name would
  // leave an empty index.
  EXPECT_FALSE(dir.Exists("USERS.J"));
  EXPECT_EQ(-1, AppendUserIndex("NODIR/USERS", "JOHN SMITH", 0));
}

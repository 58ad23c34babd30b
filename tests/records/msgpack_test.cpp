// Packing a message base: killed messages leave it, numbers stay or are
// made anew, a damaged base is left alone, and a process that had the old
// files open writes into the new ones.
#include "records/msgpack.h"

#include <gtest/gtest.h>

#include "killmessage.h"
#include "records/msgcheck.h"
#include "tempdir.h"

namespace {

// Opens an empty base for each test. Add takes the lock anew for every message, so it works
// through any handle, including one opened before a pack.
class Pack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1)); }
  void TearDown() override { CloseMessageBase(&base); }

  int32_t Add(MessageBase *b, const std::string &text, int32_t referTo = 0) {
    if (AcquireMessageBase(b, nullptr, nullptr) != MSGBASE_OK) return -1;
    MessageHeader h;
    h.From = "ALICE";
    h.To = "BOB";
    h.Subject = text;
    h.ReferTo = referTo;
    int r = AppendMessage(b, &h, {text, std::string(200, 'x')});  // two text blocks
    UnlockMessageBase(b);
    return r == MSGBASE_OK ? h.MessageNumber : -1;
  }
  void Kill(int32_t m) { ASSERT_TRUE(KillStoredMessage(&base, m)) << m; }
  // The active messages as "number:subject:refer".
  std::vector<std::string> Active(MessageBase *b) {
    std::vector<std::string> out;
    PeekBaseHeader(b);
    // The test for m >= 1 skips a base that has no messages and a LowMessage of 0. Killed messages
    // drop out because ReadMessage does not return MSGBASE_OK for them.
    for (int32_t m = b->Header.LowMessage; m >= 1 && m <= b->Header.HighMessage; m++) {
      MessageIndexEntry e;
      MessageHeader h;
      std::vector<std::string> lines;
      if (ReadMessage(b, m, &e, &h, &lines) == MSGBASE_OK)
        out.push_back(std::to_string(m) + ":" + lines[0] + ":" + std::to_string(h.ReferTo));
    }
    return out;
  }
  void ExpectSound(MessageBase *b) {
    std::string problem;
    ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(b));
    EXPECT_EQ(MSGBASE_OK, CheckMessageBase(b, &problem)) << problem;
  }

  TempDir dir;
  MessageBase base;
};

// Messages a to f get 1 to 6; 1, 2 and 4 are killed. Made anew, 3, 5 and 6 become 1, 2 and 3. The
// reference of e follows from 3 to 1, while f referred to the killed 4 and ends with 0.
TEST_F(Pack, KeepsNumbersOrMakesThemAnew) {
  struct Case {
    bool renumber;
    std::vector<std::string> active;
    int32_t low, high, exported;
  } cases[] = {
      // 1 and 2 killed at the low end leave; killed 4 keeps its number.
      {false, {"3:c:0", "5:e:3", "6:f:4"}, 3, 6, 4},
      {true, {"1:c:0", "2:e:1", "3:f:0"}, 1, 3, 1},
  };
  for (const Case &c : cases) {
    CloseMessageBase(&base);
    // Both files go while the base is closed, so the second round starts numbering at 1 again.
    FileDelete("BASE.DAT");
    FileDelete("BASE.NDX");
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1));
    for (const char *s : {"a", "b", "c"}) Add(&base, s);
    Add(&base, "d", 3);
    Add(&base, "e", 3);
    Add(&base, "f", 4);
    ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, nullptr, nullptr));
    // Message 4 is killed below. When numbers are made anew, the mark moves to the last kept
    // message at or before it: old 3, now 1.
    base.Header.LastExported = 4;
    WriteBaseHeader(&base);
    UnlockMessageBase(&base);
    for (int32_t m : {1, 2, 4}) Kill(m);
    int64_t before = base.Header.NextFreeBlock;

    PackReport report;
    ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, c.renumber, &report, nullptr, nullptr));
    EXPECT_EQ(3, report.Kept);
    // Counts killed messages even where the number stays in use: 4 lies between kept messages and
    // holds its place in the first case.
    EXPECT_EQ(3, report.Dropped);
    EXPECT_EQ(before, report.BlocksBefore);
    EXPECT_LT(report.BlocksAfter, report.BlocksBefore);
    ExpectSound(&base);
    EXPECT_EQ(c.active, Active(&base)) << c.renumber;
    EXPECT_EQ(c.low, base.Header.LowMessage);
    EXPECT_EQ(c.high, base.Header.HighMessage);
    EXPECT_EQ(c.exported, base.Header.LastExported);
    // The next message follows on.
    EXPECT_EQ(c.high + 1, Add(&base, "g"));
    ExpectSound(&base);
  }
}

TEST_F(Pack, EmptyAndAllKilledBases) {
  PackReport report;
  ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, false, &report, nullptr, nullptr));
  ExpectSound(&base);
  Add(&base, "a");
  Add(&base, "b");
  Kill(1);
  Kill(2);
  // With nothing left to keep, the pack still has to leave a base that passes the check and
  // remembers how far the numbers had come.
  ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, false, &report, nullptr, nullptr));
  ExpectSound(&base);
  EXPECT_EQ(0, report.Kept);
  EXPECT_EQ(3, Add(&base, "c"));  // numbers are never given twice
  ExpectSound(&base);
}

TEST_F(Pack, DamagedBaseIsLeftAsItIs) {
  Add(&base, "a");
  Add(&base, "b");
  std::string ndx;
  ReadWholeFile("BASE.NDX", &ndx);
  // Entry 2 starts at byte 84 with the lowest byte of its block number. That was 4, as a message
  // here takes a header and two text blocks.
  ndx[MSG_INDEX_ENTRY_SIZE] = 1;  // entry 2 names block 1, message 1's
  // "r+b" overwrites in place; a mode that empties the file first would work too, but this one
  // keeps its length whatever is written.
  FILE *f = fopen("BASE.NDX", "r+b");
  ASSERT_NE(nullptr, f);
  fwrite(ndx.data(), 1, ndx.size(), f);
  fclose(f);
  std::string dat;
  ReadWholeFile("BASE.DAT", &dat);
  PackReport report;
  EXPECT_EQ(MSGBASE_CORRUPT, PackMessageBase(&base, true, &report, nullptr, nullptr));
  EXPECT_NE("", report.Problem);
  std::string after;
  ReadWholeFile("BASE.DAT", &after);
  EXPECT_EQ(dat, after);
  // A refused pack leaves no working copy beside the base either.
  EXPECT_FALSE(FileExists("BASE.DAT$"));
}

TEST_F(Pack, AWriterWithTheOldFilesOpenWritesIntoTheNewOnes) {
  MessageBase other;  // another node, in the conference since before the pack
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&other, "BASE", 1));
  Add(&base, "a");
  Add(&base, "b");
  Kill(1);
  PackReport report;
  ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, true, &report, nullptr, nullptr));
  // b became message 1 in the pack, so c is 2. Written through the old files, it would have been 3
  // and base would not see it.
  EXPECT_EQ(2, Add(&other, "c"));
  EXPECT_EQ((std::vector<std::string>{"1:b:0", "2:c:0"}), Active(&base));
  ExpectSound(&base);
  CloseMessageBase(&other);
}

}  // namespace

// Walking a base in large pieces: the index slice by slice in either
// direction, the .DAT through its window, and the sysop's check, pack and
// rebuild over a base whose messages straddle the window's refills.
#include "records/msgwalk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>

#include "killmessage.h"
#include "records/bytes.h"
#include "records/msgcheck.h"
#include "records/msgpack.h"
#include "records/msgrepair.h"
#include "tempdir.h"

namespace {

// A base of count one-block messages numbered from low, written straight
// into its files as appends lay them down: message m at block 2(m-low)+1.
void WriteNumberedBase(int32_t low, int32_t count) {
  std::string dat(MSG_BLOCK_SIZE, '\0'), ndx;
  MessageBaseHeader bh;
  bh.LowMessage = low;
  bh.HighMessage = low + count - 1;
  bh.NextFreeBlock = 1 + 2 * count;
  EncodeBaseHeader(bh, reinterpret_cast<uint8_t *>(&dat[0]));
  for (int32_t i = 0; i < count; i++) {
    MessageHeader h;
    h.MessageNumber = low + i;
    h.From = "ALICE";
    h.To = "BOB";
    h.Subject = std::to_string(low + i);
    h.TextBlocks = 1;
    std::string block(MSG_BLOCK_SIZE, '\0');
    EncodeMessageHeader(h, reinterpret_cast<uint8_t *>(&block[0]));
    std::string text = EncodeMessageText({"text"});
    text.resize(MSG_BLOCK_SIZE, '\0');
    dat += block + text;
    std::string entry(MSG_INDEX_ENTRY_SIZE, '\0');
    EncodeIndexEntry(IndexEntryFor(h, 1 + 2 * i), reinterpret_cast<uint8_t *>(&entry[0]));
    ndx += entry;
  }
  FILE *f = fopen("BASE.DAT", "wb");
  fwrite(dat.data(), 1, dat.size(), f);
  fclose(f);
  f = fopen("BASE.NDX", "wb");
  fwrite(ndx.data(), 1, ndx.size(), f);
  fclose(f);
}

struct Visited {
  std::vector<int32_t> numbers;
  bool blocksRight = true; /* every entry names its own message's block */
  int32_t stoppedAt = 0;
};

Visited Walk(MessageBase *b, int32_t first, int32_t last, int32_t stopAt, WalkEntries which = WalkEntries::All) {
  Visited v;
  v.stoppedAt = WalkIndex(
      b, first, last,
      [&](int32_t m, const MessageIndexEntry &e) {
        v.numbers.push_back(m);
        if (e.HeaderBlock != 1 + 2 * (m - b->Header.LowMessage) || e.Subject != std::to_string(m))
          v.blocksRight = false;
        return m != stopAt;
      },
      which);
  return v;
}

}  // namespace

// 1,200 messages from 7: more than the first slices and one whole slice.
TEST(WalkIndex, SlicesInEitherDirection) {
  TempDir dir;
  WriteNumberedBase(7, 1200);
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 0));
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(&b));
  struct Case {
    int32_t first, last, stopAt;
    int32_t wantFirst, wantLast;
    size_t wantCount;
    int32_t wantStop;
  } cases[] = {
      {7, 1206, 0, 7, 1206, 1200, 0},          // the whole index, forward
      {1206, 7, 0, 1206, 7, 1200, 0},          // and backward
      {1, INT32_MAX, 0, 7, 1206, 1200, 0},     // kept inside the base
      {INT32_MAX, 0, 0, 1206, 7, 1200, 0},     //
      {100, 1100, 900, 100, 900, 801, 900},    // stopped by the visitor
      {1100, 100, 101, 1100, 101, 1000, 101},  //
      {500, 500, 0, 500, 500, 1, 0},           // one entry
      {1207, 2000, 0, 0, 0, 0, 0},             // past the end
      {1, 6, 0, 0, 0, 0, 0},                   // below the start
  };
  for (const Case &c : cases) {
    Visited v = Walk(&b, c.first, c.last, c.stopAt);
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    ASSERT_EQ(c.wantCount, v.numbers.size());
    EXPECT_EQ(c.wantStop, v.stoppedAt);
    EXPECT_TRUE(v.blocksRight);
    if (v.numbers.empty()) continue;
    EXPECT_EQ(c.wantFirst, v.numbers.front());
    EXPECT_EQ(c.wantLast, v.numbers.back());
    int step = c.wantLast >= c.wantFirst ? 1 : -1;
    for (size_t i = 1; i < v.numbers.size(); i++) ASSERT_EQ(v.numbers[i - 1] + step, v.numbers[i]);
  }
  CloseMessageBase(&b);
}

// Only the active entries, when asked: every third message killed, and a
// run of killed ones longer than a slice.
TEST(WalkIndex, ActiveEntriesOnly) {
  TempDir dir;
  WriteNumberedBase(1, 1500);
  std::string ndx = dir.Read("BASE.NDX");
  auto killed = [](int32_t m) { return m % 3 == 0 || (m > 200 && m <= 1300); };
  for (int32_t m = 1; m <= 1500; m++)
    if (killed(m)) ndx[static_cast<size_t>(m - 1) * MSG_INDEX_ENTRY_SIZE + IndexOffset::Active] = 0;
  dir.Write("BASE.NDX", ndx);
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 0));
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(&b));
  std::vector<int32_t> want;
  for (int32_t m = 1; m <= 1500; m++)
    if (!killed(m)) want.push_back(m);
  Visited forward = Walk(&b, 1, 1500, 0, WalkEntries::Active);
  EXPECT_EQ(want, forward.numbers);
  EXPECT_TRUE(forward.blocksRight);
  Visited backward = Walk(&b, 1500, 1, 199, WalkEntries::Active);
  ASSERT_FALSE(backward.numbers.empty());
  EXPECT_EQ(1499, backward.numbers.front());
  EXPECT_EQ(199, backward.stoppedAt);
  EXPECT_EQ(std::vector<int32_t>(std::lower_bound(want.begin(), want.end(), 199), want.end()),
            std::vector<int32_t>(backward.numbers.rbegin(), backward.numbers.rend()));
  EXPECT_EQ(1500u, Walk(&b, 1, 1500, 0).numbers.size());  // all, killed too
  CloseMessageBase(&b);
}

// An index shorter than its header says (cut in the middle of an entry):
// the walk visits the whole entries there are and says it ran out.
TEST(WalkIndex, StopsWhereTheIndexEnds) {
  TempDir dir;
  WriteNumberedBase(1, 600);
  ASSERT_EQ(0, truncate("BASE.NDX", 500 * MSG_INDEX_ENTRY_SIZE + 40));
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 0));
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(&b));
  Visited forward = Walk(&b, 1, 600, 0);
  EXPECT_EQ(500u, forward.numbers.size());
  EXPECT_EQ(0, forward.stoppedAt);
  EXPECT_TRUE(forward.blocksRight);
  EXPECT_TRUE(Walk(&b, 600, 1, 0).numbers.empty());  // backward it ends at once
  CloseMessageBase(&b);
}

namespace {

// Thirty messages of long texts (254 blocks, 37 KB) and a short one
// after each: 1.2 MB, so that texts straddle the window's refills.
class LargerThanTheWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1));
    for (int i = 0; i < 30; i++) {
      Append(LongLines(i), i > 0 ? 2 * i - 1 : 0);
      Append({"short " + std::to_string(i)}, 0);
    }
  }
  void TearDown() override { CloseMessageBase(&base); }

  static std::vector<std::string> LongLines(int i) {
    std::vector<std::string> lines;
    for (int l = 0; l < 520; l++) lines.push_back(std::string(72, static_cast<char>('a' + (i + l) % 26)));
    return lines;
  }
  void Append(const std::vector<std::string> &lines, int32_t referTo) {
    ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, nullptr, nullptr));
    MessageHeader h;
    h.From = "ALICE";
    h.To = "BOB";
    h.Subject = "about";
    h.ReferTo = referTo;
    ASSERT_EQ(MSGBASE_OK, AppendMessage(&base, &h, lines));
    UnlockMessageBase(&base);
  }
  // Message m's text read by itself, one read for the header and one for
  // the text.
  std::vector<std::string> Lines(MessageBase *b, int32_t m) {
    MessageIndexEntry e;
    MessageHeader h;
    std::vector<std::string> lines;
    EXPECT_EQ(MSGBASE_OK, ReadMessage(b, m, &e, &h, &lines)) << m;
    return lines;
  }
  std::string Problem() {
    std::string problem;
    PeekBaseHeader(&base);
    CheckMessageBase(&base, &problem);
    return problem;
  }
  TempDir dir;
  MessageBase base;
};

}  // namespace

TEST_F(LargerThanTheWindow, HeadersAndTextsReadAsByThemselves) {
  ASSERT_GT(dir.Size("BASE.DAT"), 1 << 20);
  MessageWindow window;
  MessageHeader h;
  std::string raw;
  int visited = 0;
  WalkIndex(&base, 1, 60, [&](int32_t m, const MessageIndexEntry &e) {
    EXPECT_TRUE(WindowMessage(&base, &window, m, e.HeaderBlock, &h, &raw)) << m;
    EXPECT_EQ(m, h.MessageNumber);
    EXPECT_EQ(Lines(&base, m), DecodeMessageText(reinterpret_cast<const uint8_t *>(raw.data()), raw.size(), nullptr))
        << m;
    EXPECT_FALSE(WindowHeader(&base, &window, m + 1, e.HeaderBlock, &h)) << "a header of another number";
    int32_t number = 0, referTo = -1;
    EXPECT_TRUE(WindowReplyLink(&base, &window, e.HeaderBlock, &number, &referTo));
    EXPECT_EQ(m, number);
    EXPECT_EQ(h.ReferTo, referTo);
    visited++;
    return true;
  });
  EXPECT_EQ(60, visited);

  // A .DAT cut inside the last long text: what is there; cut inside a
  // header: no header.
  MessageIndexEntry e59, e60;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 59, &e59));
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 60, &e60));
  int64_t text59 = (static_cast<int64_t>(e59.HeaderBlock) + 1) * MSG_BLOCK_SIZE;
  ASSERT_EQ(0, truncate("BASE.DAT", text59 + 1000));
  MessageWindow fresh;
  EXPECT_TRUE(WindowMessage(&base, &fresh, 59, e59.HeaderBlock, &h, &raw));
  EXPECT_EQ(1000u, raw.size());
  EXPECT_FALSE(WindowHeader(&base, &fresh, 60, e60.HeaderBlock, &h));
  ASSERT_EQ(0, truncate("BASE.DAT", text59 - 10));
  EXPECT_FALSE(WindowHeader(&base, &fresh, 59, e59.HeaderBlock, &h));
}

// The check finds damage far past the first window; the pack keeps every
// surviving text as it was, numbers kept or made anew; the rebuild
// follows the chain through all of them.
TEST_F(LargerThanTheWindow, CheckPackAndRebuild) {
  EXPECT_EQ("", Problem());
  MessageIndexEntry e;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 51, &e));
  std::string dat = dir.Read("BASE.DAT");
  size_t text = (static_cast<size_t>(e.HeaderBlock) + 1) * MSG_BLOCK_SIZE;
  size_t end = dat.find('\x02', text);
  ASSERT_NE(std::string::npos, end);
  std::string broken = dat;
  broken[end] = ' ';
  dir.Write("BASE.DAT", broken);
  MessageHeader h51;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, e.HeaderBlock, &h51));
  EXPECT_EQ("message 51: text has no end within its " + std::to_string(h51.TextBlocks) + " blocks", Problem());
  dir.Write("BASE.DAT", dat);

  std::map<int32_t, std::vector<std::string>> before;
  for (int32_t m = 1; m <= 60; m++) before[m] = Lines(&base, m);
  for (int32_t m : {1, 2, 17, 40}) ASSERT_TRUE(KillStoredMessage(&base, m)) << m;
  PackReport report;
  ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, false, &report, nullptr, nullptr));
  EXPECT_EQ(56, report.Kept);
  EXPECT_EQ("", Problem());
  EXPECT_EQ(3, base.Header.LowMessage);
  for (int32_t m = 3; m <= 60; m++) {
    if (m == 17 || m == 40) continue;
    EXPECT_EQ(before[m], Lines(&base, m)) << m;
  }
  ASSERT_EQ(MSGBASE_OK, PackMessageBase(&base, true, &report, nullptr, nullptr));
  EXPECT_EQ("", Problem());
  EXPECT_EQ(before[60], Lines(&base, 56));
  EXPECT_EQ(before[39], Lines(&base, 36));

  // Block 0 says two messages fewer: the rebuild finds all 56 again.
  std::string packed = dir.Read("BASE.DAT");
  PutInt32(reinterpret_cast<uint8_t *>(&packed[0]), 4, 54);
  CloseMessageBase(&base);
  dir.Write("BASE.DAT", packed);
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1));
  RebuildReport rebuilt;
  ASSERT_EQ(MSGBASE_OK, RebuildMessageBase(&base, &rebuilt, nullptr, nullptr)) << rebuilt.Problem;
  EXPECT_EQ(56, rebuilt.Messages);
  EXPECT_EQ(0, rebuilt.EntriesRewritten);
  EXPECT_EQ("", Problem());
}

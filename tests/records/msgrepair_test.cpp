// Rebuilding a damaged base's header and index from its messages: what it
// mends, what it says, and the damage it will not paper over.
#include "records/msgrepair.h"

#include <gtest/gtest.h>

#include "records/bytes.h"
#include "records/msgcheck.h"
#include "tempdir.h"

namespace {

// Four one-block messages at blocks 1, 3, 5 and 7, the third answering the
// first; NextFreeBlock 9.
class Rebuild : public ::testing::Test {
 protected:
  // Builds the base through the ordinary append path, so header, index and reply marks start out
  // consistent. The byte images taken at the end serve both as raw material for each kind of
  // damage and as the expected result.
  void SetUp() override {
    MessageBase b;
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
    for (int i = 1; i <= 4; i++) {
      ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
      MessageHeader h;
      h.From = "ALICE";
      h.To = "BOB";
      h.Subject = "number " + std::to_string(i);
      // Message 3 refers to message 1, which gives message 1 a HasReplies mark for one case to
      // clear later.
      h.ReferTo = i == 3 ? 1 : 0;
      ASSERT_EQ(MSGBASE_OK, AppendMessage(&b, &h, {"text"}));
      UnlockMessageBase(&b);
    }
    // 2 lies inside the range 1 to 4, so a rebuild that keeps the value can be told from one that
    // resets it or lowers it to the highest message.
    b.Header.LastExported = 2;
    ASSERT_EQ(MSGBASE_OK, WriteBaseHeader(&b));
    CloseMessageBase(&b);
    dat = dir.Read("BASE.DAT");
    ndx = dir.Read("BASE.NDX");
  }
  // Returns a copy of the intact .DAT with the four counters at offsets 0, 4, 8 and 12 of block 0
  // replaced. Neither the saved image nor the file on disk changes; the caller writes the result
  // out.
  std::string Header(int32_t next, int32_t high, int32_t low, int32_t exported) {
    std::string d = dat;
    uint8_t *p = reinterpret_cast<uint8_t *>(&d[0]);
    PutInt32(p, 0, next);
    PutInt32(p, 4, high);
    PutInt32(p, 8, low);
    PutInt32(p, 12, exported);
    return d;
  }
  int Run(RebuildReport *report) {
    MessageBase b;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this method
    // returns an int.
    EXPECT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
    int r = RebuildMessageBase(&b, report, nullptr, nullptr);
    CloseMessageBase(&b);
    return r;
  }
  // Opens the base anew, so the check judges what the rebuild left on disk and not the fields it
  // held in memory. An empty string means the check found nothing to report.
  std::string Problem() {
    MessageBase b;
    std::string problem;
    OpenMessageBase(&b, "BASE", 0);
    PeekBaseHeader(&b);
    CheckMessageBase(&b, &problem);
    return problem;
  }
  TempDir dir;
  std::string dat, ndx;
};

}  // namespace

TEST_F(Rebuild, MendsWhatTheMessagesThemselvesTell) {
  std::string badEntry = ndx;
  badEntry[84 * 3 + 4] = 'X';  // message 4's copy of To
  std::string noReply = dat;
  // Message 1's header starts at byte 150, so this clears byte 294 of the file.
  noReply[150 + 144] = 0;  // message 1's HasReplies, though 3 answers it
  std::string longLast = dat;
  // Byte 1182 lies in the header at block 7. Fifty text blocks after it would need 58 * 150 = 8700
  // bytes, while the file has 1206.
  longLast[7 * 150 + 132] = 50;  // message 4's TextBlocks: past the end of the file
  std::string oneByte = Header(9, 4, 1, 2);
  // The low byte alone turns 9 into 5, so the chain must be followed beyond block 5 to find
  // messages 3 and 4 again.
  oneByte[0] = 5;  // NextFreeBlock at the third message
  // In the expected reports an arrow marks a counter that changed; a lone value was already right.
  // With the last message dropped, the base ends at block 7, byte 1050, so 1206 - 1050 = 156 bytes
  // are cut.
  struct Case {
    const char *what;
    std::string dat, ndx, report;
  } cases[] = {
      {"one bad byte in block 0", oneByte, ndx,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 5 -> 9, HighMessage 4, LowMessage 1, LastExported 2; "
       "0 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
      {"high message two short", Header(9, 2, 1, 2), ndx,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 2 -> 4, LowMessage 1, LastExported 2; "
       "0 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
      {"last exported past the end", Header(9, 4, 1, 77), ndx,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 4, LowMessage 1, LastExported 77 -> 4; "
       "0 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
      {"an index entry that differs", dat, badEntry,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 4, LowMessage 1, LastExported 2; "
       "1 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
      {"the index cut short", dat, ndx.substr(0, 84),
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 4, LowMessage 1, LastExported 2; "
       "3 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
      {"a reply mark missing", noReply, ndx,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 4, LowMessage 1, LastExported 2; "
       "0 index entries rewritten, 1 reply marks set, 0 bytes past the end cut"},
      {"a dead writer's leftovers", dat + std::string(9 * 150 - dat.size(), '\0') + std::string(100, 'x'), ndx,
       "BASE: rebuilt from 4 messages (1 to 4): NextFreeBlock 9, HighMessage 4, LowMessage 1, LastExported 2; "
       "0 index entries rewritten, 0 reply marks set, 100 bytes past the end cut"},
      // A message whose blocks the file does not hold is a dead writer's.
      {"the last message's blocks past the end", longLast, ndx,
       "BASE: rebuilt from 3 messages (1 to 3): NextFreeBlock 9 -> 7, HighMessage 4 -> 3, LowMessage 1, LastExported 2; "
       "0 index entries rewritten, 0 reply marks set, 156 bytes past the end cut"},
      {"no messages at all", dat.substr(0, 150), "",
       "BASE: rebuilt from 0 messages: NextFreeBlock 9 -> 1, HighMessage 4 -> 0, LowMessage 1 -> 0, LastExported 2 -> 0; "
       "0 index entries rewritten, 0 reply marks set, 0 bytes past the end cut"},
  };
  for (const Case &c : cases) {
    // Both files are laid down afresh for each case, since the rebuild before it has changed them.
    dir.Write("BASE.DAT", c.dat);
    dir.Write("BASE.NDX", c.ndx);
    RebuildReport report;
    ASSERT_EQ(MSGBASE_OK, Run(&report)) << c.what << ": " << report.Problem;
    EXPECT_EQ(c.report, DescribeRebuild("BASE", report)) << c.what;
    EXPECT_EQ("", Problem()) << c.what;
    if (report.Messages == 4) {
      // Block 0 is left out because its counters may rightly differ, as when LastExported goes
      // from 77 to 4. The length is limited because the leftovers case pads the last text block
      // with zeros, making its file longer than the original.
      EXPECT_EQ(dat.substr(150), dir.Read("BASE.DAT").substr(150, dat.size() - 150)) << c.what;  // as they were
      EXPECT_EQ(ndx, dir.Read("BASE.NDX")) << c.what;
    }
  }
}

// Messages the chain cannot reach past a damaged one are not cut off: the
// rebuild refuses and writes nothing.
TEST_F(Rebuild, RefusesWhenMessagesLiePastADamagedOne) {
  struct Case {
    const char *what;
    size_t at;
  } cases[] = {
      {"the second message's number", 3 * 150},
      {"the second message's text end", 4 * 150 + 5},
  };
  for (const Case &c : cases) {
    // NextFreeBlock is wrong here too, 5 instead of 9, so there is something in block 0 that a
    // rebuild could have mended before it gave up.
    std::string broken = Header(5, 4, 1, 2);
    // Byte 450 starts message 2's header at block 3; byte 605 is the end mark after "text" and its
    // line end in block 4. Either way messages 3 and 4 are still whole behind the damage.
    broken[c.at] = 'Z';
    dir.Write("BASE.DAT", broken);
    dir.Write("BASE.NDX", ndx);
    RebuildReport report;
    EXPECT_EQ(MSGBASE_CORRUPT, Run(&report)) << c.what;
    EXPECT_NE(std::string::npos, report.Problem.find("messages past a damaged one cannot be reached"))
        << c.what << ": " << report.Problem;
    // Compared with the damaged image, not the intact one: even the wrong NextFreeBlock must stay
    // as it was.
    EXPECT_EQ(broken, dir.Read("BASE.DAT")) << c.what;
    EXPECT_EQ(ndx, dir.Read("BASE.NDX")) << c.what;
  }
}

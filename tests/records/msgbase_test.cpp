// The message base records at their offsets, the files as appends lay them
// down, reading back, the lock protocol and repairing a torn tail.
#include "records/msgbase.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/clock.h"
#include "records/bytes.h"
#include "records/msgcheck.h"
#include "tempdir.h"

namespace {

// Sets the five text fields; message number, reference, Active and the rest stay as MessageHeader
// initialises them, for the caller or AppendMessage to fill.
MessageHeader Header(const std::string &from, const std::string &to, const std::string &subject) {
  MessageHeader h;
  h.From = from;
  h.To = to;
  h.Subject = subject;
  h.Date = "03/14/24";
  h.Time = "09:26";
  return h;
}

// Lock, append one message, unlock; the message number, or -1.
int32_t Add(MessageBase *b, const std::vector<std::string> &lines, int32_t referTo = 0,
            const std::string &subject = "TEST") {
  if (AcquireMessageBase(b, nullptr, nullptr) != MSGBASE_OK) return -1;
  MessageHeader h = Header("ALICE", "BOB", subject);
  h.ReferTo = referTo;
  int r = AppendMessage(b, &h, lines);
  // Unlocks after a failed append too, since a lock left behind would make the next Add on another
  // handle wait. The number returned below is the one AppendMessage put into h.
  UnlockMessageBase(b);
  return r == MSGBASE_OK ? h.MessageNumber : -1;
}

std::string Bytes(const std::string &path) {
  std::string s;
  ReadWholeFile(path, &s);
  return s;
}

// A literal with its NULs.
template <size_t N>
std::string Lit(const char (&a)[N]) {
  // N counts the literal's closing NUL, so N - 1 keeps the NULs inside and drops that one; Lit("")
  // has N = 1 and gives an empty string.
  return std::string(a, N - 1);
}

// The header is loaded afresh before the check, so b may be a handle whose copy is older than the
// files. A failed ASSERT leaves only this helper, and the calling test runs on.
void ExpectSound(MessageBase *b) {
  std::string problem;
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(b));
  EXPECT_EQ(MSGBASE_OK, CheckMessageBase(b, &problem)) << problem;
}

// Gives each test a new, empty base in a temporary directory. The tests reach the same two files
// both through dir and by relative name, and TearDown closes base before dir is destroyed.
class MessageBaseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1)); }
  void TearDown() override { CloseMessageBase(&base); }
  TempDir dir;
  MessageBase base;
};

}  // namespace

// ------------------------------------------------------------- layouts

TEST(MessageRecords, HeaderFieldsAtTheirOffsets) {
  // The fields lie back to back and fill the 150 bytes: the last one, Spare146, covers 146 to 149.
  // Text widths include a NUL, so 26 bytes hold 25 characters and the 9-byte date holds 8. The
  // wider numbers have a different value in each byte, so a wrong byte order shows.
  MessageHeader h = Header("FROM NAME", "TO NAME", "SUBJECT LINE");
  h.MessageNumber = 0x01020304;
  SetMessagePassword(&h, "SECRET");
  h.Active = 1;
  h.ReferTo = 0x0A0B0C0D;
  h.ReceivedDate = "12/31/99";
  h.TextBlocks = 0xFE;
  h.Private = 1;
  h.ReceivedTime = "23:59";
  h.Echo = 1;
  h.Spare141 = {0x41, 0x42, 0x43};
  h.HasReplies = 0x0102;
  h.Spare146 = {0x51, 0x52, 0x53, 0x54};
  uint8_t raw[MSG_BLOCK_SIZE];
  EncodeMessageHeader(h, raw);
  EXPECT_EQ(0x01020304, GetInt32(raw, 0));
  EXPECT_EQ("FROM NAME", GetText(raw, 4, 26));
  EXPECT_EQ("TO NAME", GetText(raw, 30, 26));
  EXPECT_EQ("03/14/24", GetText(raw, 56, 9));
  EXPECT_EQ("09:26", GetText(raw, 65, 6));
  EXPECT_EQ("SUBJECT LINE", GetText(raw, 71, 26));
  EXPECT_EQ("SECRET", GetText(raw, 97, 21));
  EXPECT_EQ(1, raw[118]);
  EXPECT_EQ(0x0A0B0C0D, GetInt32(raw, 119));
  EXPECT_EQ("12/31/99", GetText(raw, 123, 9));
  EXPECT_EQ(0xFE, raw[132]);
  EXPECT_EQ(1, raw[133]);
  EXPECT_EQ("23:59", GetText(raw, 134, 6));
  EXPECT_EQ(1, raw[140]);
  EXPECT_EQ(0x43, raw[143]);
  EXPECT_EQ(0x0102, GetInt16(raw, 144));
  EXPECT_EQ(0x54, raw[149]);

  // Comparing the whole block also covers the padding behind the texts, which the field checks
  // above stop short of.
  MessageHeader back;
  DecodeMessageHeader(raw, &back);
  uint8_t again[MSG_BLOCK_SIZE];
  EncodeMessageHeader(back, again);
  EXPECT_EQ(0, memcmp(raw, again, sizeof raw));
}

TEST(MessageRecords, UnsettledBytesOfAnotherToolSurviveARewrite) {
  uint8_t raw[MSG_BLOCK_SIZE];
  // Since 7 is odd, i * 7 + 1 gives a different byte for each of the 150 offsets, so a byte that
  // moved is noticed as well as one that was cleared. Offset 99, for instance, holds 694 mod 256 =
  // 182.
  for (size_t i = 0; i < sizeof raw; i++) raw[i] = static_cast<uint8_t>(i * 7 + 1);
  raw[97] = 'P';
  raw[98] = 0;  // a one-letter password and flag bytes behind it
  MessageHeader h;
  DecodeMessageHeader(raw, &h);
  // The password reads up to its NUL, while the bytes from 99 to 117 have to outlive the decode
  // and encode although they are no part of it.
  EXPECT_EQ("P", MessagePassword(h));
  uint8_t again[MSG_BLOCK_SIZE];
  EncodeMessageHeader(h, again);
  // Texts are rewritten NUL-padded; the password field, the spare bytes and
  // the numbers come back byte for byte.
  for (size_t off : {97, 99, 110, 117, 118, 119, 132, 133, 140, 141, 142, 143, 144, 145, 146, 149})
    EXPECT_EQ(raw[off], again[off]) << "offset " << off;
}

// The entry is 4 + 26 + 26 + 1 + 1 + 26 = 84 bytes. In the message header From is at 4 and To at
// 30; here they change places, so code that copies both names as one run would swap them.
TEST(MessageRecords, IndexEntryHasToBeforeFrom) {
  MessageIndexEntry e;
  e.HeaderBlock = 77;
  e.To = "ADDRESSEE";
  e.From = "SENDER";
  e.Private = 1;
  e.Active = 1;
  e.Subject = "ABOUT";
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  EncodeIndexEntry(e, raw);
  EXPECT_EQ(77, GetInt32(raw, 0));
  EXPECT_EQ("ADDRESSEE", GetText(raw, 4, 26));
  EXPECT_EQ("SENDER", GetText(raw, 30, 26));
  EXPECT_EQ(1, raw[56]);
  EXPECT_EQ(1, raw[57]);
  EXPECT_EQ("ABOUT", GetText(raw, 58, 26));
}

// A 26-byte field keeps one byte for the NUL. The subject of 26 characters is the nearest case
// over the limit and loses just its last one.
TEST(MessageRecords, NamesLongerThan25AreCutAlikeInHeaderAndIndex) {
  MessageHeader h = Header(std::string(40, 'F'), std::string(30, 'T'), std::string(26, 'S'));
  MessageIndexEntry e = IndexEntryFor(h, 5);
  EXPECT_EQ(std::string(25, 'F'), e.From);
  EXPECT_EQ(std::string(25, 'T'), e.To);
  EXPECT_EQ(std::string(25, 'S'), e.Subject);
}

// The pack's and the check's shortcuts against the entry IndexEntryFor
// makes: every header of the table against the entry of every other.
TEST(MessageRecords, CopiesComparedAndMadeInPlaceAsIndexEntryForMakesThem) {
  // The rows are chosen to differ narrowly: one subject is the start of another, two names are
  // swapped, texts sit at, below and above 25 characters, and the last two rows differ only behind
  // a NUL inside From.
  std::vector<MessageHeader> headers = {
      Header("ALICE", "BOB", "HELLO"),
      Header("ALICE", "BOB", "HELLO THERE"),
      Header("BOB", "ALICE", "HELLO"),
      Header(std::string(25, 'F'), std::string(24, 'T'), std::string(25, 'S')),
      Header(std::string(40, 'F'), std::string(26, 'T'), std::string(30, 'S')),
      Header(std::string("AL\0ICE", 6), "BOB", ""),
      Header("AL", "BOB", ""),
  };
  // Two copies of the first header that each differ from it in a single flag, so a comparison that
  // looks at the texts alone fails here.
  MessageHeader killed = headers[0], secret = headers[0];
  killed.Active = 0;
  secret.Private = 1;
  headers.push_back(killed);
  headers.push_back(secret);
  for (size_t i = 0; i < headers.size(); i++) {
    uint8_t raw[MSG_BLOCK_SIZE], made[MSG_INDEX_ENTRY_SIZE], want[MSG_INDEX_ENTRY_SIZE];
    EncodeMessageHeader(headers[i], raw);
    // This call works straight from the 150 stored bytes, the next one from the decoded fields;
    // both have to yield the same 84 bytes, padding included.
    EncodeIndexEntryOf(raw, 40, made);
    EncodeIndexEntry(IndexEntryFor(headers[i], 40), want);
    EXPECT_EQ(0, memcmp(want, made, sizeof want)) << i;
    for (size_t j = 0; j < headers.size(); j++) {
      MessageIndexEntry e = IndexEntryFor(headers[j], 40), f = IndexEntryFor(headers[i], 40);
      // The expected answer is worked out the long way from two finished entries. HeaderBlock is
      // left out, as it is 40 in both and is no copy of a header field.
      bool same = e.To == f.To && e.From == f.From && e.Private == f.Private && e.Active == f.Active &&
                  e.Subject == f.Subject;
      EXPECT_EQ(same, IndexCopiesMatch(e, headers[i])) << i << " against the entry of " << j;
    }
  }
  MessageIndexEntry brim = IndexEntryFor(headers[3], 40);
  // The header's To has 24 characters and the entry's now 25. A comparison that stopped at the
  // shorter length would call them equal.
  brim.To += "T";  // a field filled to the brim by another tool
  EXPECT_FALSE(IndexCopiesMatch(brim, headers[3]));
}

// A text takes one byte more than each line's length, plus one end byte: 70 + 1 + 77 + 1 + 1 =
// 150. Blocks are that size divided by 150 and rounded up, so 151 bytes need two. The largest case
// is 255 * 150 = 38250 bytes, the most a one-byte block count can describe.
TEST(MessageText, EncodingAndBlocks) {
  struct Case {
    std::vector<std::string> lines;
    size_t bytes;
    int blocks;
  } cases[] = {
      {{}, 1, 1},
      {{""}, 2, 1},
      {{std::string(148, 'a')}, 150, 1},
      {{std::string(149, 'a')}, 151, 2},
      {{std::string(70, 'a'), std::string(77, 'b')}, 150, 1},
      {{std::string(38248, 'z')}, 38250, 255},
  };
  for (const Case &c : cases) {
    std::string text = EncodeMessageText(c.lines);
    EXPECT_EQ(c.bytes, text.size());
    EXPECT_EQ(c.blocks, TextBlocksFor(text.size()));
    EXPECT_EQ('\x02', text.back());
  }
}

TEST(MessageText, ControlBytesInsideALineBecomeBlanks) {
  // Left as they are, 0x01 would split the line and 0x02 would end the text early. The literal is
  // in pieces because a hex escape takes in every hex digit after it: "\x01b" in one piece would
  // be the single byte 0x1B.
  std::string text = EncodeMessageText(
      {std::string("a\x01"
                   "b\x02"
                   "c")});
  EXPECT_EQ(std::string("a b c\x01\x02"), text);
}

// Only a 0x02 makes a text complete. A zero byte ends the reading as well, but leaves the text
// incomplete, and a last piece without its 0x01 is kept as a line if it has characters.
TEST(MessageText, DecodeStopsAtTheEndByte) {
  struct Case {
    std::string stored;
    std::vector<std::string> lines;
    bool complete;
  } cases[] = {
      {Lit("one\x01two\x01\x02garbage\x01more"), {"one", "two"}, true},
      {Lit("\x02"), {}, true},
      {Lit("\x01\x02"), {""}, true},
      {Lit("one\x02"), {"one"}, true},              // 0x02 without its 0x01
      {Lit("one\x01tw"), {"one", "tw"}, false},     // cut off
      {Lit("one\x01\0\0\0"), {"one"}, false},       // zero fill of a short file
      {Lit(""), {}, false},                         // nothing could be read
      {Lit("a\x01\x01\x02\x01"), {"a", ""}, true},  // an empty line
      {Lit("\x01"), {""}, false},
  };
  for (const Case &c : cases) {
    // Starts as the opposite of the expected value, so the decoder has to set it and cannot pass
    // by leaving it alone.
    bool complete = !c.complete;
    auto lines = DecodeMessageText(reinterpret_cast<const uint8_t *>(c.stored.data()), c.stored.size(), &complete);
    EXPECT_EQ(c.lines, lines);
    EXPECT_EQ(c.complete, complete);
    EXPECT_EQ(c.complete, MessageTextComplete(reinterpret_cast<const uint8_t *>(c.stored.data()), c.stored.size()))
        << c.stored;
    // ReencodedText has to match a decode followed by an encode, for cut-off texts too: "one",
    // 0x01, "tw" becomes 8 bytes, with the missing 0x01 and 0x02 added.
    EXPECT_EQ(EncodeMessageText(lines),
              ReencodedText(reinterpret_cast<const uint8_t *>(c.stored.data()), c.stored.size()))
        << c.stored;
  }
}

// ---------------------------------------------------------------- files

TEST_F(MessageBaseTest, NewBaseAndFirstMessage) {
  // A new base is block 0 alone, so the first free block is 1; the index has no header of its own
  // and starts empty.
  EXPECT_EQ(150, dir.Size("BASE.DAT"));
  EXPECT_EQ(0, dir.Size("BASE.NDX"));
  ASSERT_EQ(MSGBASE_OK, ReadBaseHeader(&base));
  EXPECT_EQ(1, base.Header.NextFreeBlock);
  EXPECT_EQ(0, base.Header.HighMessage);
  EXPECT_EQ(0, base.Header.LowMessage);
  EXPECT_EQ(0, base.Header.LastExported);

  ASSERT_EQ(1, Add(&base, {"Hello"}));
  // base.Header already shows the commit, with no new read of block 0 between Add and here.
  EXPECT_EQ(1, base.Header.HighMessage);
  EXPECT_EQ(1, base.Header.LowMessage);
  std::string ndx = Bytes("BASE.NDX");
  ASSERT_EQ(84u, ndx.size());
  EXPECT_EQ(1, GetInt32(reinterpret_cast<const uint8_t *>(ndx.data()), 0));  // header at block 1
  // Block 1 starts at byte 150, and a message header begins with its number.
  std::string dat = Bytes("BASE.DAT");
  EXPECT_EQ(1, GetInt32(reinterpret_cast<const uint8_t *>(dat.data()) + 150, 0));  // its number
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, OneEmptyLineTakesTwoBytesAndOneBlock) {
  ASSERT_EQ(1, Add(&base, {""}));
  ASSERT_EQ(2, Add(&base, {"second"}));
  MessageIndexEntry e1, e2;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 1, &e1));
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 2, &e2));
  EXPECT_EQ(1, e1.HeaderBlock);
  // Message 1 takes block 1 for its header and block 2 for its text, so message 2 starts at 3.
  EXPECT_EQ(3, e2.HeaderBlock);
  std::string dat = Bytes("BASE.DAT");
  // Block 2 starts at 2 * 150 = 300.
  EXPECT_EQ(std::string("\x01\x02", 2), dat.substr(300, 2));
  MessageHeader h;
  // The number passed here is a block, not a message; the two agree only because the first
  // message's header lies at block 1. ReadIndexEntry above takes a message number.
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  EXPECT_EQ(1, h.TextBlocks);
  // The last block is not padded: the file ends right after the 0x02.
  EXPECT_EQ(static_cast<long>(4 * 150 + std::string("second\x01\x02").size()), dir.Size("BASE.DAT"));
}

TEST_F(MessageBaseTest, TextOf150BytesTakesOneBlockAnd151Two) {
  ASSERT_EQ(1, Add(&base, {std::string(148, 'x')}));  // 148 + 0x01 + 0x02 = 150
  ASSERT_EQ(2, Add(&base, {std::string(149, 'y')}));  // 151
  ASSERT_EQ(3, Add(&base, {"third"}));
  MessageIndexEntry e;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 2, &e));
  // Header at 1 and text at 2 put the second message at 3; its header and two text blocks take 3,
  // 4 and 5, which puts the third at 6.
  EXPECT_EQ(3, e.HeaderBlock);
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 3, &e));
  EXPECT_EQ(6, e.HeaderBlock);
  EXPECT_EQ(8, base.Header.NextFreeBlock);  // 6 + header + 1 text block
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, MessagesReadBackWithTheirText) {
  // The encoded text is 11 + 1 + 301 + 5 + 1 = 319 bytes in three blocks. Both block boundaries,
  // at 150 and 300, fall inside the long line, and the empty line has to survive as a line.
  std::vector<std::string> lines = {"First line", "", std::string(300, 'L'), "last"};
  ASSERT_EQ(1, Add(&base, lines, 0, "HELLO THERE"));
  MessageIndexEntry e;
  MessageHeader h;
  std::vector<std::string> got;
  ASSERT_EQ(MSGBASE_OK, ReadMessage(&base, 1, &e, &h, &got));
  EXPECT_EQ(lines, got);
  EXPECT_EQ("HELLO THERE", h.Subject);
  EXPECT_EQ("ALICE", e.From);
  // Numbers above HighMessage and below LowMessage are reported as not found, which is a different
  // answer from the one for a killed message or a damaged base.
  EXPECT_EQ(MSGBASE_NOT_FOUND, ReadMessage(&base, 2, &e, &h, &got));
  EXPECT_EQ(MSGBASE_NOT_FOUND, ReadMessage(&base, 0, &e, &h, &got));
}

TEST_F(MessageBaseTest, LongestTextFitsAndOneByteMoreIsRefused) {
  ASSERT_EQ(1, Add(&base, {std::string(38248, 'z')}));
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  EXPECT_EQ(255, h.TextBlocks);
  long before = dir.Size("BASE.DAT");
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, nullptr, nullptr));
  MessageHeader big = Header("A", "B", "C");
  // With 0x01 and 0x02 the text is 38251 bytes, or 256 blocks, one more than TextBlocks can hold.
  // The refusal has to come before the first write: the file size and HighMessage are compared
  // below.
  EXPECT_EQ(MSGBASE_TOO_LONG, AppendMessage(&base, &big, {std::string(38249, 'z')}));
  UnlockMessageBase(&base);
  EXPECT_EQ(before, dir.Size("BASE.DAT"));
  EXPECT_EQ(1, base.Header.HighMessage);
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, InactiveEntriesAreSkippedByReaders) {
  ASSERT_EQ(1, Add(&base, {"killed"}));
  ASSERT_EQ(2, Add(&base, {"kept"}));
  // Kill message 1 as the node does: clear Active in header and index.
  MessageIndexEntry e;
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 1, &e));
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, e.HeaderBlock, &h));
  // Active is stored twice, in the index entry and in the message header, and whoever kills a
  // message has to clear both to keep the two records in agreement.
  e.Active = 0;
  h.Active = 0;
  ASSERT_EQ(MSGBASE_OK, WriteIndexEntry(&base, 1, e));
  ASSERT_EQ(MSGBASE_OK, WriteMessageHeader(&base, e.HeaderBlock, h));
  std::vector<std::string> lines;
  // The number still exists and keeps its index slot, hence MSGBASE_FAILED and not
  // MSGBASE_NOT_FOUND; a reader goes on to the next number.
  EXPECT_EQ(MSGBASE_FAILED, ReadMessage(&base, 1, &e, &h, &lines));
  EXPECT_EQ(MSGBASE_OK, ReadMessage(&base, 2, &e, &h, &lines));
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, HasRepliesIsSetOnceByTheFirstReply) {
  ASSERT_EQ(1, Add(&base, {"question"}));
  // The third argument is ReferTo, so appending this message also rewrites the header of message
  // 1.
  ASSERT_EQ(2, Add(&base, {"answer"}, 1));
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  EXPECT_EQ(1, h.HasReplies);
  // Another value put there by a tool stays: later replies do not rewrite it.
  h.HasReplies = 7;
  ASSERT_EQ(MSGBASE_OK, WriteMessageHeader(&base, 1, h));
  ASSERT_EQ(3, Add(&base, {"another answer"}, 1));
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  EXPECT_EQ(7, h.HasReplies);
  // A reference to no message in the base marks nothing.
  ASSERT_EQ(4, Add(&base, {"answer to nothing"}, 99));
  // The message is given number 5 and so refers to itself; the base has to stay sound after that
  // as well.
  ASSERT_EQ(5, Add(&base, {"answer to itself?"}, 5));
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, BlockZeroEndsInZerosAfterEveryWrite) {
  // A tool left bytes in the reserved part of block 0.
  DosFile f;
  // base still has the file open, so this second handle must deny nothing to others.
  ASSERT_EQ(0, FileOpen(&f, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  std::string junk(134, '\xAA');
  // Block 0 holds four 32-bit numbers in its first 16 bytes; the remaining 150 - 16 = 134 are
  // reserved.
  ASSERT_EQ(134, FileWriteAt(&f, 16, junk.data(), junk.size()));
  FileClose(&f);
  ASSERT_EQ(1, Add(&base, {"x"}));
  std::string dat = Bytes("BASE.DAT");
  EXPECT_EQ(std::string(134, '\0'), dat.substr(16, 134));
}

TEST_F(MessageBaseTest, LowMessageAboveOneCountsFromIt) {
  // A maintenance tool removed messages 1-9 and rewrote the index.
  base.Header.LowMessage = 10;
  // HighMessage one below LowMessage describes a base without messages whose numbering goes on at
  // 10.
  base.Header.HighMessage = 9;
  ASSERT_EQ(MSGBASE_OK, WriteBaseHeader(&base));
  ASSERT_EQ(10, Add(&base, {"ten"}));
  ASSERT_EQ(11, Add(&base, {"eleven"}));
  // The index position counts from LowMessage: message 11 is entry 11 - 10 = 1, at byte 84.
  // Counted from 1, the file would have grown to 11 * 84 bytes.
  EXPECT_EQ(2 * 84, dir.Size("BASE.NDX"));
  MessageIndexEntry e;
  // Number 9 would lie before the start of the index, so it has to be turned away before an offset
  // is made from it.
  EXPECT_EQ(MSGBASE_NOT_FOUND, ReadIndexEntry(&base, 9, &e));
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 11, &e));
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, e.HeaderBlock, &h));
  EXPECT_EQ(11, h.MessageNumber);
  ExpectSound(&base);
}

// --------------------------------------------------------------- locking

namespace {
// A waiting line that lets the holder go once it has been shown enough.
struct WaitCount {
  int calls = 0;
  // Compared after calls has been raised, so the default 0 is not met by the first call and the
  // holder keeps its lock.
  int releaseAt = 0;
  MessageBase *holder = nullptr;
  std::vector<int64_t> shownAt;
};
// Runs inside AcquireMessageBase, between attempts. Unlocking the holder from here lets one thread
// play both sides: without the release, the acquire in the test would have nobody to wait for.
void CountWait(void *context) {
  WaitCount *w = static_cast<WaitCount *>(context);
  w->shownAt.push_back(MonotonicMs());
  if (++w->calls == w->releaseAt) UnlockMessageBase(w->holder);
}
}  // namespace

TEST_F(MessageBaseTest, HeaderReadFailsWhileAnotherHoldsTheLock) {
  MessageBase other;
  // A second handle on the same files, in the same process, counts as another user: the lock
  // belongs to the handle and not to the process.
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&other, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, LockMessageBase(&other));
  // Both calls fail when the lock is taken; waiting and trying again is what AcquireMessageBase
  // adds.
  EXPECT_EQ(MSGBASE_FAILED, ReadBaseHeader(&base));
  EXPECT_EQ(MSGBASE_FAILED, LockMessageBase(&base));
  EXPECT_EQ(MSGBASE_OK, ReadBaseHeader(&other));  // the holder reads its own
  UnlockMessageBase(&other);
  EXPECT_EQ(MSGBASE_OK, ReadBaseHeader(&base));
  CloseMessageBase(&other);
}

TEST_F(MessageBaseTest, AcquireShowsTheWaitingLineUntilTheHolderLetsGo) {
  // The gaps between calls are measured below to within 20 ms, which real sleeping on a busy
  // machine could not promise.
  UseFakeClock(1700000000);
  MessageBase other;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&other, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, LockMessageBase(&other));
  WaitCount w;
  w.releaseAt = 3;
  w.holder = &other;
  int64_t start = MonotonicMs();
  // Succeeds only after the third call of CountWait has unlocked other, so returning at all shows
  // that the attempts go on between the calls.
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, CountWait, &w));
  EXPECT_EQ(3, w.calls);
  // Shown at once, then every half second: not at every attempt.
  ASSERT_EQ(3u, w.shownAt.size());
  EXPECT_EQ(start, w.shownAt[0]);
  EXPECT_GE(w.shownAt[1] - w.shownAt[0], 500);
  // The line comes with the first attempt after the half second is over, so a gap may exceed 500
  // ms by a little.
  EXPECT_LT(w.shownAt[1] - w.shownAt[0], 520);
  EXPECT_GE(w.shownAt[2] - w.shownAt[1], 500);
  EXPECT_TRUE(base.Locked);
  // The roles have changed: the former holder is now the one shut out.
  EXPECT_EQ(MSGBASE_FAILED, ReadBaseHeader(&other));
  UnlockMessageBase(&base);
  CloseMessageBase(&other);
  // The clock is shared by the whole process, so the tests that follow need it put back.
  UseRealClock();
}

TEST_F(MessageBaseTest, ClosingTheBaseReleasesItsLock) {
  MessageBase other;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&other, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&other, nullptr, nullptr));
  // No unlock comes first. If the lock outlived the handle, the header read below would fail as it
  // does while another handle holds it.
  CloseMessageBase(&other);
  EXPECT_EQ(MSGBASE_OK, ReadBaseHeader(&base));
}

// ----------------------------------------------------- damage and repair

TEST_F(MessageBaseTest, TornTailIsCutBackByTheNextWriter) {
  ASSERT_EQ(1, Add(&base, {"complete"}));
  long dat = dir.Size("BASE.DAT");
  // A writer died after writing header, text and index entry of message 2
  // but before committing it in block 0.
  ASSERT_EQ(MSGBASE_OK, LockMessageBase(&base));
  // Message 1 uses blocks 1 and 2, so the torn header goes to block 3 and its text to block 4.
  // Three text blocks are announced and only 300 bytes, two blocks, are written.
  MessageHeader torn = Header("DEAD", "WRITER", "TORN");
  torn.MessageNumber = 2;
  torn.TextBlocks = 3;
  ASSERT_EQ(MSGBASE_OK, WriteMessageHeader(&base, base.Header.NextFreeBlock, torn));
  std::string tail(300, 'T');
  DosFile f;
  ASSERT_EQ(0, FileOpen(&f, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  ASSERT_EQ(300, FileWriteAt(&f, (base.Header.NextFreeBlock + 1) * 150, tail.data(), tail.size()));
  FileClose(&f);
  ASSERT_EQ(MSGBASE_OK, WriteIndexEntry(&base, 2, IndexEntryFor(torn, base.Header.NextFreeBlock)));
  UnlockMessageBase(&base);
  // Unlocking repairs nothing: the extra index entry is still there for the next writer to find.
  EXPECT_EQ(2 * 84, dir.Size("BASE.NDX"));

  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, nullptr, nullptr));
  EXPECT_EQ(84, dir.Size("BASE.NDX"));
  // Block 0 decides what is kept. The file is brought to the end of the committed blocks, 3 * 150
  // = 450 bytes, and not to its former length of 310, as the last text block had been written
  // without padding.
  EXPECT_EQ(base.Header.NextFreeBlock * 150, dir.Size("BASE.DAT"));
  EXPECT_LE(dat, dir.Size("BASE.DAT"));
  UnlockMessageBase(&base);
  ExpectSound(&base);
  // The torn message was not committed, so its number 2 is given out again.
  ASSERT_EQ(2, Add(&base, {"after the repair"}));
  ExpectSound(&base);
}

TEST_F(MessageBaseTest, ReplyMarkLeftUndoneIsFinishedByTheNextWriter) {
  ASSERT_EQ(1, Add(&base, {"question"}));
  ASSERT_EQ(2, Add(&base, {"answer"}, 1));
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  h.HasReplies = 0;  // as if the writer died after its commit
  ASSERT_EQ(MSGBASE_OK, WriteMessageHeader(&base, 1, h));
  // Taking the lock is enough to finish the mark; no append follows. The reply is already
  // committed and still carries ReferTo 1, from which the mark can be made again.
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&base, nullptr, nullptr));
  UnlockMessageBase(&base);
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&base, 1, &h));
  EXPECT_EQ(1, h.HasReplies);
}

TEST_F(MessageBaseTest, EmptyMessageFileBecomesANewBase) {
  CloseMessageBase(&base);
  dir.Write("BASE.DAT", "");
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1));
  // Opening for writing has put block 0 into the empty file. That is right only while the index is
  // empty too; an empty message file under a filled index is refused as damage further down.
  EXPECT_EQ(150, dir.Size("BASE.DAT"));
  // A creator that died before writing it: the next writer finishes it.
  dir.Write("BASE.DAT", "");
  // base was open when the file was emptied and is not opened again, so block 0 has to be made on
  // the way to the append, and numbering starts at 1.
  ASSERT_EQ(1, Add(&base, {"first"}));
  ExpectSound(&base);
}

// A header that describes less (or more) than the files hold is damage,
// not a dead writer's leftovers: nothing is cut, nothing written.  Three
// messages of one text block each lie at blocks 1, 3 and 5; NextFreeBlock
// is 7.
TEST_F(MessageBaseTest, DamagedBasesAreRefusedAndLeftAsTheyAre) {
  ASSERT_EQ(1, Add(&base, {"one"}));
  ASSERT_EQ(2, Add(&base, {"two"}));
  ASSERT_EQ(3, Add(&base, {"three"}));
  ASSERT_EQ(7, base.Header.NextFreeBlock);
  std::string dat = Bytes("BASE.DAT");
  std::string ndx = Bytes("BASE.NDX");
  // Returns a copy of the good message file with just the four numbers of block 0 replaced, so
  // each such case is wrong in its header alone.
  auto headerWith = [&](int32_t next, int32_t high, int32_t low, int32_t exported = 0) {
    std::string d = dat;
    uint8_t *p = reinterpret_cast<uint8_t *>(&d[0]);
    PutInt32(p, 0, next);
    PutInt32(p, 4, high);
    PutInt32(p, 8, low);
    PutInt32(p, 12, exported);
    return d;
  };
  std::string oneByte = dat;
  // The lowest byte comes first, so this changes 7 into 65 and leaves the other three bytes of the
  // number as they were.
  oneByte[0] = 'A';  // NextFreeBlock 65
  // The entry of message 2 names block 3. Put behind the index it cannot be a dead writer's
  // leftover, which would name NextFreeBlock, 7.
  std::string entryOfTwo = ndx.substr(84, 84);
  // The rows mark the limits of the repair, which may cut only what one unfinished append can
  // leave: a single entry naming NextFreeBlock, and at most a header with 255 text blocks, 256 in
  // all. Hence the row with 257 blocks.
  struct Case {
    const char *what;
    std::string dat, ndx;
  } cases[] = {
      {"index shorter than the header counts", dat, ndx.substr(0, 84)},
      {"high message below low", headerWith(7, 1, 5), ndx},
      {"low message zero with messages", headerWith(7, 3, 0), ndx},
      {"next free block past the file", headerWith(16, 3, 1), ndx},
      {"one bad byte in block 0", oneByte, ndx},
      {"negative next free block", headerWith(-4, 3, 1), ndx},
      {"next free block inside the last message", headerWith(6, 3, 1), ndx},
      {"next free block at the last message", headerWith(5, 3, 1), ndx},
      {"next free block at the second message", headerWith(3, 3, 1), ndx},
      {"high message one short", headerWith(7, 2, 1), ndx},
      {"high message two short", headerWith(7, 1, 1), ndx},
      {"last exported past the high message", headerWith(7, 3, 1, 4), ndx},
      {"negative last exported", headerWith(7, 3, 1, -1), ndx},
      {"message file cut inside its header", dat.substr(0, 10), ndx},
      {"message file empty under a whole index", "", ndx},
      {"an entry past the end naming another block", dat, ndx + entryOfTwo},
      {"an old message past the end", dat + dat.substr(150, 300), ndx},
      {"messages past the next one", headerWith(3, 1, 1), ndx.substr(0, 84)},
      {"more than one message past the end", dat + std::string(257 * 150, 'x'), ndx},
  };
  CloseMessageBase(&base);
  for (const Case &c : cases) {
    dir.Write("BASE.DAT", c.dat);
    dir.Write("BASE.NDX", c.ndx);
    // Opening does not judge the contents, and although creating is allowed here it must not fill
    // the empty message file of one of the cases. The refusal comes from AcquireMessageBase.
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1)) << c.what;
    EXPECT_EQ(MSGBASE_CORRUPT, AcquireMessageBase(&base, nullptr, nullptr)) << c.what;
    // A refused base must not stay locked, and Damage has to say what was found.
    EXPECT_FALSE(base.Locked) << c.what;
    EXPECT_NE("", base.Damage) << c.what;
    EXPECT_EQ(c.dat, Bytes("BASE.DAT")) << c.what;
    EXPECT_EQ(c.ndx, Bytes("BASE.NDX")) << c.what;
    CloseMessageBase(&base);
  }
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&base, "BASE", 1));
}

TEST_F(MessageBaseTest, CheckFindsAnIndexEntryNamingTheWrongHeader) {
  ASSERT_EQ(1, Add(&base, {"one"}));
  ASSERT_EQ(2, Add(&base, {"two"}));
  MessageIndexEntry e;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&base, 2, &e));
  // The entry stays well formed and block 1 does hold a header; only the message number stored in
  // that header tells that it is the wrong one.
  e.HeaderBlock = 1;
  ASSERT_EQ(MSGBASE_OK, WriteIndexEntry(&base, 2, e));
  std::string problem;
  EXPECT_EQ(MSGBASE_CORRUPT, CheckMessageBase(&base, &problem));
  EXPECT_EQ("message 2: index names block 1, which holds message 1", problem);
  std::vector<std::string> lines;
  MessageHeader h;
  // Reading compares the numbers too, so the caller gets an error and not the text of message 1
  // under number 2.
  EXPECT_EQ(MSGBASE_CORRUPT, ReadMessage(&base, 2, &e, &h, &lines));
}

TEST_F(MessageBaseTest, FailedWriteLeavesTheBaseAsItWas) {
  ASSERT_EQ(1, Add(&base, {"before the disk filled"}));
  std::string dat = Bytes("BASE.DAT");
  std::string ndx = Bytes("BASE.NDX");
  // In a child whose files may not grow past a few hundred bytes more:
  // the text write fails half-way, as on a full disk.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Writing past the size limit raises SIGXFSZ, which would end the child; ignored, the write
    // fails with an error that AppendMessage can handle.
    signal(SIGXFSZ, SIG_IGN);
    MessageBase b;
    // The child opens the base for itself, so its lock is not mixed up with the handle inherited
    // from the parent.
    if (OpenMessageBase(&b, "BASE", 1) != MSGBASE_OK) _exit(10);
    // The file is 324 bytes, so the limit is 724. The new header at block 3 ends at 600 and fits;
    // of the 2002 text bytes only 124 do.
    struct rlimit rl = {static_cast<rlim_t>(dat.size() + 400), static_cast<rlim_t>(dat.size() + 400)};
    setrlimit(RLIMIT_FSIZE, &rl);
    if (AcquireMessageBase(&b, nullptr, nullptr) != MSGBASE_OK) _exit(11);
    MessageHeader h = Header("A", "B", "C");
    int r = AppendMessage(&b, &h, {std::string(2000, 'w')});
    // _exit runs no destructors, so the child does not take away the temporary directory the
    // parent still uses. The codes 10, 11 and 12 tell which step went wrong.
    _exit(r == MSGBASE_WRITE_FAILED ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  // Nobody has taken the lock since, so the failed append itself must have undone its writes, not
  // a later repair.
  EXPECT_EQ(dat, Bytes("BASE.DAT"));
  EXPECT_EQ(ndx, Bytes("BASE.NDX"));
  // The child ended without unlocking; this append shows that its lock ended with it.
  ASSERT_EQ(2, Add(&base, {"after"}));
  ExpectSound(&base);
}

TEST(MessageBaseOpen, ReadersCreateNothing) {
  TempDir dir;
  MessageBase b;
  // With 0 as the last argument nothing may be created, and the result tells which of the two
  // files could not be opened.
  EXPECT_EQ(MSGBASE_DAT_FAILED, OpenMessageBase(&b, "NONE", 0));
  EXPECT_FALSE(dir.Exists("NONE.DAT"));
  dir.Write("HALF.DAT", "");
  EXPECT_EQ(MSGBASE_NDX_FAILED, OpenMessageBase(&b, "HALF", 0));
  EXPECT_FALSE(dir.Exists("HALF.NDX"));
  // Creating covers the two files but not a directory that does not exist.
  EXPECT_EQ(MSGBASE_DAT_FAILED, OpenMessageBase(&b, "nodir/BASE", 1));
}

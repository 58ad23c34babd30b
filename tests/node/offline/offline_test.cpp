// The offline mail: what a QWK packet holds and where it leaves the
// pointers, and REP packets entered whole or refused whole.  The packet
// as an offline reader reads it is checked by the independent reader of
// the end-to-end test (tests/e2e/qwkreader.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include <unistd.h>

#include "../messages/messagefixture.h"
#include "files/archive.h"
#include "messages/reader.h"
#include "offline/qwkpacket.h"
#include "offline/repmarks.h"
#include "offline/reppacket.h"
#include "platform/serial.h"
#include "records/bytes.h"
#include "records/qwk.h"
#include "tempdir.h"

namespace {

/* One message of a REP packet as a reader writes it. */
struct Reply {
  // A blank makes the reply public; '*' and '+' are both used below for private ones.
  char status = ' ';
  int conference = 0;
  // The defaults make a reply that is accepted as it stands, so a test changes just the field it
  // is about. The sender is the caller's name in another letter case, which must still count as
  // his.
  std::string to = "ALL", from = "John Smith", subject = "Hi", time = "10:00";
  std::vector<std::string> lines = {"Hello there."};
  int32_t referTo = 0;
  uint8_t active = QWK_ACTIVE;
};

// Lays out the message file of a REP packet: one block with the board's id, then for each reply a
// header block followed by its text.
std::string RepBytes(const std::string &id, const std::vector<Reply> &replies) {
  std::string bytes = QwkPaddedBlock(id);
  for (const Reply &r : replies) {
    QwkHeader h;
    h.Status = r.status;
    // In a reply the number field carries the conference, so it is given in both places.
    h.Number = r.conference;
    h.Conference = static_cast<uint16_t>(r.conference);
    h.Date = "12-20-91";
    h.Time = r.time;
    h.To = r.to;
    h.From = r.from;
    h.Subject = r.subject;
    h.ReferTo = r.referTo;
    h.Active = r.active;
    std::string text = QwkMessageText(r.lines);
    // The count includes the header block itself, so a reply whose text fills one block has 2.
    h.Blocks = static_cast<int32_t>(1 + text.size() / QWK_BLOCK_SIZE);
    uint8_t block[QWK_BLOCK_SIZE];
    EncodeQwkHeader(h, block);
    bytes += std::string(reinterpret_cast<char *>(block), QWK_BLOCK_SIZE) + text;
  }
  return bytes;
}

// The caller is JOHN SMITH. Build makes the packet he downloads, and Headers and IndexBlocks take
// it apart; Rep and Enter go the other way, from replies to stored messages.
class Offline : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    WriteConferences({"Main Board", "Vintage", "Sysops Only"});  // JOHN is in 0 and 1
  }

  /* The packet of the caller's new messages, built in the test's directory. */
  std::string Build(QwkPacket *p, int64_t maxBytes = QWK_PACKET_MAX_BYTES) {
    // An empty string means the packet was built. The path is the same for each build, so a packet
    // has to be looked at before the next one is made.
    std::string why = BuildQwkPacket(dir->path(), maxBytes, p);
    EXPECT_EQ(dir->path() + "/TARNWICK.QWK", p->Path);
    return why;
  }

  static std::string Member(const std::string &zip, const std::string &name) {
    std::string bytes;
    bool found = false;
    EXPECT_EQ(ArchiveStatus::Sound, ReadArchiveMember(zip, name, INT64_C(1) << 24, &bytes, &found));
    EXPECT_TRUE(found) << name;
    return bytes;
  }

  /* The headers of MESSAGES.DAT, by their block numbers. */
  static std::map<int32_t, QwkHeader> Headers(const std::string &dat) {
    // Starts at the second block, as the first holds the producer's text. The keys count blocks
    // from 1 like the index files do, so the header at offset QWK_BLOCK_SIZE gets key 2.
    std::map<int32_t, QwkHeader> out;
    for (size_t at = QWK_BLOCK_SIZE; at + QWK_BLOCK_SIZE <= dat.size();) {
      QwkHeader h;
      EXPECT_TRUE(DecodeQwkHeader(reinterpret_cast<const uint8_t *>(dat.data() + at), &h));
      out[static_cast<int32_t>(at / QWK_BLOCK_SIZE) + 1] = h;
      // Blocks includes the header, so this step lands on the next message's header.
      at += static_cast<size_t>(h.Blocks) * QWK_BLOCK_SIZE;
    }
    return out;
  }

  // Each entry begins with the block number as a four-byte Microsoft binary float; the rest of the
  // entry is not looked at.
  static std::vector<int32_t> IndexBlocks(const std::string &ndx) {
    std::vector<int32_t> blocks;
    for (size_t at = 0; at + QWK_INDEX_ENTRY_SIZE <= ndx.size(); at += QWK_INDEX_ENTRY_SIZE)
      blocks.push_back(DecodeMsbin(reinterpret_cast<const uint8_t *>(ndx.data() + at)));
    return blocks;
  }

  /* A REP packet of the replies as a reader zips it. */
  std::string Rep(const std::vector<Reply> &replies, const std::string &id = "TARNWICK") {
    // The file name stays the same whatever the id, which goes into the member's name and the
    // first block only. That lets a test send another board's packet under this board's name.
    std::string path = dir->path() + "/TARNWICK.REP";
    EXPECT_TRUE(WriteZipArchive(path, {{id + ".MSG", RepBytes(id, replies)}}));
    return path;
  }

  /* The packet read, checked and entered: "" and the counts, or why not. */
  std::string Enter(const std::vector<Reply> &replies, RepEntry *entry) {
    // When reading refuses the packet, entry is left as it was and nothing is entered.
    std::vector<RepMessage> messages;
    std::string why = ReadRepPacket(Rep(replies), &messages);
    return why.empty() ? EnterRepMessages(messages, entry) : why;
  }

  // Returns the highest message number, which equals the count as long as numbering starts at 1
  // and no message is removed.
  int Count(int c) {
    MessageBase b;
    EXPECT_EQ(MSGBASE_OK, OpenMessageBase(&b, "MSGS/CONF" + std::to_string(c), 1));
    int32_t low = 0, high = 0;
    MessageRange(&b, &low, &high);
    CloseMessageBase(&b);
    return high;
  }
};

TEST_F(Offline, APacketHoldsTheNewMessagesHeMayReadAndMovesNothingUntilConfirmed) {
  Post("MARY JONES", "ALL", "Old modems", {"Who still runs", "a 2400 modem?"});
  Post("MARY JONES", "JOHN SMITH", "Psst", {"Just us."}, 1);
  Post("MARY JONES", "SYSOP", "Not for John", {"secret"}, 1);
  Post("MARY JONES", "ALL", "Vintage", {"An IBM 5150."}, 0, 0, 1);
  Post("MARY JONES", "ALL", "Sysops", {"Not scanned."}, 0, 0, 2);
  SetLastReadPointer(&Caller.User, 1, 0);

  QwkPacket p;
  ASSERT_EQ("", Build(&p));
  // Of the five messages, the private one to SYSOP and the one in conference 2 are left out. That
  // leaves two from conference 0 and one from conference 1.
  EXPECT_EQ(3, p.Messages);
  EXPECT_EQ(2, p.Conferences);
  EXPECT_FALSE(p.Full);
  EXPECT_EQ(0, CallerLastRead(0));  // nothing moves yet

  std::string dat = Member(p.Path, "MESSAGES.DAT");
  std::map<int32_t, QwkHeader> headers = Headers(dat);
  ASSERT_EQ(3u, headers.size());
  std::vector<std::string> subjects;
  for (const auto &h : headers) subjects.push_back(h.second.Subject);
  EXPECT_EQ((std::vector<std::string>{"Old modems", "Psst", "Vintage"}), subjects);
  const QwkHeader &psst = headers[4];  // block 2: the first message, two blocks
  EXPECT_EQ("Psst", psst.Subject);
  EXPECT_EQ('+', psst.Status);
  EXPECT_EQ(2, psst.Number);
  EXPECT_EQ("12-20-91", psst.Date);
  // Each of these messages takes a header block and one text block, so after the producer's block
  // they start at 2, 4 and 6. The personal index repeats the block of the one addressed to the
  // caller.
  EXPECT_EQ((std::vector<int32_t>{2, 4}), IndexBlocks(Member(p.Path, "000.NDX")));
  EXPECT_EQ((std::vector<int32_t>{6}), IndexBlocks(Member(p.Path, "001.NDX")));
  EXPECT_EQ((std::vector<int32_t>{4}), IndexBlocks(Member(p.Path, "PERSONAL.NDX")));
  // Offset 2 * QWK_BLOCK_SIZE is the third block, the text that follows the first message's header
  // in block 2.
  EXPECT_EQ((std::vector<std::string>{"Who still runs", "a 2400 modem?"}),
            QwkTextLines(dat.substr(2 * QWK_BLOCK_SIZE, QWK_BLOCK_SIZE)));
  // After the caller's name and an empty line come 0, the 3 messages and the number of conferences
  // less one, here 1. Then each conference follows with its number and name.
  std::string control = Member(p.Path, "CONTROL.DAT");
  EXPECT_NE(std::string::npos, control.find("\r\nJOHN SMITH\r\n\r\n0\r\n3\r\n1\r\n0\r\nMain Board\r\n1\r\nVintage\r\n"))
      << control;

  ConfirmQwkPacket(p);
  EXPECT_EQ(3, CallerLastRead(0));  // past the message he may not read, too
  EXPECT_EQ(1, CallerLastRead(1));
  EXPECT_EQ(0, CallerLastRead(2));
  // Confirming also marks message 2 as received, since it was addressed to him; message 1 went to
  // ALL and stays unmarked.
  EXPECT_FALSE(Stored(2).Header.ReceivedDate.empty());
  EXPECT_TRUE(Stored(1).Header.ReceivedDate.empty());
  ASSERT_EQ("", Build(&p));
  // With the pointers moved, the same call still succeeds but finds nothing to pack.
  EXPECT_EQ(0, p.Messages);
}

TEST_F(Offline, APacketStopsAtItsLimitsAndTheRestWaits) {
  for (int i = 0; i < 4; i++) Post("MARY JONES", "ALL", "Number " + std::to_string(i + 1), {"text"});
  // Packet after packet, each confirmed: the pointer stops where it stopped.
  struct Case {
    int maxMessages;
    int64_t maxBytes;
    int packed;
    int32_t pointer;
  } cases[] = {
      {2, QWK_PACKET_MAX_BYTES, 2, 2},
      {500, 3 * QWK_BLOCK_SIZE, 1, 3},  // the producer's block and one message
      {500, QWK_BLOCK_SIZE, 0, 3},
  };
  // Four messages wait at the start. The first packet takes 1 and 2 by the message limit. The
  // second has room for the producer's block and the two blocks of message 3. The third has room
  // for the producer's block alone, so it packs nothing and the pointer stays at 3.
  for (const Case &c : cases) {
    SystemConfig.QwkMaxMessages = c.maxMessages;
    QwkPacket p;
    ASSERT_EQ("", Build(&p, c.maxBytes));
    EXPECT_EQ(c.packed, p.Messages) << c.maxMessages << " " << c.maxBytes;
    // Full says that messages were left behind by a limit, which holds even for the packet with
    // none in it.
    EXPECT_TRUE(p.Full);
    ConfirmQwkPacket(p);
    EXPECT_EQ(c.pointer, CallerLastRead(0));
  }
  SystemConfig.QwkMaxMessages = 500;
  QwkPacket rest;
  ASSERT_EQ("", Build(&rest));
  EXPECT_EQ(1, rest.Messages);
  EXPECT_FALSE(rest.Full);
  EXPECT_EQ("Number 4", Headers(Member(rest.Path, "MESSAGES.DAT")).begin()->second.Subject);
}

TEST_F(Offline, RepliesGoInAsTheCallersOwnMessages) {
  Post("MARY JONES", "ALL", "Old modems", {"Who still runs one?"});
  Reply answer;
  answer.status = '*';
  answer.to = "mary jones";
  answer.from = "JOHN SMITH";
  answer.subject = "Re: Old modems";
  answer.referTo = 1;
  // The last line has 83 characters and is broken at its first space, so three lines sent become
  // four stored.
  answer.lines = {"Mine, at 300 baud.", "", std::string(70, 'a') + " wrapped here"};
  Reply vintage;
  vintage.conference = 1;
  vintage.from = "john smith";
  vintage.subject = "Bell\aand\x1b[2Jclear";  // no control character can be typed
  Reply killed;
  killed.active = QWK_KILLED;

  std::vector<RepMessage> messages;
  ASSERT_EQ("", ReadRepPacket(Rep({answer, killed, vintage}), &messages));
  // The reply marked as killed is dropped while reading, so it counts neither as entered nor as
  // skipped below.
  ASSERT_EQ(2u, messages.size());
  RepEntry entry;
  ASSERT_EQ("", EnterRepMessages(messages, &entry));
  EXPECT_EQ(2, entry.Entered);
  EXPECT_EQ(0, entry.Skipped);
  // Number 2, because the message from MARY JONES is number 1 in this conference; the reply in
  // conference 1 is the first there.
  StoredMessage m = Stored(2);
  EXPECT_EQ("JOHN SMITH", m.Header.From);
  EXPECT_EQ("MARY JONES", m.Header.To);
  EXPECT_EQ("Re: Old modems", m.Header.Subject);
  EXPECT_EQ(1, m.Header.Private);
  EXPECT_EQ(1, m.Header.ReferTo);
  EXPECT_EQ((std::vector<std::string>{"Mine, at 300 baud.", "", std::string(70, 'a'), "wrapped here"}), m.Lines);
  EXPECT_EQ("JOHN SMITH", Stored(1, 1).Header.From);
  EXPECT_EQ(0, Stored(1, 1).Header.Private);
  // The bell and the escape character each become one space, and the printable rest of the escape
  // sequence stays.
  EXPECT_EQ("Bell and [2Jclear", Stored(1, 1).Header.Subject);
  EXPECT_EQ(2, Caller.User.MessagesEntered);
  EXPECT_TRUE(Logged("Message Left: # 2 to MARY JONES (Conf # 0)"));
  EXPECT_EQ("", Problem());

  // A reader that fills the id's block with NULs is read the same.
  std::string nul = RepBytes("TARNWICK", {Reply()});
  // The id has 8 characters, so the fill starts at byte 8 and ends with the first block, leaving
  // the reply behind it untouched.
  std::fill(nul.begin() + 8, nul.begin() + QWK_BLOCK_SIZE, '\0');
  EXPECT_EQ("", ParseRepMessages(nul, "TARNWICK", &messages));
  EXPECT_EQ(1u, messages.size());
}

TEST_F(Offline, ABadPacketIsRefusedWholeAndEntersNothing) {
  // The changed reply comes second, which is why these refusals name Message 2.
  auto one = [](const std::function<void(Reply *)> &change) {
    Reply r;
    change(&r);
    return std::vector<Reply>{Reply(), r};  // a good message first: it stays out too
  };
  auto rep = [this](const std::vector<Reply> &replies) { return Rep(replies); };
  auto raw = [this](const std::string &member, const std::string &bytes) {
    std::string path = dir->path() + "/TARNWICK.REP";
    EXPECT_TRUE(WriteZipArchive(path, {{member, bytes}}));
    return path;
  };
  std::string good = RepBytes("TARNWICK", {Reply()});
  std::string damaged = good;
  // Replaces the six-character block count with text that is no number; the length stays the same,
  // so only the header is wrong.
  damaged.replace(QWK_BLOCK_SIZE + QwkOffset::Blocks, 6, "x     ");
  // Random bytes hardly compress, so these 1.5 MB stay above 1024K as a zip file. The 5 MB of
  // blanks in the zip bomb case shrink to very little, pass that check and are stopped by the
  // unpacking limit instead. The fixed seed gives the same bytes on each run.
  std::mt19937 random(20);
  std::string noise;
  for (int i = 0; i < (3 << 19); i++) noise += static_cast<char>(random());
  SystemConfig.CommandLevels["E"] = 10;

  struct Case {
    const char *what;
    // A function rather than a path, because the cases write to the same TARNWICK.REP: each packet
    // must be made just before it is read.
    std::function<std::string()> packet;
    const char *refusal;
  } cases[] = {
      {"another sender", [&] { return rep(one([](Reply *r) { r->from = "MARY JONES"; })); },
       "Message 2: Sent as MARY JONES, not as You."},
      {"no such conference", [&] { return rep(one([](Reply *r) { r->conference = 9; })); },
       "Message 2: Conference 9 does not Exist."},
      {"not registered", [&] { return rep(one([](Reply *r) { r->conference = 2; })); },
       "Message 2: You do not have access to Conference 2."},
      {"unknown addressee", [&] { return rep(one([](Reply *r) { r->to = "NOBODY HERE"; })); },
       "Message 2: No User Named NOBODY HERE on this System."},
      {"no subject", [&] { return rep(one([](Reply *r) { r->subject = ""; })); }, "Message 2: It has no Subject."},
      {"no text", [&] { return rep(one([](Reply *r) {
                          // Lines that are empty or blank do not count as text.
                          r->lines = {"", " "};
                        })); }, "Message 2: It has no Text."},
      {"too many lines", [&] { return rep(one([](Reply *r) { r->lines = std::vector<std::string>(151, "x"); })); },
       "Message 2: It is Longer than 150 Lines."},
      {"another board", [&] { return Rep({Reply()}, "OTHERBBS"); }, "The Packet holds no TARNWICK.MSG."},
      {"another board's id inside", [&] { return raw("TARNWICK.MSG", RepBytes("OTHERBBS", {Reply()})); },
       "The Packet is not for this Board (TARNWICK)."},
      {"damaged header", [&] { return raw("TARNWICK.MSG", damaged); }, "The Packet is Damaged at Message 1."},
      {"cut short",
       [&] { return raw("TARNWICK.MSG", good.substr(0, good.size() - QWK_BLOCK_SIZE) + good.substr(0, 1)); },
       "The Packet is Damaged: Message 1 is Cut Short."},
      {"no message", [&] { return raw("TARNWICK.MSG", QwkPaddedBlock("TARNWICK")); }, "The Packet holds no Message."},
      {"zip bomb", [&] { return raw("TARNWICK.MSG", QwkPaddedBlock("TARNWICK") + std::string(5 << 20, ' ')); },
       "The Packet: Archive Unpacks Beyond the Limits!"},
      {"oversized", [&] { return raw("NOISE.BIN", noise); }, "The Packet is Larger than 1024K."},
      {"not an archive",
       [&] {
         dir->Write("TARNWICK.REP", good);
         return dir->path() + "/TARNWICK.REP";
       },
       "The Packet: Not an Archive."},
      {"damaged archive",
       [&] {
         std::string path = raw("TARNWICK.MSG", good + std::string(4000, 'x'));
         std::string zip = dir->Read("TARNWICK.REP");
         // A zip file keeps its directory at the end, so the first half alone has lost it.
         dir->Write("TARNWICK.REP", zip.substr(0, zip.size() / 2));
         return path;
       },
       "The Packet: Archive is Damaged!"},
  };
  for (const Case &c : cases) {
    std::vector<RepMessage> messages;
    EXPECT_EQ(c.refusal, ReadRepPacket(c.packet(), &messages)) << c.what;
    // The good first message must not be handed back either, or it could be entered without the
    // rest.
    EXPECT_TRUE(messages.empty()) << c.what;
  }
  // Level 10 let the caller enter messages; 30 is above his own, so a reply that is fine in itself
  // is now refused.
  SystemConfig.CommandLevels["E"] = 30;
  std::vector<RepMessage> messages;
  EXPECT_EQ("Message 1: Insufficient Security to Enter Messages.", ReadRepPacket(rep({Reply()}), &messages));
  EXPECT_EQ(0, Count(0));
  EXPECT_EQ(0, Count(1));
  EXPECT_EQ(0, Caller.User.MessagesEntered);
}

TEST_F(Offline, APacketSentAgainEntersOnlyWhatIsNotInYet) {
  // Takes number 1 in conference 0, so the first reply becomes number 2 there and the second
  // number 1 in conference 1, as the log lines below expect.
  Post("MARY JONES", "ALL", "Old modems", {"Who still runs one?"});
  Reply a, b;
  a.subject = "First";
  b.subject = "Second";
  b.conference = 1;
  RepEntry entry;
  ASSERT_EQ("", Enter({a, b}, &entry));
  EXPECT_EQ(2, entry.Entered);

  // Each packet after the first: what counts as a message not yet in.
  auto changed = [&](const std::function<void(Reply *)> &change) {
    // Each variant differs from the first reply in one field, so its case shows whether that field
    // is part of what makes a message the same.
    Reply r = a;
    change(&r);
    return r;
  };
  Reply c = changed([](Reply *r) { r->subject = "Third"; });
  Reply twice = changed([](Reply *r) { r->subject = "Twice"; });
  // The marks pile up from case to case. Time and sender do not make a reply new, while
  // conference, addressee, subject including its letter case, privacy, reference and the division
  // into lines do.
  struct Case {
    const char *what;
    std::vector<Reply> packet;
    int entered, skipped;
  } cases[] = {
      {"the same packet", {a, b}, 0, 2},
      {"one more reply at its end", {a, b, c}, 1, 2},
      {"the reader's new time stamp", {changed([](Reply *r) { r->time = "23:59"; })}, 0, 1},
      {"the sender as typed", {changed([](Reply *r) { r->from = "JOHN SMITH "; })}, 0, 1},
      {"a reply twice in one packet", {twice, twice}, 1, 1},
      {"another conference", {changed([](Reply *r) { r->conference = 1; })}, 1, 0},
      {"another addressee", {changed([](Reply *r) { r->to = "MARY JONES"; })}, 1, 0},
      {"another subject", {changed([](Reply *r) { r->subject = "first"; })}, 1, 0},
      {"private", {changed([](Reply *r) { r->status = '+'; })}, 1, 0},
      {"an answer", {changed([](Reply *r) { r->referTo = 1; })}, 1, 0},
      {"a line more", {changed([](Reply *r) { r->lines.push_back("PS"); })}, 1, 0},
      {"a line split in two",
       {changed([](Reply *r) {
         r->lines = {"Hello", "there."};
       })},
       1,
       0},
  };
  int entered = 2;
  for (const Case &k : cases) {
    ASSERT_EQ("", Enter(k.packet, &entry)) << k.what;
    EXPECT_EQ(k.entered, entry.Entered) << k.what;
    EXPECT_EQ(k.skipped, entry.Skipped) << k.what;
    entered += entry.Entered;
  }
  // The message from MARY JONES is taken off. The cases add 9 to the first 2, giving 11:
  // conference 0 then ends at 10 and conference 1 at 2, and 10 - 1 + 2 is 11.
  EXPECT_EQ(entered, Count(0) - 1 + Count(1));
  EXPECT_EQ(entered, Caller.User.MessagesEntered);
  EXPECT_TRUE(Logged("Message Already Entered: # 2 (Conf # 0)"));
  EXPECT_TRUE(Logged("Message Already Entered: # 1 (Conf # 1)"));

  // The marks are the caller's own: another caller's same message is his.
  Caller.RecordNumber = john + 1;
  Caller.UserName = "MARY JONES";
  std::vector<RepMessage> messages;
  // Same content as the first reply but sent under her name, since a packet from another sender
  // would be refused before the marks matter.
  ASSERT_EQ("", ParseRepMessages(RepBytes("TARNWICK", {changed([](Reply *r) { r->from = "MARY JONES"; })}), "TARNWICK",
                                 &messages));
  ASSERT_EQ("", EnterRepMessages(messages, &entry));
  EXPECT_EQ(1, entry.Entered);
  EXPECT_EQ("", Problem(0));
  EXPECT_EQ("", Problem(1));
}

TEST_F(Offline, APacketCutShortByADroppedCallEntersTheRestWhenSentAgain) {
  // Two replies in conference 1 go in; the third waits for conference 0,
  // which another node holds, and the caller hangs up while it waits.
  Reply v1, v2, m1, m2;
  // These two come first in the packet and need no waiting, so they are stored before the dropped
  // line is noticed at conference 0.
  v1.conference = v2.conference = 1;
  v1.subject = "V1";
  v2.subject = "V2";
  m1.subject = "M1";
  m2.subject = "M2";
  std::vector<RepMessage> messages;
  ASSERT_EQ("", ReadRepPacket(Rep({v1, v2, m1, m2}), &messages));
  MessageBase holder;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&holder, "MSGS/CONF0", 1));
  ASSERT_EQ(MSGBASE_OK, LockMessageBase(&holder));
  FakeSerialSetCarrier(0);
  RepEntry entry;
  EXPECT_EQ(EXIT_CALL_ENDED, ExitCodeOf([&] { EnterRepMessages(messages, &entry); }));
  // Both are in, and their marks must be on disk by now too: if marks were written only at the end
  // of a packet, sending it again would enter V1 and V2 twice.
  EXPECT_EQ(2, Count(1));
  EXPECT_EQ(0, Count(0));
  CloseMessageBase(&holder);

  // He calls again and his reader sends the whole packet again.
  FakeSerialSetCarrier(1);
  Caller.RecordNumber = john;
  Caller.UserName = "JOHN SMITH";
  // With the short wait, marks still held by the dropped call would make the entry fail at once
  // instead of after ten seconds.
  RepMarksWaitMs = 20;  // the dropped call let its marks go
  ASSERT_EQ("", EnterRepMessages(messages, &entry));
  RepMarksWaitMs = 10000;
  EXPECT_EQ(2, entry.Entered);
  EXPECT_EQ(2, entry.Skipped);
  EXPECT_EQ("M1", Stored(1).Header.Subject);
  EXPECT_EQ("M2", Stored(2).Header.Subject);
  EXPECT_EQ(2, Count(0));
  EXPECT_EQ(2, Count(1));
}

TEST_F(Offline, TheMarksStayFewAndSurviveATornWrite) {
  std::vector<Reply> replies(5);
  for (size_t i = 0; i < replies.size(); i++) replies[i].subject = "Number " + std::to_string(i + 1);
  // Trimming happens when the marks are opened, not when they are added, so the first packet still
  // leaves all five in the file.
  RepMarksKept = 3;
  RepEntry entry;
  ASSERT_EQ("", Enter(replies, &entry));
  std::string path = RepMarksPathOf(john);
  EXPECT_EQ(5 * REP_MARK_SIZE, dir->Read(path).size());
  // Four stray bytes are less than a whole mark, and the next opening has to ignore them and write
  // over them.
  dir->Write(path, dir->Read(path) + "torn");  // a write cut short

  // The oldest two are forgotten, the newest three known still.
  ASSERT_EQ("", Enter(replies, &entry));
  RepMarksKept = 2000;
  EXPECT_EQ(2, entry.Entered);
  EXPECT_EQ(3, entry.Skipped);
  std::string marks = dir->Read(path);
  ASSERT_EQ(5 * REP_MARK_SIZE, marks.size());
  std::vector<int32_t> numbers;
  for (size_t at = 0; at < marks.size(); at += REP_MARK_SIZE)
    numbers.push_back(DecodeRepMark(reinterpret_cast<const uint8_t *>(marks.data() + at)).Number);
  // The opening cut the file to marks 3, 4 and 5; the two forgotten replies were then entered
  // again as messages 6 and 7 and their marks appended.
  EXPECT_EQ((std::vector<int32_t>{3, 4, 5, 6, 7}), numbers);
}

// A kill can cut a long write at a page.  Cut anywhere, the trimming of a
// long marks file leaves every mark it keeps for the next opening.
struct CutWrite {
  int call = 0;    // which write of the opening is cut
  long bytes = 0;  // how much of it went down
};
// Kept outside the function because the arguments of a write have no room for them; both are set
// again before each trial.
CutWrite cut;
int writesSoFar = 0;
// Thrown in place of the process being killed, as a type of its own so that no other failure is
// taken for it.
struct KilledInAWrite {};

long CutShortWriteAt(DosFile *f, int64_t offset, const void *buf, size_t n) {
  // The counter is compared before it goes up, so call 0 is the first write. Writes other than the
  // chosen one go through whole.
  if (writesSoFar++ != cut.call) return FileWriteAt(f, offset, buf, n);
  FileWriteAt(f, offset, buf, std::min<size_t>(n, static_cast<size_t>(cut.bytes)));
  throw KilledInAWrite();
}

// The number goes into the first four bytes of the digest, which makes each mark different and
// easy to look up again.
RepMark NumberedMark(int i) {
  RepMark m;
  PutInt32(m.Digest.data(), 0, i);
  m.Number = i;
  return m;
}

TEST(RepMarksTrim, ATrimCutAnywhereKeepsTheNewestMarks) {
  // Two of the lengths are whole pages of 4096 bytes, one and five; 47000 falls inside a page.
  // Each is tried on the first and on the second write of the opening.
  const CutWrite cuts[] = {{0, 4096}, {0, 20480}, {0, 47000}, {1, 4096}, {1, 20480}, {1, 47000}};
  for (const CutWrite &c : cuts) {
    SCOPED_TRACE("write " + std::to_string(c.call) + " cut after " + std::to_string(c.bytes) + " bytes");
    TempDir dir;
    std::string file;
    // 2100 marks are 100 more than are kept, so the opening has to trim and marks 100 to 2099 must
    // survive.
    for (int i = 0; i < 2100; i++) {
      uint8_t raw[REP_MARK_SIZE];
      EncodeRepMark(NumberedMark(i), raw);
      file.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    dir.Write("USERS.R1", file);
    cut = c;
    writesSoFar = 0;
    RepMarksWriteAt = CutShortWriteAt;
    {
      // The inner block ends this object before the file is opened again, as the end of a killed
      // process would.
      RepMarks killed;
      EXPECT_THROW(OpenRepMarks("USERS.R1", &killed), KilledInAWrite);
    }
    // The next opening has to write normally, and so do the tests that run after this one.
    RepMarksWriteAt = FileWriteAt;
    RepMarks next;
    ASSERT_EQ("", OpenRepMarks("USERS.R1", &next));
    EXPECT_EQ(2000u, next.Marks.size());
    int missing = 0;
    for (int i = 100; i < 2100; i++) missing += FindRepMark(next, NumberedMark(i).Digest) == nullptr;
    EXPECT_EQ(0, missing);
    // The opening after the kill also finishes the trim, leaving exactly the kept marks in the
    // file.
    EXPECT_EQ(2000 * REP_MARK_SIZE, dir.Read("USERS.R1").size());
  }
}

TEST_F(Offline, MarksThatCannotBeHadEnterNothing) {
  RepMarks other;  // another node enters this caller's packet
  // Shortened because the marks stay held for the whole attempt, which would otherwise take the
  // full ten seconds to give up.
  RepMarksWaitMs = 20;
  std::string path = RepMarksPathOf(john);
  ASSERT_EQ("", OpenRepMarks(path, &other));
  RepEntry entry;
  EXPECT_EQ("Your Replies are being Entered on another Node.", Enter({Reply()}, &entry));
  CloseRepMarks(&other);
  RepMarksWaitMs = 10000;
  ASSERT_EQ(0, unlink(path.c_str()));
  dir->Write(path + "/x", "");  // a directory in the file's place
  // Without the marks a repeated reply could not be told from a new one, so the packet is refused
  // rather than entered unchecked.
  EXPECT_EQ("Your Earlier Replies cannot be Checked.", Enter({Reply()}, &entry));
  EXPECT_EQ(0, Count(0));
  EXPECT_EQ(0, Caller.User.MessagesEntered);
}

TEST_F(Offline, TheCommandAsksWhichWayAndKeepsItsLevel) {
  EXPECT_NE(std::string::npos, Run("QWK D").find("No New Messages for a Packet."));
  // Enter alone at the question chooses neither way and ends the command.
  EXPECT_NE(std::string::npos, Run("QWK", "\r").find("(D)ownload a Packet, (U)pload Replies, (Enter)=none"));
  SystemConfig.CommandLevels["QWK"] = 50;
  EXPECT_NE(std::string::npos, Run("QWK D").find("Insufficient Security for Command!"));
}

}  // namespace

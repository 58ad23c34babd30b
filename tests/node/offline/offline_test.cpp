// The offline mail: what a QWK packet holds and where it leaves the
// pointers.  The packet
// as an offline reader reads it is checked by the independent reader of
// the end-to-end test (tests/e2e/qwkreader.py).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "../messages/messagefixture.h"
#include "files/archive.h"
#include "messages/reader.h"
#include "offline/qwkpacket.h"
#include "records/qwk.h"

namespace {

class Offline : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    WriteConferences({"Main Board", "Vintage", "Sysops Only"});  // JOHN is in 0 and 1
  }

  /* The packet of the caller's new messages, built in the test's directory. */
  std::string Build(QwkPacket *p, int64_t maxBytes = QWK_PACKET_MAX_BYTES) {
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
    std::map<int32_t, QwkHeader> out;
    for (size_t at = QWK_BLOCK_SIZE; at + QWK_BLOCK_SIZE <= dat.size();) {
      QwkHeader h;
      EXPECT_TRUE(DecodeQwkHeader(reinterpret_cast<const uint8_t *>(dat.data() + at), &h));
      out[static_cast<int32_t>(at / QWK_BLOCK_SIZE) + 1] = h;
      at += static_cast<size_t>(h.Blocks) * QWK_BLOCK_SIZE;
    }
    return out;
  }

  static std::vector<int32_t> IndexBlocks(const std::string &ndx) {
    std::vector<int32_t> blocks;
    for (size_t at = 0; at + QWK_INDEX_ENTRY_SIZE <= ndx.size(); at += QWK_INDEX_ENTRY_SIZE)
      blocks.push_back(DecodeMsbin(reinterpret_cast<const uint8_t *>(ndx.data() + at)));
    return blocks;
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
  EXPECT_EQ((std::vector<int32_t>{2, 4}), IndexBlocks(Member(p.Path, "000.NDX")));
  EXPECT_EQ((std::vector<int32_t>{6}), IndexBlocks(Member(p.Path, "001.NDX")));
  EXPECT_EQ((std::vector<int32_t>{4}), IndexBlocks(Member(p.Path, "PERSONAL.NDX")));
  EXPECT_EQ((std::vector<std::string>{"Who still runs", "a 2400 modem?"}),
            QwkTextLines(dat.substr(2 * QWK_BLOCK_SIZE, QWK_BLOCK_SIZE)));
  std::string control = Member(p.Path, "CONTROL.DAT");
  EXPECT_NE(std::string::npos, control.find("\r\nJOHN SMITH\r\n\r\n0\r\n3\r\n1\r\n0\r\nMain Board\r\n1\r\nVintage\r\n"))
      << control;

  ConfirmQwkPacket(p);
  EXPECT_EQ(3, CallerLastRead(0));  // past the message he may not read, too
  EXPECT_EQ(1, CallerLastRead(1));
  EXPECT_EQ(0, CallerLastRead(2));
  EXPECT_FALSE(Stored(2).Header.ReceivedDate.empty());
  EXPECT_TRUE(Stored(1).Header.ReceivedDate.empty());
  ASSERT_EQ("", Build(&p));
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
  for (const Case &c : cases) {
    SystemConfig.QwkMaxMessages = c.maxMessages;
    QwkPacket p;
    ASSERT_EQ("", Build(&p, c.maxBytes));
    EXPECT_EQ(c.packed, p.Messages) << c.maxMessages << " " << c.maxBytes;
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

TEST_F(Offline, TheCommandAsksWhichWayAndKeepsItsLevel) {
  EXPECT_NE(std::string::npos, Run("QWK D").find("No New Messages for a Packet."));
  EXPECT_NE(std::string::npos, Run("QWK", "\r").find("(D)ownload a Packet, (Enter)=none"));
  SystemConfig.CommandLevels["QWK"] = 50;
  EXPECT_NE(std::string::npos, Run("QWK D").find("Insufficient Security for Command!"));
}

}  // namespace

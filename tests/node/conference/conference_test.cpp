// OpenConference over the conference data file and the message bases, the
// name search and the entry lookup.
#include "conference/conference.h"

#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "call/state.h"
#include "records/msgbase.h"

namespace {

class ConferenceTest : public CallTest {
 protected:
  std::string ErrorLog() { return dir->Read("TARN.ERR"); }
};

}  // namespace

TEST_F(ConferenceTest, AFileOfNRecordsOpensNMinusOneButNotN) {
  for (int n : {1, 3, 14, 15}) {
    SCOPED_TRACE(n);
    std::vector<std::string> names;
    for (int i = 0; i < n; i++) names.push_back("Conference " + std::to_string(i));
    WriteConferences(names);
    ASSERT_EQ(0, OpenConference(n - 1));
    EXPECT_EQ(n - 1, Caller.CurrentConference);
    EXPECT_EQ("Conference " + std::to_string(n - 1), Conference.CurrentConferenceRecord.Name);
    Conference.MessagePosition = 77;
    EXPECT_EQ(1, OpenConference(n));
    EXPECT_EQ(1, OpenConference(-1));
    // A refused open leaves the conference that was current.
    EXPECT_EQ(n - 1, Caller.CurrentConference);
    EXPECT_EQ(77, Conference.MessagePosition);
    ASSERT_EQ(0, OpenConference(0));
    EXPECT_EQ(0, Conference.MessagePosition);
  }
  // A torn last record is no conference.
  std::string bytes = dir->Read("CNAMES.DAT");
  dir->Write("CNAMES.DAT", bytes + std::string(100, 'x'));
  EXPECT_EQ(1, OpenConference(15));
}

TEST_F(ConferenceTest, TheBaseIsCreatedWithItsHeaderAtTheFirstJoin) {
  WriteConferences({"Main Board", "Support"});
  EXPECT_FALSE(dir->Exists("MSGS/CONF1.DAT"));
  ASSERT_EQ(0, OpenConference(1));
  // Block 0 of a new base: next free block 1, no messages, nothing exported.
  std::string dat = dir->Read("MSGS/CONF1.DAT");
  ASSERT_EQ(MSG_BLOCK_SIZE, dat.size());
  EXPECT_EQ(std::string("\x01\0\0\0", 4), dat.substr(0, 4));
  EXPECT_EQ(std::string(MSG_BLOCK_SIZE - 4, '\0'), dat.substr(4));
  EXPECT_TRUE(dir->Exists("MSGS/CONF1.NDX"));
  EXPECT_EQ(0, dir->Size("MSGS/CONF1.NDX"));
  EXPECT_TRUE(FileIsOpen(&Conference.ConferenceBase.Dat));
  EXPECT_EQ(1, Conference.ConferenceBase.Header.NextFreeBlock);

  // An existing base is opened as it is, and the handles follow the join.
  dir->Write("MSGS/CONF0.DAT", std::string("\x05\0\0\0\x03\0\0\0\x01\0\0\0", 12) + std::string(138, '\0'));
  ASSERT_EQ(0, OpenConference(0));
  EXPECT_EQ(std::string("\x05\0\0\0", 4), dir->Read("MSGS/CONF0.DAT").substr(0, 4));
  EXPECT_EQ(MSGBASE_OK, ReadBaseHeader(&Conference.ConferenceBase));
  EXPECT_EQ(3, Conference.ConferenceBase.Header.HighMessage);
}

TEST_F(ConferenceTest, FilesThatCannotBeOpenedStopTheNode) {
  // No conference data file at all.
  EXPECT_EQ(EXIT_FATAL, ExitCodeOf([] { OpenConference(0); }));
  EXPECT_NE(std::string::npos, ErrorLog().find("): Cannot Open Conference Data File\n"));

  // A message base in a directory that does not exist cannot be created.
  ConferenceRecord c;
  c.Name = "Lost";
  c.MessageBasePrefix = "NOWHERE/LOST";
  uint8_t raw[CONFERENCE_RECORD_SIZE];
  std::string bytes;
  for (int i = 0; i < 3; i++) {
    EncodeConferenceRecord(c, raw);
    bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
  }
  dir->Write("CNAMES.DAT", bytes);
  EXPECT_EQ(EXIT_FATAL, ExitCodeOf([] { OpenConference(2); }));
  EXPECT_NE(std::string::npos, ErrorLog().find("): Cannot Open Message File (Conf # 2)\n"));
}

TEST_F(ConferenceTest, NameSearchIsACaseBlindSubstringInFileOrder) {
  std::vector<std::string> names(40, "Filler");
  names[0] = "Main Board";
  names[3] = "Amiga Users";
  names[9] = "Support";
  names[16] = "Amiga Games";  // second chunk of the search
  names[30] = "The Zoo";
  WriteConferences(names);
  struct Case {
    const char *text;
    int expect;
  } cases[] = {
      {"amig", 3},    // the first in file order wins
      {"IGA G", 16},  // beyond the first 14 records
      {"zoo", 30},    // third chunk
      {"main board", 0}, {"port", 9}, {"nothing", -1}, {"Main Board and more", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.expect, FindConferenceByName(c.text)) << c.text;
}

TEST_F(ConferenceTest, EntriesAreLookedUpExactlyWithinTheirCount) {
  ConferenceRecord &c = Conference.CurrentConferenceRecord;
  c.EntryTable[0] = "ALPHA";
  c.EntryTable[1] = "Beta";
  c.EntryTable[2] = "GAMMA";
  c.EntryCount = 2;
  EXPECT_EQ(1, FindConferenceEntry("ALPHA"));
  EXPECT_EQ(2, FindConferenceEntry("Beta"));
  EXPECT_EQ(0, FindConferenceEntry("BETA"));   // case counts
  EXPECT_EQ(0, FindConferenceEntry("GAMMA"));  // past EntryCount
  c.EntryCount = 0;
  EXPECT_EQ(0, FindConferenceEntry("ALPHA"));
  c.EntryCount = 9999;  // from disk, untrusted: bounded to the table
  EXPECT_EQ(3, FindConferenceEntry("GAMMA"));
  EXPECT_EQ(0, FindConferenceEntry("MISSING"));
}

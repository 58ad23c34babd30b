// The voting booth (V): its file read and written back, one vote per
// caller, the bar chart, new topics by level, and a damaged file left
// alone with a clear message.
#include "info/voting.h"

#include <gtest/gtest.h>

#include "infofixture.h"
#include "platform/files.h"
#include "records/config.h"

namespace {

const char *const BOOTH =
    "TOPIC Best protocol?\n"
    "BY SYSOP\n"
    "CHOICE Zmodem\n"
    "CHOICE Xmodem\n"
    "CHOICE Kermit\n"
    "VOTE 3 1\n"
    "VOTE 4 1\n"
    "VOTE 5 2\n"
    "\n"
    "TOPIC Night or day?\n"
    "CHOICE Night\n"
    "CHOICE Day\n";

TEST(VotingFile, ReadsBackWhatItWrites) {
  std::vector<VoteTopic> topics;
  int bad = 0;
  ASSERT_TRUE(ParseVotingBooth(BOOTH, &topics, &bad));
  ASSERT_EQ(2u, topics.size());
  EXPECT_EQ("SYSOP", topics[0].By);
  EXPECT_EQ(3u, topics[0].Choices.size());
  EXPECT_EQ(1, VoteOf(topics[0], 4));
  EXPECT_EQ(0, VoteOf(topics[1], 4));
  std::vector<VoteTopic> again;
  ASSERT_TRUE(ParseVotingBooth(FormatVotingBooth(topics), &again, &bad));
  EXPECT_EQ(FormatVotingBooth(topics), FormatVotingBooth(again));
  EXPECT_TRUE(ParseVotingBooth("", &topics, &bad));
  EXPECT_TRUE(topics.empty());
  // A control code a sysop's editor left in the file reaches no caller.
  ASSERT_TRUE(ParseVotingBooth("TOPIC a\x1b[2Jb\r\nCHOICE x\r\nCHOICE y\r\n", &topics, &bad));
  EXPECT_EQ("a [2Jb", topics[0].Question);
  EXPECT_EQ("y", topics[0].Choices[1]);
}

TEST(VotingFile, DamageIsFoundWithItsLine) {
  struct Case {
    const char *text;
    int line;
  } cases[] = {
      {"CHOICE orphan\n", 1},                                    // before any topic
      {"TOPIC q\nCHOICE a\nCHOICE b\nVOTE 1 3\n", 4},            // no such choice
      {"TOPIC q\nCHOICE a\nCHOICE b\nVOTE 1 1\nVOTE 1 2\n", 5},  // a second vote
      {"TOPIC q\nCHOICE a\nCHOICE b\nVOTE x 1\n", 4},            // no voter
      {"TOPIC q\nCHOICE a\nTOPIC r\nCHOICE a\nCHOICE b\n", 3},   // one choice
      {"TOPIC q\nCHOICE a\n", 2},                                // one choice, at the end
      {"TOPIC q\nCHOICE a\nCHOICE b\nVOTE 1 1\nCHOICE c\n", 5},  // a choice after votes
      {"TOPIC q\nCHOICE a\nCHOICE b\nBALLOT 1 1\n", 4},          // unknown word
  };
  for (const Case &c : cases) {
    std::vector<VoteTopic> topics;
    int bad = 0;
    EXPECT_FALSE(ParseVotingBooth(c.text, &topics, &bad)) << c.text;
    EXPECT_EQ(c.line, bad) << c.text;
  }
}

TEST(VotingFile, TheChartShowsEachShare) {
  std::vector<VoteTopic> topics;
  int bad = 0;
  ASSERT_TRUE(ParseVotingBooth(BOOTH, &topics, &bad));
  std::vector<std::string> chart = VoteChart(topics[0], 30);
  ASSERT_EQ(3u, chart.size());
  EXPECT_EQ(" 1  Zmodem                   " + std::string(20, '#') + std::string(10, ' ') + "     2  67%", chart[0]);
  EXPECT_EQ(" 2  Xmodem                   " + std::string(10, '#') + std::string(20, ' ') + "     1  33%", chart[1]);
  EXPECT_EQ(" 3  Kermit                   " + std::string(30, ' ') + "     0   0%", chart[2]);
  // No votes at all: empty bars, no division by zero.
  EXPECT_EQ(" 1  Night                    " + std::string(30, ' ') + "     0   0%", VoteChart(topics[1], 30)[0]);
}

class Voting : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    Caller.RecordNumber = 7;
    Caller.User.SecurityLevel = 20;
  }
  std::vector<VoteTopic> Booth() {
    std::vector<VoteTopic> topics;
    int bad = 0;
    EXPECT_TRUE(ParseVotingBooth(dir->Read("VOTING.DAT"), &topics, &bad)) << bad;
    return topics;
  }
};

TEST_F(Voting, OneVotePerCallerAndTopic) {
  dir->Write("VOTING.DAT", BOOTH);
  std::string out = Run("V", "1\r2\r\r");
  EXPECT_NE(std::string::npos, out.find(" 1  Best protocol?")) << out;
  EXPECT_EQ(std::string::npos, out.find("(N)ew Topic"));  // below the topic level
  EXPECT_NE(std::string::npos, out.find("Thank You for Voting.")) << out;
  EXPECT_NE(std::string::npos, out.find(" 2  Xmodem                   " + std::string(15, '#'))) << out;
  EXPECT_EQ(2, VoteOf(Booth()[0], 7));
  EXPECT_NE(std::string::npos, Log().find("Voted on Topic 1"));

  // Again: the list marks it, the topic shows the results, no second vote.
  out = Run("V", "1\r1\r\r");
  EXPECT_NE(std::string::npos, out.find("Best protocol?  (voted)")) << out;
  EXPECT_EQ(std::string::npos, out.find("Your Vote"));
  EXPECT_EQ(2, VoteOf(Booth()[0], 7));
  EXPECT_EQ(4u, Booth()[0].Votes.size());

  // Answers that are no choice or no topic count nothing.
  out = Run("V", "2\r7\r9\rX\r\r");
  EXPECT_NE(std::string::npos, out.find("Choose a Number from 1-2."));
  EXPECT_NE(std::string::npos, out.find("No Such Topic!"));
  EXPECT_EQ(0, VoteOf(Booth()[1], 7));
}

TEST_F(Voting, NewTopicsFromTheTopicLevelOn) {
  // An empty booth; N is no command below the level.
  std::string out = Run("V", "N\r\r");
  EXPECT_NE(std::string::npos, out.find("No Topics to Vote on Yet."));
  EXPECT_NE(std::string::npos, out.find("No Such Topic!"));
  EXPECT_FALSE(FileExists("VOTING.DAT"));

  Caller.User.SecurityLevel = 100;
  out = Run("V", "N\rLunch?\rPizza\r\rY\r\r");  // one choice only
  EXPECT_NE(std::string::npos, out.find("A Topic Needs Two Choices at Least")) << out;
  out = Run("V", "N\rLunch\x1b[2J?\rPizza\rSoup\r\rY\r1\r2\r\r");
  EXPECT_NE(std::string::npos, out.find("Topic Added.")) << out;
  std::vector<VoteTopic> topics = Booth();
  ASSERT_EQ(1u, topics.size());
  EXPECT_EQ(std::string::npos, topics[0].Question.find('\x1b'));  // ESC kept out of the file
  EXPECT_EQ("JOHN SMITH", topics[0].By);
  EXPECT_EQ((std::vector<std::string>{"Pizza", "Soup"}), topics[0].Choices);
  EXPECT_EQ(2, VoteOf(topics[0], 7));
}

TEST_F(Voting, ADamagedBoothIsToldAndLeftAsItIs) {
  const std::string damaged = "TOPIC q\nCHOICE a\nCHOICE b\nVOTE 1 9\n";
  dir->Write("VOTING.DAT", damaged);
  Caller.User.SecurityLevel = 100;
  std::string out = Run("V", "N\r\r");
  EXPECT_NE(std::string::npos, out.find("The Voting Booth is Damaged!  Please Tell the SysOp.")) << out;
  EXPECT_EQ(damaged, dir->Read("VOTING.DAT"));
  EXPECT_NE(std::string::npos, Log().find("Voting Booth Damaged, VOTING.DAT Line 4")) << Log();
}

TEST_F(Voting, AVoteWhileAnotherNodeHoldsTheBoothIsRefused) {
  dir->Write("VOTING.DAT", BOOTH);
  BoothLockWaitMs = 20;
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "VOTING.LCK", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileLockRegion(&other, 0, 1));
  std::string out = Run("V", "2\r1\r\r");
  EXPECT_NE(std::string::npos, out.find("The Voting Booth is Busy on another Node, Try Again.")) << out;
  EXPECT_EQ(BOOTH, dir->Read("VOTING.DAT"));
  FileClose(&other);
  BoothLockWaitMs = 10000;
}

}  // namespace

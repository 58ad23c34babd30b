// The join command: where the target comes from, the checks in their
// order with their texts, the log line and the news file once per call.
#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "call/state.h"
#include "conference/conference.h"
#include "terminal/termstate.h"

namespace {

class JoinTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    std::vector<std::string> names(200, "");
    for (int i = 0; i < 200; i++) names[static_cast<size_t>(i)] = "Conference " + std::to_string(i);
    names[0] = "Main Board";
    names[5] = "Amiga Users";
    names[7] = "Support";
    std::vector<std::string> news(200, "");
    news[0] = "NEWS0";
    news[7] = "NEWS7";
    WriteConferences(names, news);
    dir->Write("NEWS0", "Main board news\r\n");
    dir->Write("NEWS7", "Support news\r\n");
    Caller.RegisteredFlags.assign(200, 'X');
    Caller.RegisteredFlags[5] = ' ';
    Caller.RegisteredFlags[100] = ' ';
  }
  /* Be in conference n, with nothing sent or logged yet. */
  void Be(int n) {
    ASSERT_EQ(0, OpenConference(n));
    Sent();
  }
  /* The command line as the dispatcher leaves it: the answer and its
  ** words. */
  void CommandLine(const std::string &line) {
    Term.InputBuffer = line;
    Term.WordCount = 0;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == ';')) i++;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != ';') i++;
      if (i > start) Term.InputWords[static_cast<size_t>(Term.WordCount++)] = line.substr(start, i - start);
    }
  }
};

}  // namespace

TEST_F(JoinTest, WhatAnArgumentNames) {
  struct Case {
    const char *argument;
    int current;
    int target;
    int byName;
  } cases[] = {
      {"+", 199, 200, 0},                   // no wrap: the checks refuse it
      {"-", 0, -1, 0},     {"+", 4, 5, 0},  // no skipping of unregistered numbers
      {"7", 0, 7, 0},      {"12", 0, 12, 0},
      {"7;R", 0, 7, 0},    {"amig", 0, 5, 1},  // a substring of the name, any case
      {"sUPP", 0, 7, 1},   {"s", 0, 5, 1},     // a single letter is a name: first "S" is in "Amiga Users"
      {"3PORT", 0, -1, 1},                     // digit and letter: a name, and none holds it
      {"1a", 0, -1, 1},    {"#", 3, 0, 0},     // a lone other character is conference 0
      {"++", 3, 0, 0},     {"99999999999", 0, 100000, 0},
  };
  for (const Case &c : cases) {
    int byName = -1;
    EXPECT_EQ(c.target, JoinTarget(c.argument, c.current, &byName)) << c.argument;
    EXPECT_EQ(c.byName, byName) << c.argument;
  }
}

TEST_F(JoinTest, TheArgumentFollowsTheFirstBlankOrSemicolon) {
  EXPECT_EQ("5", JoinArgumentOf("J 5"));
  EXPECT_EQ("5;R", JoinArgumentOf("J;5;R"));
  EXPECT_EQ("amiga users", JoinArgumentOf("j amiga users"));
  EXPECT_EQ("7", JoinArgumentOf("J  ;7"));  // separators in a row count as one
  EXPECT_EQ("", JoinArgumentOf("J"));
}

TEST_F(JoinTest, ChecksInTheirOrder) {
  struct Case {
    int current;
    const char *line;
    const char *shown;  // after the command line
    int after;
    const char *logged;
  } cases[] = {
      {199, "J +", "\r\nInvalid Conference Number!\r\n\r\n", 199, nullptr},
      {0, "J -", "\r\nInvalid Conference Number!\r\n\r\n", 0, nullptr},
      {0, "J 200", "\r\nInvalid Conference Number!\r\n\r\n", 0, nullptr},
      {4, "J +", "\r\nYou do not have access to that Conference!\r\n\r\n", 4, nullptr},
      {0, "J AMIGA", "\r\nYou do not have access to that Conference!\r\n\r\n", 0, nullptr},
      {0, "J nowhere", "\r\nInvalid Conference Name!\r\n\r\n", 0, nullptr},
      {3, "J 3", "\r\n", 3, nullptr},  // already there: nothing shown or logged
      {0, "J 7", "\r\nJoined Conference: Support (7).\r\n\r\nSupport news\r\n\r\n", 7,
       "Joined Conference: Support (7)"},
      {7, "J main", "\r\nJoined Conference: Main Board (0).\r\n\r\n", 0, "Joined Conference: Main Board (0)"},
      {0, "J 12", "\r\nJoined Conference: Conference 12 (12).\r\n\r\n", 12, "Joined Conference: Conference 12 (12)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Be(c.current);
    Caller.NewsShownFlags.assign(200, ' ');
    int32_t entries = LogEntryCount;
    CommandLine(c.line);
    JoinConference(0);
    EXPECT_EQ(c.shown, Sent());
    EXPECT_EQ(c.after, Caller.CurrentConference);
    if (c.logged) {
      EXPECT_EQ(entries + 1, LogEntryCount);
      EXPECT_TRUE(Logged("   " + std::string(c.logged)));
    } else {
      EXPECT_EQ(entries, LogEntryCount);
    }
  }
}

TEST_F(JoinTest, AConferenceThatIsNotInTheFileIsNotAvailable) {
  // Registered, but the file holds 200 records only up to what it has:
  // cut it to 10 conferences.
  dir->Write("CNAMES.DAT", dir->Read("CNAMES.DAT").substr(0, 10 * CONFERENCE_RECORD_SIZE));
  Be(9);
  CommandLine("J +");
  JoinConference(0);
  EXPECT_EQ("\r\nThat Conference is not Available!\r\n\r\n", Sent());
  EXPECT_EQ(9, Caller.CurrentConference);
  EXPECT_EQ("Conference 9", Conference.CurrentConferenceRecord.Name);
}

TEST_F(JoinTest, NewsOnTheFirstJoinOfTheCallOnly) {
  Be(0);
  CommandLine("J 7");
  JoinConference(0);
  EXPECT_NE(std::string::npos, Sent().find("Support news"));
  CommandLine("A");
  JoinConference(1);
  EXPECT_EQ(std::string::npos, Sent().find("news"));  // conference 0 never shows it here
  CommandLine("J 7");
  JoinConference(0);
  std::string again = Sent();
  EXPECT_NE(std::string::npos, again.find("Joined Conference: Support (7)."));
  EXPECT_EQ(std::string::npos, again.find("Support news"));
}

TEST_F(JoinTest, TheQuestionWhenTheLineHasNoArgument) {
  dir->Write("CNFLIST", "0 Main Board\r\n7 Support\r\n");
  Be(0);
  // Enter: stay here.
  CommandLine("J");
  Type("\r");
  JoinConference(0);
  EXPECT_EQ(
      "\r\n0 Main Board\r\n7 Support\r\n\r\n"
      "Enter Conference #/Name to Join, (+/-), (Enter)=stay here? \r\n\r\n",
      Sent());
  EXPECT_EQ(0, Caller.CurrentConference);
  // A stacked answer (J~support typed at the command prompt) answers it at once.
  CommandLine("J");
  Term.StackedInput = "support";
  JoinConference(0);
  std::string shown = Sent();
  EXPECT_NE(std::string::npos, shown.find("(Enter)=stay here? support\r\n"));
  EXPECT_NE(std::string::npos, shown.find("Joined Conference: Support (7)."));
  EXPECT_EQ(7, Caller.CurrentConference);
}

TEST_F(JoinTest, TheMainBoardCommandIgnoresTheLine) {
  Be(7);
  CommandLine("A 12");
  JoinConference(1);
  EXPECT_EQ("\r\nJoined Conference: Main Board (0).\r\n\r\n", Sent());
  EXPECT_EQ(0, Caller.CurrentConference);
  // Without a registration in conference 0 the main board is refused too.
  Be(7);
  Caller.RegisteredFlags[0] = ' ';
  JoinConference(1);
  EXPECT_EQ("\r\nYou do not have access to that Conference!\r\n\r\n", Sent());
  EXPECT_EQ(7, Caller.CurrentConference);
}

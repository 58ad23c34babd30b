// Caller log viewing (1) and search (10): the node question, newest line
// first, the colours, paging, and the search by entries.
#include "info/callerlogview.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "infofixture.h"
#include "terminal/termstate.h"

static std::string Line(const std::string &text, int mainLine = 0) {
  return BuildCallerLogEntry("10:00", mainLine, text);
}
static std::string Separator() { return Line(std::string(85, '*'), 1); }
// How a line is shown: without its CR LF and the blanks at its end.
static std::string Shown(const std::string &entry) {
  std::string s = entry.substr(0, 77);
  return s.erase(s.find_last_not_of(' ') + 1) + "\r\n";
}

TEST(CallerLogColours, TheFirstGroupWithAMatchingPrefixDecides) {
  struct Case {
    std::string text;
    int mainLine;
    TextColor colour;
  } cases[] = {
      {"Wrong Password!", 0, COLOR_RED},
      {"User's Name is in the Aliases File!", 0, COLOR_RED},
      {"(Alt-L) Lock Out", 0, COLOR_RED},  // red before the yellow "("
      {"Event # 1 Running", 0, COLOR_RED},
      {"Security Level 5 not in Limits File!", 0, COLOR_RED},
      {"(Local) Note", 0, COLOR_YELLOW},
      {"Viewed Callers Log of Node 2", 0, COLOR_YELLOW},
      {"Searched Callers Log of Node 2 for (X)", 0, COLOR_YELLOW},
      {"Viewed Text File (/TMP/X)", 0, COLOR_YELLOW},
      {"File Does Not Exist! (/TMP/X)", 0, COLOR_YELLOW},
      {"Insufficient Security to View Bulletin # 3!", 0, COLOR_GREEN},
      {"Back from Door", 0, COLOR_GREEN},
      {"Invalid Bulletin", 0, COLOR_MAGENTA},
      {"Upload: X", 0, COLOR_MAGENTA},
      {std::string(85, '*'), 1, COLOR_CYAN},
      {"12/20/91 JOHN SMITH (2400) (Non) (Sec 20)", 1, COLOR_WHITE},
      {"Viewed Bulletin # 2", 0, COLOR_WHITE},
      {"wrong password!", 0, COLOR_WHITE},  // case matters
      {"", 0, COLOR_WHITE},
  };
  for (const Case &c : cases) {
    std::string line = Line(c.text, c.mainLine).substr(0, 77);
    EXPECT_EQ(c.colour, LogLineColour(line)) << c.text;
    // The same whether or not the padding is still there.
    EXPECT_EQ(c.colour, LogLineColour(line.substr(0, line.find_last_not_of(' ') + 1))) << c.text;
  }
}

class CallerLogs : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    Caller.User.SecurityLevel = 100;  // the level of 1 and 10
  }
  void WriteLog(int node, const std::vector<std::string> &lines) {
    std::string bytes;
    for (const std::string &l : lines) bytes += l;
    dir->Write("CALLER" + std::to_string(node), bytes);
  }
  // Node 2's log: a call before the first separator, then two calls.
  std::vector<std::string> TwoCalls() {
    return {Line("12/18/91 OLD CALLER (2400) (Non) (Sec 10)", 1),
            Line("Viewed Bulletin # 1"),
            Separator(),
            Line("12/19/91 JOHN SMITH (2400) (Non) (Sec 20)", 1),
            Line("Viewed Bulletin # 2"),
            Line("12/19/91 JOHN SMITH Logged Off", 1),
            Separator(),
            Line("12/20/91 JANE DOE (9600) (Color) (Sec 20)", 1),
            Line("Wrong Password!"),
            Line("12/20/91 JANE DOE Logged Off", 1),
            Separator()};
  }
  const std::string searchPrompt = "Text to Search for in an Entry, (&, (), | Allowed), (Enter)=abort? ";
  // What a search of node 2's log shows for an expression.
  std::string Search(const std::string &expression) {
    std::string out = Run("10 2", expression + "\r");
    std::string head = "\r\n" + searchPrompt + expression + "\r\n\r\n";
    EXPECT_EQ(head, out.substr(0, head.size()));
    return out.substr(head.size());
  }
};

TEST_F(CallerLogs, ViewShowsTheNewestLineFirstAndIsLogged) {
  std::vector<std::string> log = TwoCalls();
  WriteLog(2, log);
  std::string expected = "\r\n";
  for (size_t i = log.size(); i-- > 0;) expected += Shown(log[i]);
  EXPECT_EQ(expected + "\r\n", Run("1 2"));
  EXPECT_EQ((std::vector<std::string>{"Viewed Callers Log of Node 2"}), LogTexts());

  // The question form.
  EXPECT_EQ("\r\nView Which Node's Callers Log, (Enter)=abort? 2\r\n" + expected + "\r\n", Run("1", "2\r"));
}

TEST_F(CallerLogs, TheViewOfALogOfSeveralChunksMissesNoLine) {
  // 1,203 lines: read as chunks of 500, 500 and 203, newest first.
  std::vector<std::string> log;
  for (int i = 0; i < 1203; i++) log.push_back(i % 7 == 6 ? Separator() : Line("Line " + std::to_string(i)));
  WriteLog(2, log);
  Caller.User.PageLength = 0;
  std::string expected = "\r\n";
  for (size_t i = log.size(); i-- > 0;) expected += Shown(log[i]);
  EXPECT_EQ(expected + "\r\n", Run("1 2"));
}

TEST_F(CallerLogs, NoNodeOrANodeOutsideTheSystemEndsQuietly) {
  WriteLog(2, TwoCalls());
  for (const char *line : {"1 0", "1 4", "1 x", "1 -2", "10 4"}) EXPECT_EQ("\r\n", Run(line)) << line;
  EXPECT_EQ("\r\nView Which Node's Callers Log, (Enter)=abort? \r\n", Run("1", "\r"));
  EXPECT_EQ("\r\nSearch Through Which Node's Callers Log, (Enter)=abort? \r\n", Run("10", "\r"));
  // No expression: nothing searched.
  EXPECT_EQ("\r\n" + searchPrompt + "\r\n", Run("10 2", "\r"));
  EXPECT_EQ("", Log());
}

TEST_F(CallerLogs, AMissingLogIsMadeEmptyAndShowsNothing) {
  EXPECT_EQ("\r\n\r\n", Run("1 3"));
  EXPECT_TRUE(dir->Exists("CALLER3"));
  EXPECT_EQ(0, dir->Size("CALLER3"));
  EXPECT_EQ("\r\n", Search("JOHN"));
}

TEST_F(CallerLogs, LinesAreShownInTheirColoursAndAsTheyAre) {
  Caller.TerminalType = TerminalKind::AnsiColour;
  WriteLog(2, {Separator(), Line("Wrong Password!"), Line("User typed $CLS$ and \x1b[2J")});
  std::string out = Run("1 2");
  EXPECT_NE(std::string::npos, out.find(std::string("\x1b[37;1m") + "10:00    User typed $CLS$ and  [2J\r\n"));
  EXPECT_NE(std::string::npos, out.find(std::string("\x1b[31;1m") + "10:00    Wrong Password!\r\n"));
  EXPECT_NE(std::string::npos, out.find(std::string("\x1b[36;1m") + "10:00 " + std::string(71, '*') + "\r\n"));
  EXPECT_EQ(std::string::npos, out.find("\x0c"));
}

TEST_F(CallerLogs, TheListingPagesAndStopsAtNo) {
  std::vector<std::string> log;
  for (int i = 0; i < 30; i++) log.push_back(Line("Line " + std::to_string(i)));
  WriteLog(2, log);
  std::string out = Run("1 2", "n");
  // 24-line pages: 22 lines, the prompt; No ends the listing.
  EXPECT_NE(std::string::npos, out.find("Line 8\r\nMore: (Y)es, (N)o, (C)ontinuous, (F)lag Files, (V)iew File? "));
  EXPECT_EQ(std::string::npos, out.find("Line 7"));
  EXPECT_EQ(0, Term.LineCount);
  // Continuous: no more prompts, and it ends with the listing.
  out = Run("1 2", "c");
  EXPECT_NE(std::string::npos, out.find("Line 0\r\n"));
  EXPECT_EQ(1, Count(out, "More:"));
  EXPECT_EQ(0, Term.MoreOff);
}

TEST_F(CallerLogs, TheSearchShowsEachMatchingCallNewestLineFirst) {
  std::vector<std::string> log = TwoCalls();
  WriteLog(2, log);
  const std::string john = Shown(log[5]) + Shown(log[4]) + Shown(log[3]) + Shown(log[2]);
  const std::string jane = Shown(log[9]) + Shown(log[8]) + Shown(log[7]) + Shown(log[6]);
  // Terms on different lines of one call; any case.
  EXPECT_EQ(john + "\r\n", Search("john&bulletin # 2"));
  EXPECT_EQ("Searched Callers Log of Node 2 for (JOHN&BULLETIN # 2)", LogTexts().back());
  EXPECT_EQ(jane + john + "\r\n", Search("JANE | JOHN"));
  EXPECT_EQ(jane + "\r\n", Search("(john|jane)&wrong"));
  // The lines before the first separator belong to no entry.
  EXPECT_EQ("\r\n", Search("OLD CALLER"));
  // Operators only: no terms, nothing holds.
  EXPECT_EQ("\r\n", Search("&|()"));
}

TEST_F(CallerLogs, TheNewestLineIsSearchedButNotTheSearchersOwnLine) {
  // Node 2 is in a call: its newest line is no separator.
  WriteLog(2, {Separator(), Line("12/20/91 JANE DOE (9600) (Color) (Sec 20)", 1)});
  EXPECT_EQ(Shown(Line("12/20/91 JANE DOE (9600) (Color) (Sec 20)", 1)) + Shown(Separator()) + "\r\n", Search("JANE"));
  // This node's own log: the line that says it is searched is not judged.
  LogCaller(1, std::string(85, '*'));
  std::string out = Run("10 1", "searched\r");
  EXPECT_EQ(std::string::npos, out.find("Searched Callers Log of Node 1 for (SEARCHED)"));
}

TEST_F(CallerLogs, AnEntryOverTheChunkBoundaryIsJudgedAsOne) {
  // 1,000 lines: the chunks are lines 500-999 and 0-499; the call that
  // starts at line 495 has ALPHA at 497 and BRAVO at 503.
  std::vector<std::string> log;
  for (int i = 0; i < 1000; i++) {
    if (i % 50 == 45)
      log.push_back(Separator());
    else
      log.push_back(Line("Filler " + std::to_string(i)));
  }
  log[497] = Line("Alpha was here");
  log[503] = Line("Bravo was here");
  WriteLog(2, log);
  Caller.User.PageLength = 0;
  std::string expected;
  for (int i = 544; i >= 495; i--) expected += Shown(log[static_cast<size_t>(i)]);
  EXPECT_EQ(expected + "\r\n", Search("alpha&bravo"));
}

TEST_F(CallerLogs, TheSearchStopsAtCtrlXOrAtNo) {
  // The one matching call is older than the first 350 lines.
  std::vector<std::string> log = {Separator(), Line("Target call")};
  for (int i = 0; i < 400; i++) log.push_back(i % 10 == 0 ? Separator() : Line("Other " + std::to_string(i)));
  WriteLog(2, log);
  EXPECT_EQ(Shown(log[1]) + Shown(log[0]) + "\r\n", Search("target"));
  EXPECT_EQ("\r\n" + searchPrompt + "target\r\n\r\n\r\n", Run("10 2", "target\r\x18"));

  // No at the More prompt inside a long matching call ends the search.
  std::vector<std::string> two = {Separator(), Line("Match older")};
  two.push_back(Separator());
  for (int i = 0; i < 30; i++) two.push_back(Line("Match newer " + std::to_string(i)));
  WriteLog(2, two);
  std::string out = Run("10 2", "match\rn");
  EXPECT_NE(std::string::npos, out.find("More: (Y)es, (N)o, (C)ontinuous, (F)lag Files, (V)iew File? "));
  EXPECT_EQ(std::string::npos, out.find("Match older"));
}

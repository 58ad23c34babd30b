// The scan marks: the registration display, the grid editor, the yes/no
// walk over the registered conferences, and the method question of M.
#include "conference/scan.h"

#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "call/state.h"
#include "conference/conference.h"
#include "terminal/termstate.h"
#include "users/usercommands.h"

namespace {

class ScanTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Amiga Users", "Support", "Trading Post"});
    Caller.RegisteredFlags.assign(200, ' ');
    Caller.ScanFlags.assign(200, ' ');
  }
  // Flags with 'X' at the given conferences.
  static std::string Flags(std::initializer_list<int> marked) {
    std::string f(200, ' ');
    for (int c : marked) f[static_cast<size_t>(c)] = 'X';
    return f;
  }
};

const std::string RULER = "              (01234567890123456789012345678901234567890123456789)";

}  // namespace

TEST_F(ScanTest, RegistrationsAndMarksAreShownInLabelledRows) {
  Caller.RegisteredFlags = Flags({0, 1, 49, 50, 199});
  Caller.ScanFlags = Flags({1, 149});
  ShowConferenceFlags();
  std::string row = std::string(50, ' ');
  auto with = [&](std::initializer_list<int> at) {
    std::string r = row;
    for (int i : at) r[static_cast<size_t>(i)] = 'X';
    return r;
  };
  EXPECT_EQ("Registered In Conferences:\r\n" + RULER + "\r\n" + "Confs 000-049: " + with({0, 1, 49}) + "\r\n" +
                "Confs 050-099: " + with({0}) + "\r\n" + "Confs 100-149: " + row + "\r\n" +
                "Confs 150-199: " + with({49}) + "\r\n\r\n" + "Conferences To Scan:\r\n" + RULER + "\r\n" +
                "Confs 000-049: " + with({1}) + "\r\n" + "Confs 050-099: " + row + "\r\n" +
                "Confs 100-149: " + with({49}) + "\r\n" + "Confs 150-199: " + row + "\r\n",
            Sent());
}

TEST_F(ScanTest, FlagsNotYetLoadedReadAsBlanks) {
  Caller.RegisteredFlags.clear();
  Caller.ScanFlags = "X";
  EXPECT_EQ("X" + std::string(49, ' '), FlagRowOf(Caller.ScanFlags, 1));
  EXPECT_EQ(std::string(50, ' '), FlagRowOf(Caller.ScanFlags, 2));
  EXPECT_EQ(std::string(50, ' '), FlagRowOf(Caller.RegisteredFlags, 4));
  EXPECT_EQ(std::string(50, ' '), FlagRowOf(Caller.ScanFlags, 5));  // no such row
}

TEST_F(ScanTest, AnsiCallersSeeTheRowOneColumnRight) {
  std::string flags = Flags({50, 99});
  std::string row = "X" + std::string(48, ' ') + "X";
  ShowFlagRow(2, flags);
  EXPECT_EQ(RULER + "\r\n              (" + row + ")\r\n", Sent());
  Caller.TerminalType = TerminalKind::AnsiMono;  // black and white: no colours to strip
  ShowFlagRow(2, flags);
  EXPECT_EQ(" " + RULER + "\r\n               (" + row + ")\r\n", Sent());
}

TEST_F(ScanTest, TheGridEditorStoresEachRowAsTyped) {
  Caller.ScanFlags = Flags({0, 3, 60, 120, 199});
  // Row 1: any key marks (entered as X), blanks place the marks, and a short
  // answer leaves the rest of the row blank.  Row 2: Enter keeps the row.
  // Row 3: a line of blanks is an answer and clears the row.  Row 4: typed
  // and erased, then Enter: nothing is kept.
  Type("  x  X-\r\r" + std::string(10, ' ') + "\rab\b\b\r");
  EditScanGrid();
  std::string shown = Sent();
  EXPECT_EQ(
      0u, shown.find("Place an 'X' Below a Conference # to Scan/Auto Read that Conference.\r\n\r\n" + RULER + "\r\n"));
  EXPECT_EQ(4u, Count(shown, RULER));
  EXPECT_EQ(1u, Count(shown, "Confs 000-049? "));
  EXPECT_EQ(1u, Count(shown, "Confs 150-199? "));
  EXPECT_NE(std::string::npos, shown.find("  XX"));  // what is typed is echoed as it is stored
  EXPECT_EQ(std::string::npos, shown.find("x"));
  EXPECT_EQ(Flags({2, 5, 6, 60}), Caller.ScanFlags);
  // The options last the grid only.
  EXPECT_EQ(0, Term.MarkWithX);
  EXPECT_EQ(0, Term.KeepLeadingSpace);
}

TEST_F(ScanTest, TheGridEditorMakesWholeFlagsFromNone) {
  Caller.ScanFlags.clear();
  Type("\r\r\rX\r");
  EditScanGrid();
  EXPECT_EQ(Flags({150}), Caller.ScanFlags);
}

TEST_F(ScanTest, TheYesNoWalkOffersEachRegisteredConference) {
  Caller.RegisteredFlags = Flags({0, 1, 3});
  Caller.ScanFlags = Flags({0, 3});
  ASSERT_EQ(0, OpenConference(2));
  Sent();
  // 0: Enter keeps the mark; 1: y marks; 3: n unmarks.
  Type("\ry\rn\r");
  AskScanConferences();
  std::string shown = Sent();
  EXPECT_EQ(0u, shown.find("\r\nScan Main Board (0) Conference, (Q)uit? Y"));
  EXPECT_NE(std::string::npos, shown.find("Scan Amiga Users (1) Conference, (Q)uit? N"));
  EXPECT_NE(std::string::npos, shown.find("Scan Trading Post (3) Conference, (Q)uit? Y"));
  EXPECT_EQ(std::string::npos, shown.find("Support (2)"));  // not registered: not offered
  EXPECT_EQ(Flags({0, 1}), Caller.ScanFlags);
  EXPECT_EQ(2, Caller.CurrentConference);  // back where he was
  EXPECT_EQ("Support", Conference.CurrentConferenceRecord.Name);
}

TEST_F(ScanTest, EnterOnEveryPromptChangesNothing) {
  Caller.RegisteredFlags = Flags({0, 1, 2, 3});
  Caller.ScanFlags = Flags({1, 2});
  Type("\r\r\r\r");
  AskScanConferences();
  EXPECT_EQ(Flags({1, 2}), Caller.ScanFlags);
  EXPECT_EQ(4u, Count(Sent(), "Conference, (Q)uit? "));
}

TEST_F(ScanTest, QuitEndsTheWalkAtOnce) {
  Caller.RegisteredFlags = Flags({0, 1, 2});
  Caller.ScanFlags = Flags({});
  ASSERT_EQ(0, OpenConference(1));
  Sent();
  Type("q\ry\r");
  AskScanConferences();
  std::string shown = Sent();
  EXPECT_EQ(1u, Count(shown, "Conference, (Q)uit? "));
  EXPECT_EQ(std::string::npos, shown.find("There are no Conferences"));
  EXPECT_EQ(Flags({}), Caller.ScanFlags);
  EXPECT_EQ(1, Caller.CurrentConference);
  EXPECT_EQ(2, FakeSerialPending());  // "y\r" was not read
}

TEST_F(ScanTest, ARegisteredConferenceMissingFromTheFileEndsTheWalk) {
  Caller.RegisteredFlags = Flags({1, 7, 2});
  Type("y\ry\r");
  AskScanConferences();
  std::string shown = Sent();
  EXPECT_EQ(2u, Count(shown, "Conference, (Q)uit? "));
  EXPECT_EQ(std::string::npos, shown.find("(7)"));
  EXPECT_EQ(Flags({1, 2}), Caller.ScanFlags);
  EXPECT_EQ(0, Caller.CurrentConference);

  // The first registered conference is missing: nothing offered at all.
  Caller.RegisteredFlags = Flags({9});
  AskScanConferences();
  EXPECT_EQ("\r\nThere are no Conferences Available to You!\r\n\r\n", Sent());
}

TEST_F(ScanTest, NoRegistrationsNoPrompt) {
  Type("y\r");
  AskScanConferences();
  EXPECT_EQ("\r\nThere are no Conferences Available to You!\r\n\r\n", Sent());
  EXPECT_EQ(2, FakeSerialPending());
}

TEST_F(ScanTest, TheMethodQuestionOfTheScanCommand) {
  Caller.RegisteredFlags = Flags({0, 2});
  // Enter: the yes/no walk.
  Type("\ry\ry\r");
  EXPECT_EQ(1, CommandScanSelection());
  std::string shown = Sent();
  EXPECT_EQ(0u, shown.find("Use 'Yes/No' Update Method? Y\r\n\r\nScan Main Board (0)"));
  EXPECT_EQ(Flags({0, 2}), Caller.ScanFlags);
  // N: the grid.
  Type("n\r X\r\r\r\r");
  EXPECT_EQ(1, CommandScanSelection());
  shown = Sent();
  EXPECT_NE(std::string::npos, shown.find("Place an 'X' Below"));
  EXPECT_EQ(std::string::npos, shown.find("Scan Main Board"));
  EXPECT_EQ(Flags({1}), Caller.ScanFlags);
  EXPECT_EQ("\r\n\r\n", shown.substr(shown.size() - 4));  // the command's line end
}

// Display files: lines, colours, breaks, More prompts and redisplay.
#include "display/displayfile.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include "call/state.h"
#include "displayfixture.h"
#include "terminal/termstate.h"

// Runs StripColor on single lines and DisplayFile on small files written to the test directory,
// then compares the bytes sent, the result and the state left in Term and CallTime. DisplayFile
// gives 0 when the text ran to its end and 1 when the file is missing or the caller stopped it.
// Answers are typed ahead, because the display reads them while it runs, and Sent is taken
// afterwards. With 24-line pages the prompt falls due at 22 lines, so a 30-line file crosses it
// once.
class DisplayFiles : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // Below the fixture's 20, so that the More prompt offers no file commands and its exact text
    // can be searched for.
    Caller.User.SecurityLevel = 10;
  }
  // A file of n lines "Line 1" ... "Line n", CR LF ended.
  void WriteLines(const std::string &name, int n, const std::string &first = "") {
    std::string text = first;
    for (int i = 1; i <= n; i++) text += "Line " + std::to_string(i) + "\r\n";
    dir->Write(name, text);
  }
  // The count includes the dot entries and the descriptor opendir itself holds, so only the
  // difference between two calls means anything.
  static int OpenDescriptors() {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    while (readdir(d)) n++;
    closedir(d);
    return n;
  }
};

TEST_F(DisplayFiles, StripColorTakesOnlyColourSequences) {
  // The last but one literal is split because A is a hex digit: written in one piece, the escape
  // would take it in.
  struct Case {
    const char *line, *stripped;
  } cases[] = {
      {"\x1b[1;31mRed\x1b[0m", "Red"},
      {"\x1b[0m\x1b[1m\x1b[44;37mx", "x"},                         // adjacent ones all go
      {"\x1b[2J\x1b[5;10HAt\x1b[K", "\x1b[2J\x1b[5;10HAt\x1b[K"},  // cursor and erase stay
      {"\x1b[m\x1b[;m", ""},
      {"\x1b[31", "\x1b[31"},  // unfinished: kept
      {"\x1b\x1b[32mA",
       "\x1b"
       "A"},
      {"50% [1m]", "50% [1m]"},
  };
  for (const Case &c : cases) {
    std::string line = c.line;
    StripColor(&line);
    EXPECT_EQ(c.stripped, line);
  }
}

TEST_F(DisplayFiles, AMissingFileShowsNothingAndEndsTheOneDisplayOptions) {
  // Every option starts opposite to its resting value, so the checks below fail if the
  // missing-file path returns without resetting them.
  Term.MoreOff = 1;
  Term.BreakAllowed = 0;
  Term.NoGraphicsVariant = 1;
  Term.NoSecurityVariant = 1;
  CallTime.TimeCheckSuspended = 1;
  EXPECT_EQ(1, DisplayFile("NOSUCH"));
  EXPECT_EQ("", Sent());
  EXPECT_EQ(0, Term.MoreOff);
  EXPECT_EQ(1, Term.BreakAllowed);
  EXPECT_EQ(0, Term.NoGraphicsVariant);
  EXPECT_EQ(0, Term.NoSecurityVariant);
  EXPECT_EQ(0, CallTime.TimeCheckSuspended);
}

TEST_F(DisplayFiles, LinesAsDosTextFiles) {
  struct Case {
    const char *file;
    const char *shown;
    int lines;
  } cases[] = {
      {"One\r\nTwo\nThree", "One\r\nTwo\r\nThree", 2},  // CR LF, LF, no end
      {"Art\r\n\x1aSAUCE00 record", "Art\r\n", 1},      // Ctrl-Z ends the text
      {"$CLS$\r\n", "\x0c\r\n", 1},                     // only a code: an empty line
      {"bare\rCR\r\n", "bare\rCR\r\n", 1},
      {"", "", 0},
  };
  // The count restarts with each display: the empty file reports 0 although the case before it
  // left 1.
  for (const Case &c : cases) {
    dir->Write("FILE", c.file);
    EXPECT_EQ(0, DisplayFile("FILE")) << c.file;
    EXPECT_EQ(c.shown, Sent()) << c.file;
    EXPECT_EQ(c.lines, Term.LineCount) << c.file;
  }
  // A NUL ends no text and shows nothing.
  dir->Write("NULS", std::string("a\0b\r\n", 5));
  EXPECT_EQ(0, DisplayFile("NULS"));
  EXPECT_EQ("ab\r\n", Sent());
  EXPECT_EQ("NULS", Term.LastDisplayedFile);
}

TEST_F(DisplayFiles, LongLinesComeInPiecesWithoutLineEnds) {
  std::string longLine(300, 'x');
  dir->Write("LONG", longLine + "\r\nend\r\n");
  EXPECT_EQ(0, DisplayFile("LONG"));
  EXPECT_EQ(longLine + "\r\nend\r\n", Sent());
  EXPECT_EQ(2, Term.LineCount);  // the pieces of one line count once
}

TEST_F(DisplayFiles, ColoursForColourCallersStrippedForBlackAndWhite) {
  // Only MENUG exists while MENU is asked for, so both ANSI caller types must find the graphics
  // variant.
  dir->Write("MENUG", "\x1b[1;33mMain\x1b[0m \x1b[10;1HMenu\r\n");
  Caller.TerminalType = TerminalKind::AnsiColour;
  EXPECT_EQ(0, DisplayFile("MENU"));
  EXPECT_EQ("\x1b[37;1m\x1b[1;33mMain\x1b[0m \x1b[10;1HMenu\r\n\x1b[0m", Sent());
  Caller.TerminalType = TerminalKind::AnsiMono;
  EXPECT_EQ(0, DisplayFile("MENU"));
  EXPECT_EQ("Main \x1b[10;1HMenu\r\n", Sent());
}

TEST_F(DisplayFiles, TheMorePromptComesAfterAFullPage) {
  WriteLines("NEWS", 30);
  Type("Y");
  EXPECT_EQ(0, DisplayFile("NEWS"));
  std::string sent = Sent();
  size_t prompt = sent.find("More: (Y)es, (N)o, (C)ontinuous, (R)edisplay? ");
  ASSERT_NE(std::string::npos, prompt);
  EXPECT_LT(sent.find("Line 22\r\n"), prompt);
  EXPECT_GT(sent.find("Line 23\r\n"), prompt);
  EXPECT_EQ(1, Count(sent, "More:"));
  // 30 lines less the 22 before the prompt, as a Yes restarts the count.
  EXPECT_EQ(8, Term.LineCount);
}

TEST_F(DisplayFiles, MoreCodesInTheFile) {
  // $MORE$ prompts after its own line; $MOREOFF$ lasts for the rest of the file.
  dir->Write("A", "First$MORE$\r\nSecond\r\n");
  // Two lines never fill a page, so only the code can cause this prompt.
  Type("Y");
  EXPECT_EQ(0, DisplayFile("A"));
  std::string sent = Sent();
  EXPECT_LT(sent.find("First"), sent.find("More:"));
  EXPECT_LT(sent.find("More:"), sent.find("Second"));

  WriteLines("B", 40, "$MOREOFF$\r\n");
  EXPECT_EQ(0, DisplayFile("B"));
  EXPECT_EQ(0, Count(Sent(), "More:"));
  EXPECT_EQ(0, Term.MoreOff);
  WriteLines("C", 30);
  Type("Y");
  EXPECT_EQ(0, DisplayFile("C"));
  EXPECT_EQ(1, Count(Sent(), "More:"));
}

TEST_F(DisplayFiles, TheCallerStopsTheDisplay) {
  WriteLines("LIST", 30);
  Type("\x18");  // Ctrl-X typed ahead
  EXPECT_EQ(1, DisplayFile("LIST"));
  std::string sent = Sent();
  EXPECT_EQ("Line 1\r\n", sent);

  Type("N");
  EXPECT_EQ(1, DisplayFile("LIST"));
  sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("Line 22"));
  EXPECT_EQ(std::string::npos, sent.find("Line 23"));
}

TEST_F(DisplayFiles, BreakOffHoldsUntilTheFileEnds) {
  WriteLines("RULES", 30, "$BREAKOFF$\r\n");
  Type(
      "\x18"
      "N");  // Ctrl-X, then N at the prompt: both ignored
  EXPECT_EQ(0, DisplayFile("RULES"));
  std::string sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("More: (Y)es, (C)ontinuous, (R)edisplay? "));
  EXPECT_NE(std::string::npos, sent.find("Line 30"));
  EXPECT_EQ(1, Term.BreakAllowed);  // the next file may be stopped again
  WriteLines("NEXT", 30);
  Type("\x18");
  EXPECT_EQ(1, DisplayFile("NEXT"));
}

TEST_F(DisplayFiles, RedisplayStartsTheFileAgain) {
  WriteLines("BULL", 30);
  Type("RC");  // redisplay at the first prompt, continuous at the second
  EXPECT_EQ(0, DisplayFile("BULL"));
  std::string sent = Sent();
  EXPECT_EQ(2, Count(sent, "Line 1\r\n"));
  EXPECT_EQ(2, Count(sent, "More:"));
  EXPECT_EQ(1, Count(sent, "Line 30\r\n"));
  // The second run counts its page from the top again.
  size_t second = sent.find("Line 1\r\n", sent.find("More:"));
  EXPECT_LT(sent.find("Line 22\r\n", second), sent.find("More:", second));
  // The C answer set this to 1, and it must not outlast the file.
  EXPECT_EQ(0, Term.MoreOff);
}

TEST_F(DisplayFiles, TheFileIsClosedWhenTheCallEndsInTheMiddle) {
  WriteLines("LONG", 30);
  int before = OpenDescriptors();
  FakeSerialSetCarrier(0);
  EXPECT_EQ(0, ExitCodeOf([] { DisplayFile("LONG"); }));
  // A file left open when the call ends would make this count one higher.
  EXPECT_EQ(before, OpenDescriptors());
}

// The command prompt with the menus, the help prompt and the help files.
#include "display/prompts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "call/state.h"
#include "conference/conference.h"
#include "displayfixture.h"
#include "terminal/termstate.h"

// Checks, byte for byte, what a caller is sent by the command prompt, the help prompt and the help
// files. SetUp writes two small menus into the test directory and points the current conference at
// them; each test then queues keys, runs one prompt and compares the output. Sent hands back only
// what went out since its last call, so the steps inside a test depend on their order.
class Prompts : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ConferenceRecord &c = Conference.CurrentConferenceRecord;
    c.Name = "Main Board";
    c.MenuFile = "MENU";
    c.SysopMenuFile = "SYSMENU";
    Caller.CurrentConference = 0;
    SystemConfig.SysopMenuLevel = 100;
    dir->Write("MENU", "The Menu\r\n");
    dir->Write("SYSMENU", "Sysop Menu\r\n");
    mkdir("HELP", 0777);
    // The command name is joined straight onto this prefix, so G is looked up as HELP/HLPG.
    SystemConfig.HelpPathPrefix = "HELP/HLP";
  }
  // Holds only for a full hour left, conference 0 and a terminal without colour; a test that
  // changes one of these needs its own text.
  const std::string prompt = "(60 mins left) Main Board (0) Conference Command? ";
};

TEST_F(Prompts, AnExpertSeesOnlyThePromptUntilHeTypesSomething) {
  Caller.User.ExpertMode = 1;
  Type("\rj 5;r\r");
  CommandPrompt();
  EXPECT_EQ(prompt + "\r\n" + prompt + "j 5;r\r\n", Sent());
  // InputBuffer is upper-cased while CommandLine and the words keep the typed case. Blank and
  // semicolon both split, so "j 5;r" gives j, 5 and r.
  EXPECT_EQ("J 5;R", Term.InputBuffer);
  EXPECT_EQ("j 5;r", Term.CommandLine);
  EXPECT_EQ(3, Term.WordCount);
  EXPECT_EQ("j", Term.InputWords[0]);
  EXPECT_EQ("r", Term.InputWords[2]);
}

TEST_F(Prompts, ANoviceSeesTheMenuBeforeEachPrompt) {
  std::string menu;
  // Forty lines overrun the 24-line page, so a menu that paged would have to stop and ask.
  for (int i = 1; i <= 40; i++) menu += "Menu line " + std::to_string(i) + "\r\n";
  dir->Write("MENU", menu);
  Type("\rg\r");
  CommandPrompt();
  std::string sent = Sent();
  EXPECT_EQ(menu + "\r\n" + prompt + "\r\n" + menu + "\r\n" + prompt + "g\r\n", sent);
  EXPECT_EQ(0, Count(sent, "More:"));  // menus never page
}

TEST_F(Prompts, ThePromptInItsThreeColours) {
  Caller.User.ExpertMode = 1;
  Caller.TerminalType = TerminalKind::AnsiColour;
  Caller.CurrentConference = 7;
  Conference.CurrentConferenceRecord.Name = "Boats";
  // 930 seconds gone from 3600 leave 2670, or 44.5 minutes, which the prompt cuts to 44.
  CallTime.LogonTime -= 15 * 60 + 30;
  Type("x\r");
  CommandPrompt();
  std::string sent = Sent();
  EXPECT_EQ(0u, sent.find("\x1b[36;1m(44 mins left) \x1b[31;1mBoats (7)\x1b[33;1m Conference Command? "));
}

TEST_F(Prompts, TheSysopMenuComesFirstAndAMissingOneHidesTheRest) {
  // A level equal to SysopMenuLevel is already enough for the sysop menu.
  Caller.User.SecurityLevel = 100;
  Type("x\r");
  CommandPrompt();
  EXPECT_EQ("Sysop Menu\r\n\r\nThe Menu\r\n\r\n" + prompt + "x\r\n", Sent());

  // Stopped with Ctrl-X: the regular menu is skipped too.
  dir->Write("SYSMENU", "One\r\nTwo\r\n");
  Type("\x18x\r");
  CommandPrompt();
  EXPECT_EQ("One\r\n\r\n" + prompt + "x\r\n", Sent());

  dir->Write("SYSMENU", "");
  ASSERT_EQ(0, remove("SYSMENU"));
  Type("x\r");
  CommandPrompt();
  EXPECT_EQ("\r\n" + prompt + "x\r\n", Sent());
}

TEST_F(Prompts, HelpShowsTheMenusAndTheHelpFileOfTheCommand) {
  dir->Write("HELP/HLPG", "G ends the call.\r\n");
  Type("g\r");
  EXPECT_EQ(0, HelpPrompt());
  EXPECT_EQ("The Menu\r\n\r\nCommand to Request Help On, (Enter)=abort? g\r\n\r\nG ends the call.\r\n\r\n", Sent());

  // Enter alone ends after one blank line; a name without a file, as below, sends one line end
  // more.
  Type("\r");
  EXPECT_EQ(0, HelpPrompt());
  EXPECT_EQ("The Menu\r\n\r\nCommand to Request Help On, (Enter)=abort? \r\n\r\n", Sent());

  // A help file that does not exist shows nothing between the line ends.
  Type("zz\r");
  EXPECT_EQ(0, HelpPrompt());
  EXPECT_EQ("The Menu\r\n\r\nCommand to Request Help On, (Enter)=abort? zz\r\n\r\n\r\n", Sent());
}

TEST_F(Prompts, HelpEndsEarlyWhenTheSysopMenuIsMissing) {
  Caller.User.SecurityLevel = 120;
  ASSERT_EQ(0, remove("SYSMENU"));
  // The result 1 tells the caller of HelpPrompt that no question was put; 0 covers an answer, an
  // abort and an unknown name alike.
  EXPECT_EQ(1, HelpPrompt());
  EXPECT_EQ("\r\n", Sent());  // nothing asked
}

TEST_F(Prompts, HelpFilesAreOnlyEverHelpFiles) {
  struct Case {
    const char *name;
    bool allowed;
  } names[] = {
      {"G", true},   {"TI", true},   {"10", true},  {"oe", true},   {"", false},  {"..", false},   {"../x", false},
      {"G/", false}, {"\\x", false}, {"G.", false}, {"G X", false}, {"*", false}, {"\xc7", false},
  };
  for (const Case &c : names) EXPECT_EQ(c.allowed, HelpNameAllowed(c.name)) << c.name;

  // With a prefix that is a directory, a path in the name would leave it.
  SystemConfig.HelpPathPrefix = "HELP/";
  // SECRET really exists one level above HELP, so empty output proves the name was refused, not
  // merely not found.
  dir->Write("SECRET", "not a help file\r\n");
  dir->Write("HELP/G", "help for G\r\n");
  ShowCommandHelp("../SECRET");
  ShowCommandHelp("..\\SECRET");
  // Each refused name still sends its two line ends, hence four for two calls.
  EXPECT_EQ("\r\n\r\n\r\n\r\n", Sent());
  ShowCommandHelp("G");
  EXPECT_EQ("\r\nhelp for G\r\n\r\n", Sent());
}

TEST_F(Prompts, TheEditorsHelpHasNoLineEndBefore) {
  dir->Write("HELP/HLPOE", "Editor keys\r\n");
  ShowCommandHelp("OE");
  EXPECT_EQ("Editor keys\r\n\r\n", Sent());
}

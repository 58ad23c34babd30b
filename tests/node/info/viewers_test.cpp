// The welcome and news viewer (I) and the sysop's text file viewer (4).
#include "info/viewers.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "conference/conference.h"
#include "info/infotext.h"
#include "infofixture.h"
#include "terminal/termstate.h"

using Viewers = InfoTest;

TEST_F(Viewers, WelcomeOrNewsFromTheCommandLineOrTheQuestion) {
  dir->Write("WELCOME", "Welcome to the board\r\n");
  dir->Write("NEWS0", "Today's news\r\n");
  Conference.CurrentConferenceRecord.NewsFile = "NEWS0";
  const std::string welcome = "\r\nTarnwick BBS (Node 1)\r\nTarnwick v2.09\r\n\r\nWelcome to the board\r\n\r\n";
  const std::string news = "\r\nToday's news\r\n\r\n";
  const std::string question = "\r\nView: (W)elcome, (N)ews, (Enter)=abort? ";
  EXPECT_EQ(welcome, Run("I W"));
  EXPECT_EQ(welcome, Run("i welcome"));
  EXPECT_EQ(news, Run("I n"));
  // Other letters ask again; Enter alone ends the command.
  EXPECT_EQ(question + "x\r\n" + question + "N\r\n" + news, Run("I Q", "x\rN\r"));
  EXPECT_EQ(question + "\r\n\r\n", Run("I", "\r"));
  EXPECT_EQ("", Log());
}

class TextFiles : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    Caller.User.SecurityLevel = 100;  // the level of 4
  }
};

TEST_F(TextFiles, APathInLowerCaseIsShownAndLoggedInUpperCase) {
  dir->Write("notes.txt", "The sysop's notes\r\n");
  EXPECT_EQ("\r\nThe sysop's notes\r\n\r\n", Run("4 notes.txt"));
  EXPECT_EQ((std::vector<std::string>{"Viewed Text File (NOTES.TXT)"}), LogTexts());

  // The question form, with a full path.
  std::string full = dir->path() + "/notes.txt";
  std::string out = Run("4", full + "\r");
  EXPECT_EQ("\r\nFull Path/Name of File to View, (Enter)=quit? " + full + "\r\n\r\nThe sysop's notes\r\n\r\n", out);
  // The log line holds what fits of the path (68 characters of text).
  EXPECT_EQ(("Viewed Text File (" + UpperText(full) + ")").substr(0, 68), LogTexts().back());
}

TEST_F(TextFiles, TheFileIsShownExactlyAsNamedWithoutVariants) {
  dir->Write("PLAN", "the plain file\r\n");
  dir->Write("PLANG", "the graphics file\r\n");
  dir->Write("PLAN.100", "the level file\r\n");
  Caller.TerminalType = TerminalKind::AnsiColour;
  std::string out = Run("4 plan");
  EXPECT_NE(std::string::npos, out.find("the plain file"));
  EXPECT_EQ(std::string::npos, out.find("graphics"));
  EXPECT_EQ(std::string::npos, out.find("level file"));

  // A name that exists only as a variant does not exist.
  Caller.TerminalType = TerminalKind::NonAnsi;
  dir->Write("ONLYG", "graphics only\r\n");
  EXPECT_EQ("\r\nFile Does Not Exist! (ONLY)\r\n\r\n", Run("4 only"));
  EXPECT_EQ("File Does Not Exist! (ONLY)", LogTexts().back());
}

TEST_F(TextFiles, ALongPathOnTheCommandLineIsTakenWhole) {
  // Longer than a stored word of the command line (60 characters).
  std::string name = std::string(70, 'n') + ".txt";
  dir->Write(name, "far away\r\n");
  EXPECT_EQ("\r\nfar away\r\n\r\n", Run("4 " + name));
}

TEST_F(TextFiles, TheTypedPathIsShownAsItIs) {
  // Codes in a typed path neither clear the screen nor ask for a key.
  EXPECT_EQ("\r\nFile Does Not Exist! ($CLS$$ANYKEY$)\r\n\r\n", Run("4 $cls$$anykey$"));
  EXPECT_EQ(
      "\r\nFull Path/Name of File to View, (Enter)=quit? $no where\r\n"
      "\r\nFile Does Not Exist! ($NO WHERE)\r\n\r\n",
      Run("4", "$no where\r"));
  // Enter alone ends the command.
  EXPECT_EQ("\r\nFull Path/Name of File to View, (Enter)=quit? \r\n\r\n", Run("4", "\r"));
}

TEST_F(TextFiles, NothingBelowTheLevelOfTheCommandReachesAFile) {
  dir->Write("notes.txt", "The sysop's notes\r\n");
  Caller.User.SecurityLevel = 99;
  EXPECT_EQ("\r\nInsufficient Security for Command!\r\n\r\n", Run("4 notes.txt"));
  // Called by any other way, the viewer shows and logs nothing.
  Term.WordCount = 0;
  ViewTextFile();
  EXPECT_EQ("", Sent());
  EXPECT_EQ("", Log());
  // The level is the configured one.
  SystemConfig.CommandLevels["4"] = 90;
  EXPECT_EQ("\r\nThe sysop's notes\r\n\r\n", Run("4 notes.txt"));
}

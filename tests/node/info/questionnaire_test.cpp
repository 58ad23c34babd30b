// Questionnaires: the script read whole first, each answer type asked
// until it is one the question takes, the answers appended as one block
// under the answer file's lock, a faulty script logged and not run.
#include "info/questionnaire.h"

#include <gtest/gtest.h>

#include "infofixture.h"
#include "platform/files.h"

namespace {

// Five lines here become items; the remark and the blank line yield none. Items 0 to 4 are thus
// SHOW, TEXT, NUMBER, YESNO and CHOICE, and the tests below count on that order.
const char *const SURVEY =
    "; the survey of the board\r\n"
    "SHOW A few questions, please.\r\n"
    "\r\n"
    "TEXT 20 Where do you call from?\r\n"
    "NUMBER 1-120 How old are you?\r\n"
    "YESNO Do you run a board?\r\n"
    "CHOICE Modem|Telnet|Other How do you call?\r\n";

TEST(QuestionnaireScript, EveryFormReads) {
  std::vector<ScriptItem> items;
  int bad = 0;
  std::string why;
  ASSERT_TRUE(ParseScript(SURVEY, &items, &bad, &why)) << why;
  ASSERT_EQ(5u, items.size());
  EXPECT_EQ(QUESTION_SHOW, items[0].Kind);
  EXPECT_EQ(20, items[1].Length);
  EXPECT_EQ("Where do you call from?", items[1].Text);
  EXPECT_EQ(1, items[2].Low);
  EXPECT_EQ(120, items[2].High);
  EXPECT_EQ(QUESTION_YESNO, items[3].Kind);
  EXPECT_EQ((std::vector<std::string>{"Modem", "Telnet", "Other"}), items[4].Choices);
  // The range splits at the dash that follows the first number, so "-5--1" reads as -5 to -1. The
  // keyword may be in lower case and a line may end in a bare LF. The same vector is passed again,
  // and item 0 must now come from this script: a parse replaces old items.
  ASSERT_TRUE(ParseScript("number -5--1 Below zero?\n", &items, &bad, &why)) << why;
  EXPECT_EQ(-5, items[0].Low);
  EXPECT_EQ(-1, items[0].High);
}

TEST(QuestionnaireScript, FaultsNameTheirLine) {
  // The line is counted from 1 and includes remarks and blank lines. A script without questions is
  // reported at its last line, hence 2 for the final case. The ten choices a to j are one over the
  // limit, "Only" one under it.
  struct Case {
    const char *text;
    int line;
    const char *why;
  } cases[] = {
      {"SHOW hi\nASK What?\n", 2, "unknown word ASK"},
      {"TEXT What?\n", 1, "TEXT needs a length of 1 to 250"},
      {"TEXT 0 What?\n", 1, "TEXT needs a length of 1 to 250"},
      {"TEXT 251 What?\n", 1, "TEXT needs a length of 1 to 250"},
      {"TEXT 20\n", 1, "TEXT has no question"},
      {"NUMBER 9-1 Age?\n", 1, "NUMBER needs a range such as 1-120"},
      {"NUMBER 1- Age?\n", 1, "NUMBER needs a range such as 1-120"},
      {"NUMBER 1-99999999999 Age?\n", 1, "NUMBER needs a range such as 1-120"},
      {"CHOICE Only How?\n", 1, "CHOICE needs 2 to 9 choices joined by |"},
      {"CHOICE a|b|c|d|e|f|g|h|i|j How?\n", 1, "CHOICE needs 2 to 9 choices joined by |"},
      {"; nothing but remarks\n\n", 2, "no questions"},
  };
  for (const Case &c : cases) {
    std::vector<ScriptItem> items;
    int bad = 0;
    std::string why;
    EXPECT_FALSE(ParseScript(c.text, &items, &bad, &why)) << c.text;
    EXPECT_EQ(c.line, bad) << c.text;
    EXPECT_EQ(c.why, why) << c.text;
  }
}

class Questionnaire : public InfoTest {
 protected:
  void SetUp() override {
    InfoTest::SetUp();
    dir->Write("SURVEY", SURVEY);
    dir->Write("QUESTION.LST", "SURVEY SURVEY.ANS Our Survey\r\nBROKEN\r\nNONE NONE.ANS The Missing One\r\n");
  }
};

TEST_F(Questionnaire, AnswersAreAskedUntilTheyFitAndKept) {
  // 200 is out of range, "maybe" is no yes/no, 4 is no choice: asked again.
  std::string out = Run("Q", "1\rSpringfield\r200\r42\rmaybe\ry\r4\r2\r");
  EXPECT_NE(std::string::npos, out.find(" 1  Our Survey")) << out;
  EXPECT_NE(std::string::npos, out.find("A few questions, please."));
  EXPECT_NE(std::string::npos, out.find("Please Answer a Number from 1 to 120."));
  EXPECT_NE(std::string::npos, out.find("Please Answer Y or N."));
  EXPECT_NE(std::string::npos, out.find("Please Choose a Number from the List."));
  EXPECT_NE(std::string::npos, out.find("Thank You for your Answers.")) << out;
  // The block keeps the meaning of an answer, not the key: "y" becomes Yes and choice 2 becomes
  // Telnet. Refused answers and the SHOW text leave no trace, and a blank line closes the block.
  const std::string block =
      "*** JOHN SMITH  12/20/91 10:42  Our Survey\r\n"
      "Where do you call from?\r\n> Springfield\r\n"
      "How old are you?\r\n> 42\r\n"
      "Do you run a board?\r\n> Yes\r\n"
      "How do you call?\r\n> Telnet\r\n\r\n";
  EXPECT_EQ(block, dir->Read("SURVEY.ANS"));
  // A second caller's block follows the first; nothing is lost.
  Caller.UserName = "MARY JONES";
  // With the number on the command line the list's question is skipped, so the first Enter already
  // answers the TEXT question. An empty text is accepted and stored as a bare "> ". Age 1 is the
  // lowest the range takes.
  Run("Q 1", "\r1\rn\r1\r");
  std::string both = dir->Read("SURVEY.ANS");
  EXPECT_EQ(0u, both.find(block));
  EXPECT_NE(std::string::npos, both.find("*** MARY JONES", block.size())) << both;
  EXPECT_NE(std::string::npos, both.find("Where do you call from?\r\n> \r\n", block.size()));
  EXPECT_NE(std::string::npos, Log().find("Questionnaire List Error: QUESTION.LST Line 2"));
}

TEST_F(Questionnaire, AFaultyOrMissingScriptIsLoggedNotRun) {
  // The first line is sound and the fault stands on the second, so a script run line by line would
  // have asked "Name?" before failing.
  dir->Write("SURVEY", "TEXT 20 Name?\r\nNUMBER many Age?\r\n");
  std::string out = Run("Q 1");
  EXPECT_NE(std::string::npos, out.find("that Questionnaire is Not Available")) << out;
  EXPECT_EQ(std::string::npos, out.find("Name?"));  // no question asked
  EXPECT_NE(std::string::npos, Log().find("Questionnaire Error: SURVEY Line 2, NUMBER needs a range")) << Log();
  out = Run("Q 2");
  EXPECT_NE(std::string::npos, out.find("that Questionnaire is Not Available")) << out;
  EXPECT_NE(std::string::npos, Log().find("Questionnaire Missing: NONE"));
  EXPECT_FALSE(FileExists("SURVEY.ANS"));
  EXPECT_NE(std::string::npos, Run("Q 9").find("No Such Questionnaire!"));
  FileDelete("QUESTION.LST");
  EXPECT_NE(std::string::npos, Run("Q").find("No Questionnaires are Available."));
}

TEST_F(Questionnaire, AnAnswerFileHeldByAnotherNodeKeepsNothingAndSaysSo) {
  // Shortens the wait for the lock, which this test must sit out in full. The setting outlives the
  // test, so it is put back at the end.
  AnswerLockWaitMs = 20;
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "SURVEY.ANS", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  // This must be the byte the answer writer locks, or the two would never meet. It lies far beyond
  // any real data, and the file is opened with DenyNone, so the lock alone stands in the writer's
  // way.
  ASSERT_EQ(0, FileLockRegion(&other, INT64_C(0x2000000000000000), 1));
  std::string out = Run("Q 1", "Here\r1\rn\r1\r");
  EXPECT_NE(std::string::npos, out.find("your Answers Could Not be Kept")) << out;
  EXPECT_NE(std::string::npos, Log().find("Cannot Write Answers to SURVEY.ANS"));
  EXPECT_EQ("", dir->Read("SURVEY.ANS"));
  FileClose(&other);
  AnswerLockWaitMs = 10000;
}

// The new user's questionnaire runs under its own title into its own file.
TEST_F(Questionnaire, TheNewUserQuestionnaire) {
  dir->Write("NEWASK", "YESNO Did a friend send you?\r\n");
  // The key is queued before the call because the questionnaire reads its answer while it runs. No
  // dispatcher or QUESTION.LST entry is involved; script and answer file are passed directly.
  Type("y\r");
  RunNewUserQuestionnaire("NEWASK", "NEWASK.ANS");
  EXPECT_NE(std::string::npos, Sent().find("New User Questionnaire"));
  EXPECT_EQ("*** JOHN SMITH  12/20/91 10:42  New User Questionnaire\r\nDid a friend send you?\r\n> Yes\r\n\r\n",
            dir->Read("NEWASK.ANS"));
}

}  // namespace

// Line input: the field and its default, the options, stacked answers and
// the word split; free text lines with word wrap.
#include "terminal/lineinput.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "terminal/input.h"
#include "terminal/termstate.h"
#include "terminalfixture.h"

namespace {

// Feeds a caller's keys to the fake serial line, runs one question or one text line, and compares
// the stored answer, the flags and the exact bytes echoed back. Questions leave their result in
// Term.InputBuffer, with the words in Term.InputWords; text lines go to Editor.MessageLines. Modes
// are switched through globals in Term and Editor before the call: some are used up by a single
// question, others last until the test clears them. The derived fixture further down reuses this
// set-up for free text.
class LineInputTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    SystemConfig.IdleLimit = 240;
  }
  /* Ask with the caller's keys already typed; what the caller was sent. */
  std::string Ask(const std::string &keys, int maxlen, int width, const char *dflt, int ruler = 0,
                  const std::string &prompt = "Q") {
    // Takes away what was sent earlier, so that the text returned belongs to this question alone.
    Sent();
    FakeSerialFeed(keys);
    // InputLine wants the ruler and prompt before the default, a different order from Ask's own
    // parameters.
    InputLine(maxlen, width, ruler, prompt, dflt);
    return Sent();
  }
  // A reference to the live buffer: the next question changes it, so compare before asking again.
  const std::string &Answer() { return Term.InputBuffer; }
};

/* The field as an ANSI caller sees it after "Q? ". */
std::string Field(int width, const std::string &dflt) {
  // The blanks of the field are skipped with a cursor move, not printed. For width 5 and "AB" that
  // is 3 columns right, the closing parenthesis, then 6 columns left, which puts the cursor back
  // on the A.
  std::string s = "\x1b[36;1m(\x1b[37;1m" + dflt;
  int free = width - static_cast<int>(dflt.size());
  // A full field sends no move at all, since terminals take a count of 0 as 1.
  if (free > 0) s += "\x1b[" + std::to_string(free) + "C";
  return s + "\x1b[36;1m)\x1b[" + std::to_string(width + 1) + "D\x1b[37;1m";
}

}  // namespace

TEST_F(LineInputTest, YesNoDefaults) {
  struct Case {
    const char *keys;
    const char *buffer;
    int yes, no, words;
    const char *shownAfterField;
  } cases[] = {
      {"\r", "Y", 1, 0, 1, "\r\n"},
      {"n\r", "n", 0, 1, 1, " \x1b[1Dn\r\n"},
      {"n\b\r", "Y", 0, 0, 0, " \x1b[1Dn\b \b\x1b[37;1mY\r\n"},  // the default again, in white
      {"y\r", "y", 1, 0, 1, " \x1b[1Dy\r\n"},
  };
  // The first key typed wipes the default with a blank and a step back before it is echoed. In the
  // third case the buffer holds "Y" again after the backspace, yet AnsweredYes and WordCount stay
  // 0, unlike a plain CR.
  for (const Case &c : cases) {
    Sent();
    FakeSerialFeed(c.keys);
    AskYesNo("Use 'Yes/No' Update Method", "Y");
    EXPECT_EQ("Use 'Yes/No' Update Method? " + Field(1, "Y") + c.shownAfterField, Sent()) << c.keys;
    EXPECT_EQ(c.buffer, Answer()) << c.keys;
    EXPECT_EQ(c.yes, Term.AnsweredYes) << c.keys;
    EXPECT_EQ(c.no, Term.AnsweredNo) << c.keys;
    EXPECT_EQ(c.words, Term.WordCount) << c.keys;
  }
}

TEST_F(LineInputTest, TheFieldForAnsiAndOtherCallers) {
  EXPECT_EQ("Name? " + Field(5, "AB") + "\r\n", Ask("\r", 5, 5, "AB", 0, "Name"));
  EXPECT_EQ("AB", Answer());
  Caller.TerminalType = TerminalKind::NonAnsi;
  // Without ANSI the cursor can only go back by backspaces: two after showing "AB", then two
  // blanks and two more backspaces to clear it once a key comes.
  EXPECT_EQ("Name? AB\b\b  \b\bx\r\n", Ask("x\r", 5, 5, "AB", 0, "Name"));
  EXPECT_EQ("x", Answer());
}

TEST_F(LineInputTest, TheRulerIsForNonAnsiCallersWithAField) {
  Caller.TerminalType = TerminalKind::NonAnsi;
  std::string shown = Ask("\r", 10, 10, nullptr, 1, "Name:");
  // "Name:" and "? " take 7 columns, so typing starts in column 8. The six blanks put the ruler's
  // opening parenthesis in column 7, just before the first character typed.
  EXPECT_EQ(0u, shown.find(std::string(6, ' ') + "(" + std::string(10, ' ') + ")\r\nName:? "));
  EXPECT_EQ(0u, Ask("\r", 10, 0, nullptr, 1, "Name:").find("Name:? "));  // no field, no ruler
  Caller.TerminalType = TerminalKind::AnsiMono;
  EXPECT_EQ(0u, Ask("\r", 10, 10, nullptr, 1, "Name:").find("Name:? ("));
}

// Width 0 means no field: only the two colour changes are sent, and the default "ABC" is left out
// of the answer too.
TEST_F(LineInputTest, WithoutAFieldTheDefaultIsNeitherShownNorUsed) {
  EXPECT_EQ("Q? \x1b[36;1m\x1b[37;1m\r\n", Ask("\r", 3, 0, "ABC"));
  EXPECT_EQ("", Answer());
  EXPECT_EQ(0, Term.WordCount);
}

TEST_F(LineInputTest, WordsAtBlanksAndSemicolons) {
  Ask("J 5;R\r", 250, 0, nullptr);
  ASSERT_EQ(3, Term.WordCount);
  EXPECT_EQ("J", Term.InputWords[0]);
  EXPECT_EQ("5", Term.InputWords[1]);
  EXPECT_EQ("R", Term.InputWords[2]);
  std::string twenty;
  // The run of blanks and semicolon after each word must count as one separator, or empty words
  // would use up places in the list.
  for (int i = 1; i <= 20; i++) twenty += "w" + std::to_string(i) + "  ; ";
  Ask(twenty + "\r", 250, 0, nullptr);
  EXPECT_EQ(15, Term.WordCount);
  EXPECT_EQ("w15", Term.InputWords[14]);
  EXPECT_EQ(twenty.substr(0, twenty.size() - 1), Answer());  // whole, the trailing blank gone
  // A word is kept to 60 characters in InputWords; the ten left over are dropped and do not become
  // a word of their own.
  Ask(std::string(70, 'L') + " x\r", 250, 0, nullptr);
  EXPECT_EQ(std::string(60, 'L'), Term.InputWords[0]);
  EXPECT_EQ("x", Term.InputWords[1]);
}

TEST_F(LineInputTest, StackedAnswersFeedTheNextQuestions) {
  // The part before '~' answers this question and the rest waits in Term.StackedInput. The next
  // question takes it without a key from the line, which is why the later calls pass no keys.
  Ask("J~5\r", 250, 0, nullptr, 0, " Conference Command");
  EXPECT_EQ("J", Answer());
  EXPECT_EQ("5", Term.StackedInput);
  std::string shown = Ask("", 3, 3, nullptr, 0, "Conference");
  EXPECT_EQ("Conference? " + Field(3, "") + "5\r\n", shown);
  EXPECT_EQ("5", Answer());
  EXPECT_EQ("", Term.StackedInput);
  EXPECT_EQ(0, FakeSerialPending());

  // Two '~' in a row: an empty answer; queued answers are cut to maxlen;
  // a displayed default is taken back first.
  Ask("a~~12345~x\r", 250, 0, nullptr);
  Ask("", 3, 3, "D");
  EXPECT_EQ("D", Answer());  // empty: the default stands
  // Of "12345" only three characters fit. The "45" is thrown away, as the next question gets "x".
  std::string third = Ask("", 3, 3, "D");
  EXPECT_EQ("123", Answer());
  EXPECT_NE(std::string::npos, third.find(" \x1b[1D123"));
  Ask("", 3, 3, nullptr);
  EXPECT_EQ("x", Answer());
}

TEST_F(LineInputTest, HiddenAnswersAreEchoedAsStarsStackedOnesToo) {
  Term.HideInput = 1;
  std::string shown = Ask("secret\r", 20, 20, nullptr);
  EXPECT_EQ("secret", Answer());
  EXPECT_NE(std::string::npos, shown.find("******"));
  EXPECT_EQ(std::string::npos, shown.find("secret"));
  // HideInput serves one question only, so code that asks for a password must set it each time.
  EXPECT_EQ(0, Term.HideInput);
  EXPECT_NE(std::string::npos, Ask("ok\r", 20, 20, nullptr).find("ok"));
  EXPECT_EQ(std::string::npos, FakeSerialOutput().find("secret"));
  Term.StackedInput = "pw";
  Term.HideInput = 1;
  shown = Ask("", 20, 20, nullptr);
  EXPECT_EQ("pw", Answer());
  EXPECT_EQ(std::string::npos, shown.find("pw"));
  EXPECT_NE(std::string::npos, shown.find("**"));
}

TEST_F(LineInputTest, DateEntryTypesItsOwnSlashes) {
  // Set once for the whole test: date entry stays on from question to question, where HideInput
  // would have been cleared.
  Term.DateEntryMode = 1;
  std::string shown = Ask("011570\r", 8, 8, nullptr);
  EXPECT_EQ("01/15/70", Answer());
  EXPECT_NE(std::string::npos, shown.find("01/15/70\r\n"));
  // BS after 01/1 leaves 01/; a second BS takes the slash with its digit.
  shown = Ask("011\b\b\r", 8, 8, nullptr);
  EXPECT_EQ("0", Answer());
  // Two backspaces give three erasures: the first removes the 1, the second both the slash and the
  // 1 before it.
  EXPECT_NE(std::string::npos, shown.find("01/1\b \b\b \b\b \b\r\n"));
  Ask("0a/1x\r", 8, 8, nullptr);  // letters and a typed slash are ignored
  EXPECT_EQ("01/", Answer());
  Term.TypeAheadBuffer = "1231";  // typed ahead: the slashes still come
  Ask("99\r", 8, 8, nullptr);
  EXPECT_EQ("12/31/99", Answer());
}

TEST_F(LineInputTest, LeadingAndTrailingBlanks) {
  Ask("  ab  \r", 20, 20, nullptr);
  EXPECT_EQ("ab", Answer());
  // Also good for one question only. It keeps the blanks at both ends, not just the leading ones.
  Term.KeepLeadingSpace = 1;
  Ask("  ab  \r", 20, 20, nullptr);
  EXPECT_EQ("  ab  ", Answer());
  EXPECT_EQ(1, Term.WordCount);
  EXPECT_EQ(0, Term.KeepLeadingSpace);
  Term.KeepLeadingSpace = 1;
  Ask("   \r", 20, 20, "dflt");
  EXPECT_EQ("   ", Answer());  // spaces are one word; the default is not taken
  EXPECT_EQ(1, Term.WordCount);
}

TEST_F(LineInputTest, EditingKeys) {
  // Some literals are cut in two because a hex escape takes in every hex digit after it: "\x1bd"
  // would be a single character.
  struct Case {
    const char *keys;
    int maxlen;
    int markWithX;
    const char *answer;
  } cases[] = {
      {"abcdef\r", 3, 0, "abc"},
      {"abc\x1b"
       "d\r",
       10, 0, "d"},
      {"ab\x7f\r", 10, 0, "a"},
      {"a\x01\x02"
       "b\r",
       10, 0, "ab"},
      {"a b\r", 10, 1, "X X"},
      {"\b\bab\r", 10, 0, "ab"},
  };
  for (const Case &c : cases) {
    // Written on every pass so that the one case with MarkWithX does not turn the following
    // answers into X's.
    Term.MarkWithX = c.markWithX;
    Ask(c.keys, c.maxlen, 10, nullptr);
    EXPECT_EQ(c.answer, Answer()) << c.keys;
  }
  Term.MarkWithX = 0;
  std::string shown = Ask("abc\x1b\r", 10, 10, nullptr);
  // ESC wipes the answer with one erasure for each character typed, not with a line-clearing
  // sequence.
  EXPECT_NE(std::string::npos, shown.find("abc\b \b\b \b\b \b"));
}

TEST_F(LineInputTest, TypedAheadKeysAnswer) {
  Term.TypeAheadBuffer = "hi\r";
  Ask("", 10, 10, nullptr);
  EXPECT_EQ("hi", Answer());
}

TEST_F(LineInputTest, NoNewlineAfterInput) {
  Term.NoNewlineAfterInput = 1;
  std::string shown = Ask("ab\r", 10, 10, nullptr);
  EXPECT_EQ("ab", shown.substr(shown.size() - 2));
}

// 0x8D is a CR with the parity bit set, as a 7E1 terminal sends it. Where such callers are
// allowed, the line is switched over, the garbled start is dropped and the same question goes on,
// so only "cd" remains. Where they are not, the same byte ends the call with a message.
TEST_F(LineInputTest, SevenE1Callers) {
  Term.Check7E1 = 1;
  Connection.PortBps = 2400;
  SystemConfig.Allow7E1 = 1;
  Ask("ab\x8d"
      "cd\r",
      10, 10, nullptr);
  EXPECT_EQ("cd", Answer());
  EXPECT_EQ(0xBA, FakeSerialLineByte());
  EXPECT_EQ(0, Connection.EightBitLine);

  SystemConfig.Allow7E1 = 0;
  FakeSerialFeed("ab\x8d");
  Sent();
  EXPECT_EQ(0, ExitCodeOf([] { InputLine(10, 10, 0, "Q", nullptr); }));
  EXPECT_NE(std::string::npos,
            FakeSerialOutput().find("\r\n\r\nSorry, 7E1 Callers Are Not Allowed!  Call Back At 8N1.\r\n"));
}

// No key is fed, so the wait runs on the fake clock until the limit of 240 set by the fixture has
// passed.
TEST_F(LineInputTest, IdleAtAQuestionEndsTheCall) {
  Caller.LoggedOn = 1;
  Caller.UserName = "JOHN SMITH";
  EXPECT_EQ(0, ExitCodeOf([] { InputLine(10, 10, 0, "Q", nullptr); }));
  EXPECT_NE(std::string::npos, Log().find("JOHN SMITH Idle Time Up"));
}

/* ---------------------------------------------------------- text lines */

namespace {

class TextLineTest : public LineInputTest {
 protected:
  // Gives back InputTextLine's own result: 0 for a line ended in the usual way, 1 when ESC is
  // pressed in sysop chat.
  int Edit(const std::string &keys, int line) {
    Sent();
    FakeSerialFeed(keys);
    return InputTextLine(line);
  }
  // Lines are numbered from 1. The reference lets a test put text in a line before it is edited.
  std::string &Line(int n) { return Editor.MessageLines[n]; }
};

}  // namespace

TEST_F(TextLineTest, WordWrapCarriesTheLastWord) {
  std::string keys = std::string(60, 'x') + " abcdefghijkl";  // 73 characters
  EXPECT_EQ(0, Edit(keys + "more", 1));
  EXPECT_EQ(std::string(60, 'x'), Line(1));
  EXPECT_EQ("abcdefghijkl", Line(2));
  std::string sent = Sent();
  std::string erase;
  // Thirteen erasures: the 12 letters of the word and the blank before it. That blank belongs to
  // neither line afterwards.
  for (int i = 0; i < 13; i++) erase += "\b \b";
  EXPECT_EQ("\x1b[37;1m" + keys + erase + "\r\n", sent);
  EXPECT_EQ(4, FakeSerialPending());  // the rest waits for the next line
}

TEST_F(TextLineTest, LineLengths) {
  EXPECT_EQ(73, TextLineLimit());
  Term.SysopChatActive = 1;
  EXPECT_EQ(78, TextLineLimit());
  Editor.DescriptionMode = 1;
  // The description's limit comes before the chat's, which is still switched on here.
  EXPECT_EQ(45, TextLineLimit());
  Term.SysopChatActive = 0;
  // A last line fills up and then takes nothing but CR and BS.
  Editor.LastTextLine = 1;
  // Of the 50 letters 45 are taken; the backspace leaves 44 and "!" fills the line again.
  EXPECT_EQ(0, Edit(std::string(50, 'd') + "\b!\r", 5));
  EXPECT_EQ(std::string(44, 'd') + "!", Line(5));
  EXPECT_EQ("", Line(6));
}

// The caller's window width (telnet NAWS) narrows the lines he types by
// what it lacks of 80 columns; a wider one or none changes nothing, and a
// local log-on has the 80 columns of the console.
TEST_F(TextLineTest, TheWindowWidthNarrowsTheLines) {
  // At 60 columns 20 are lacking, so 73 becomes 53 and 78 becomes 58. Widths of 39 and 300 lie
  // outside what is accepted and count as none.
  const struct {
    int columns, localLogon, message, chat;
  } cases[] = {{0, 0, 73, 78},  {80, 0, 73, 78}, {132, 0, 73, 78}, {60, 0, 53, 58},
               {40, 0, 33, 38}, {39, 0, 73, 78}, {300, 0, 73, 78}, {60, 1, 73, 78}};
  for (const auto &c : cases) {
    SerialCallerInfo info;
    info.columns = c.columns;
    FakeSerialSetCallerInfo(info);
    Connection.LocalLogon = c.localLogon;
    Term.SysopChatActive = 0;
    EXPECT_EQ(c.message, TextLineLimit()) << c.columns;
    Term.SysopChatActive = 1;
    EXPECT_EQ(c.chat, TextLineLimit()) << c.columns;
    Editor.DescriptionMode = 1;
    EXPECT_EQ(45, TextLineLimit()) << c.columns;  // a file's description keeps its form
    Editor.DescriptionMode = 0;
  }
  Connection.LocalLogon = 0;
  Term.SysopChatActive = 0;
  SerialCallerInfo narrow;
  narrow.columns = 50;
  FakeSerialSetCallerInfo(narrow);
  EXPECT_EQ(0, Edit(std::string(40, 'x') + " abcdefgh", 1));  // past the 43 of 50 columns
  EXPECT_EQ(std::string(40, 'x'), Line(1));
  // 73 less the 30 columns lacking is 43: forty x's, the blank and "ab" reach it, so the word is
  // carried before its other letters are read.
  EXPECT_EQ("ab", Line(2));  // the word carried at the 43rd column
  FakeSerialSetCallerInfo(SerialCallerInfo());
}

TEST_F(TextLineTest, AFullLineWithoutABlankSimplyEnds) {
  EXPECT_EQ(0, Edit(std::string(73, 'z'), 1));
  EXPECT_EQ(std::string(73, 'z'), Line(1));
  EXPECT_EQ("", Line(2));
  EXPECT_EQ(0, Edit(std::string(80, 'y') + "\r", 150));  // no line after the last: no wrap
  EXPECT_EQ(std::string(73, 'y'), Line(150));
  EXPECT_EQ(0, InputTextLine(151));
  EXPECT_EQ(0, InputTextLine(0));
}

TEST_F(TextLineTest, BackspaceNeverJoinsLinesAndEscapeDependsOnTheMode) {
  Line(3) = "ab";
  EXPECT_EQ(0, Edit("\b\b\b\r", 3));
  EXPECT_EQ("", Line(3));
  // The text already in the line is not sent again. Two backspaces erase it and the third, at the
  // start of the line, sends nothing.
  EXPECT_EQ("\x1b[37;1m\b \b\b \b\r\n", Sent());
  EXPECT_EQ(0, Edit("a\x1b"
                    "b\r",
                    4));
  EXPECT_EQ("ab", Line(4));  // ESC ignored
  Editor.AllowEscInMessages = 1;
  EXPECT_EQ(0, Edit("a\x1b"
                    "b\r",
                    5));
  EXPECT_EQ(
      "a\x1b"
      "b",
      Line(5));
  // AllowEscInMessages stays on from here, which shows that a description still ignores ESC and
  // that sysop chat still takes it as its end.
  Editor.DescriptionMode = 1;
  EXPECT_EQ(0, Edit("a\x1b"
                    "b\r",
                    6));
  EXPECT_EQ("ab", Line(6));
  Editor.DescriptionMode = 0;
  Term.SysopChatActive = 1;
  EXPECT_EQ(1, Edit("a\x1b", 7));
}

TEST_F(TextLineTest, SysopChatHasNoIdleLimit) {
  Term.SysopChatActive = 1;
  // The keys come after 600 seconds, well past the limit of 240 that would end the call at an
  // ordinary question.
  FakeConsoleFeedKeysAt(600000, "k\r");
  EXPECT_EQ(0, InputTextLine(1));
  EXPECT_EQ("k", Line(1));
  EXPECT_GE(MonotonicMs(), 600000);
}

// The output channel: Print and the small operations, to the scripted
// caller and the fake console.
#include "terminal/output.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "platform/console_keys.h"
#include "terminal/input.h"
#include "terminal/termstate.h"
#include "terminalfixture.h"

namespace {

// Drives the output operations and checks each against two sinks: the bytes that went to the
// scripted caller, read with Sent(), and the cells of the local screen, read with Row(), Cell()
// and LocalScreen(). The class adds nothing to its fixture, which supplies a colour ANSI caller
// with carrier and time left. A test first changes the global state that Print consults (Caller,
// Connection, Term, CallTime), then prints, then compares. Sent() yields only what went out since
// its last call, so a bare call to it discards output that is of no interest.
class OutputTest : public TerminalTest {};

}  // namespace

// The number is the count of line ends after the text: 2 takes the cursor from row 1 to row 3. A
// negative count adds none, as 0 does.
TEST_F(OutputTest, PrintGoesToBothSinksWithItsLineEnds) {
  Print(2, "Hello");
  EXPECT_EQ("Hello\r\n\r\n", Sent());
  EXPECT_EQ("Hello", Row(1));
  EXPECT_EQ(3, LocalScreen().screen.cursorRow);
  Print(-4, "x");
  EXPECT_EQ("x", Sent());
  Print(0, "");
  EXPECT_EQ("", Sent());
}

TEST_F(OutputTest, TextAfterANulIsNoPartOfIt) {
  // The explicit length 5 keeps the NUL and "cd" in the string; built from the bare literal it
  // would already end at "ab" and prove nothing.
  Print(0, std::string("ab\0cd", 5));
  EXPECT_EQ("ab", Sent());
  EXPECT_EQ("ab", Row(1));
}

TEST_F(OutputTest, ALocalLogonSendsNothingAtAll) {
  Connection.LocalLogon = 1;
  FakeSerialSetCarrier(0);  // and a lost carrier does not matter
  Print(1, "text");
  PrintNewlines(3);
  SetColor(COLOR_RED);
  // Removes "text" from the local screen, so that row 1 holds only "both" at the end. The red set
  // before it survives the clear as foreground 12.
  ClearScreen();
  ClearLine(28);
  EraseChars(6);
  SendBoth("both");
  EXPECT_EQ("", FakeSerialOutput());
  EXPECT_EQ("both", Row(1));
  EXPECT_EQ(0x0C, LocalScreen().foreground);
}

TEST_F(OutputTest, ColoursOnlyForColourCallers) {
  for (int type : {0, 1}) {
    Caller.TerminalType = static_cast<TerminalKind>(type);
    // The local colour is held back together with the remote sequence, so the foreground must stay
    // what it was.
    int fg = LocalScreen().foreground;
    SetColor(COLOR_YELLOW);
    EXPECT_EQ("", Sent()) << type;
    EXPECT_EQ(fg, LocalScreen().foreground) << type;
  }
  Caller.TerminalType = TerminalKind::AnsiColour;
  // The foreground is the PC colour number, whose red and blue bits are swapped against the ANSI
  // digit, plus 8 for bold: 31 is red, 4 + 8 = 12, and 34 is blue, 1 + 8 = 9.
  const struct {
    TextColor colour;
    const char *sequence;
    int foreground;
  } table[] = {
      {COLOR_RED, "\x1b[31;1m", 12},   {COLOR_GREEN, "\x1b[32;1m", 10},   {COLOR_YELLOW, "\x1b[33;1m", 14},
      {COLOR_BLUE, "\x1b[34;1m", 9},   {COLOR_MAGENTA, "\x1b[35;1m", 13}, {COLOR_CYAN, "\x1b[36;1m", 11},
      {COLOR_WHITE, "\x1b[37;1m", 15}, {COLOR_NORMAL, "\x1b[0m", 7},
  };
  for (const auto &t : table) {
    // Each colour starts from normal, whose own sequence is thrown away. The COLOR_NORMAL row
    // thereby also shows that setting a colour already in force sends its sequence again.
    SetColor(COLOR_NORMAL);
    Sent();
    SetColor(t.colour);
    EXPECT_EQ(t.sequence, Sent());
    // The + 1 skips the ESC, which would garble the failure message.
    EXPECT_EQ(t.foreground, LocalScreen().foreground) << t.sequence + 1;
  }
}

TEST_F(OutputTest, ClearScreenLineAndChars) {
  // LocalWrite reaches the local screen only, so the form feed is all that Sent() finds.
  LocalWrite("\x1b[5;1Hmenu");
  ClearScreen();
  EXPECT_EQ("\x0c", Sent());
  EXPECT_EQ("", Row(5));
  // Without ANSI the line is overwritten with as many blanks as asked for, between two carriage
  // returns; with ANSI the erase sequence does it and the width plays no part.
  Caller.TerminalType = TerminalKind::NonAnsi;
  ClearLine(28);
  EXPECT_EQ("\r" + std::string(28, ' ') + "\r", Sent());
  Caller.TerminalType = TerminalKind::AnsiMono;
  ClearLine(28);
  EXPECT_EQ("\r\x1b[0K", Sent());
  EraseChars(6);
  EXPECT_EQ("\b \b\b \b\b \b\b \b\b \b\b \b", Sent());
  EraseChars(0);
  EXPECT_EQ("", Sent());
}

TEST_F(OutputTest, MakeFillAndTheNegativeString) {
  std::string s = "old";
  MakeFill(&s, 3, '-');
  EXPECT_EQ("---", s);
  MakeFill(&s, 0, '-');
  EXPECT_EQ("", s);
  // A negative length ends the node with code 3 and leaves its reason in the error file, while 0
  // is a valid length that empties the string.
  EXPECT_EQ(3, ExitCodeOf([&] { MakeFill(&s, -1, '-'); }));
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("Attempted to Build a Negative String!"));
}

TEST_F(OutputTest, CarrierLostWhilePrintingEndsTheCall) {
  Caller.LoggedOn = 1;
  Caller.UserName = "JOHN SMITH";
  FakeSerialSetCarrier(0);
  // Print itself notices the lost carrier and ends the call, with exit code 0 because this is an
  // ordinary end and no node error.
  EXPECT_EQ(0, ExitCodeOf([] { Print(1, "lost"); }));
  EXPECT_NE(std::string::npos, Log().find("12/20/91 JOHN SMITH Dropped Carrier"));
  EXPECT_TRUE(FakeConsoleEverShowed("Carrier Lost ..."));  // to the sysop only
  EXPECT_EQ(1, Connection.EndingCall);
}

TEST_F(OutputTest, PrintKeepsTheSysopsKeysAndPerformsHisFunctionKeys) {
  // A function key arrives as a NUL followed by its scan code, hence the explicit length 2. F2
  // turns the status page and leaves neither byte in the type-ahead buffer, where "a" and "b" stay
  // in order.
  FakeConsoleFeedKeys(std::string("a\0", 2) + static_cast<char>(SCAN_F2) + "b");
  Print(0, "one");
  Print(0, "two");
  Print(0, "");
  EXPECT_EQ("ab", Term.TypeAheadBuffer);
  EXPECT_EQ(1, Term.StatusPage);
  EXPECT_EQ(0, Row(24).find("Security Level: "));
}

// The refresh happens inside Print, once 5000 ms have passed since the last one. 4999 is too early
// and 5000 is enough; at 9000 only 4000 have passed, so the old name stays until 10000.
TEST_F(OutputTest, StatusLinesAreRefreshedEveryFiveSeconds) {
  Caller.UserName = "FIRST";
  Print(0, "x");
  EXPECT_EQ("", Row(25));
  AdvanceFakeClock(4999);
  Print(0, "x");
  EXPECT_EQ("", Row(25));
  AdvanceFakeClock(1);
  Print(0, "x");
  EXPECT_NE(std::string::npos, Row(25).find("User: FIRST"));
  Caller.UserName = "SECOND";
  AdvanceFakeClock(4000);
  Print(0, "x");
  EXPECT_NE(std::string::npos, Row(25).find("User: FIRST"));
  AdvanceFakeClock(1000);
  Print(0, "x");
  EXPECT_NE(std::string::npos, Row(25).find("User: SECOND"));
}

TEST_F(OutputTest, SubstitutionPassesAndTheirLimit) {
  Caller.UserName = "JOHN SMITH";
  Caller.User.SecurityLevel = 20;
  Print(0, "$USERNAME$ and $USERNAME$");
  EXPECT_EQ("JOHN SMITH and JOHN SMITH", Sent());  // the second in the second pass
  std::string twelve;
  // One pass replaces one occurrence of a name, so twelve would need twelve passes. Print stops
  // after eleven and the last $SEC$ goes out as written.
  for (int i = 0; i < 12; i++) twelve += "$SEC$ ";
  Print(0, twelve);
  std::string want;
  for (int i = 0; i < 11; i++) want += "20 ";
  EXPECT_EQ(want + "$SEC$ ", Sent());  // the limit is tested after a whole pass
  Print(0, "no dollar");
  EXPECT_EQ("no dollar", Sent());
}

TEST_F(OutputTest, RawNextPrintShowsOneTextAsWritten) {
  // Shows on the local side that $CLS$ was not performed: the clear would have removed this word.
  LocalWrite("keep");
  Term.RawNextPrint = 1;
  Print(0, "$CLS$");
  EXPECT_EQ("$CLS$", Sent());
  EXPECT_EQ("keep$CLS$", Row(1));
  EXPECT_EQ(0, Term.RawNextPrint);
  Print(0, "$CLS$x");
  EXPECT_EQ("\x0cx", Sent());
  EXPECT_EQ("x", Row(1));
  Term.SubstitutionsOff = 1;
  Print(0, "$CLS$");
  EXPECT_EQ("$CLS$", Sent());
}

TEST_F(OutputTest, TextsShownAsWrittenStaySoWhenTheTimeCheckPrints) {
  // The time runs out as the text is printed: the time-bank question is
  // asked (and printed) first, and the text is still shown as written.
  CallTime.AllowedSeconds = 600;
  // Logged on 600 seconds ago with 600 allowed leaves nothing. The banked minutes bring up the
  // question, which the typed Enter answers.
  CallTime.LogonTime = ClockSeconds() - 600;
  Caller.User.TimeBankMinutes = 15;
  Type("\r");
  Term.RawNextPrint = 1;
  Print(0, "[$SEC$]");
  std::string sent = Sent();
  EXPECT_NE(std::string::npos, sent.find("Time Expired.")) << sent;
  // 7 is the length of "[$SEC$]". The question's own prints must not use up RawNextPrint, or the
  // level would stand here in place of the name.
  EXPECT_EQ("[$SEC$]", sent.substr(sent.size() - 7));
  PrintPassingControls(0, "[$SEC$]");
  EXPECT_EQ("[$SEC$]", Sent());
}

TEST_F(OutputTest, AnsiMusicIsPlayedLocallyOnlyInALocalLogonWithBeeps) {
  // The literal is split after \x0e because "cd" are hex digits and would be read as part of the
  // escape. The tune runs from ESC[M to that byte and has three notes: C, D and E.
  const std::string music =
      "ab\x1b[MFT120L8CDE\x0e"
      "cd";
  Connection.LocalLogon = 1;
  Node.BeepsOn = 1;
  Print(0, music);
  EXPECT_EQ("abcd", Row(1));
  EXPECT_EQ(3u, FakeConsoleBeepTimes().size());  // one ring a note
  // Beeps off: the whole text is written; the interpreter drops ESC[M.
  Node.BeepsOn = 0;
  LocalClearScreen();
  Print(0, music);
  EXPECT_EQ("abFT120L8CDE?cd", Row(1));
  // Still the three rings of the first print; the second added none.
  EXPECT_EQ(3u, FakeConsoleBeepTimes().size());
  // A remote caller gets the sequence as it is.
  Connection.LocalLogon = 0;
  Node.BeepsOn = 1;
  Print(0, music);
  EXPECT_EQ(music, Sent());
}

TEST_F(OutputTest, AUtf8CallerGetsUtf8AndTheModemGetsBytes) {
  SystemConfig.CallerCharset = "utf8";
  Print(0, "\xC9\xCD\xBB Caf\x82");
  EXPECT_EQ("\u2554\u2550\u2557 Caf\u00e9", Sent());
  EXPECT_EQ(0xC9, Cell(1, 1).ch);  // the console stays in code page 437
  SendRemoteChar('\x82');
  EXPECT_EQ("\u00e9", Sent());
  // While the node waits for a call the line carries modem commands, so bytes go out untranslated
  // whatever the caller's character set.
  Connection.WaitingForCall = 1;
  SendRemote("AT\x82\r");
  EXPECT_EQ("AT\x82\r", Sent());
}

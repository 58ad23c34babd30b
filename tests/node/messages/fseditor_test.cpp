// The full-screen editor: its screen, cursor movement, editing, wrapping,
// quoting, the keys of either keyboard, and the bytes it spares the line.
// A test ends the editor with ESC alone; a typed 'Z' marks where the
// cursor stood.
#include "messages/editor.h"

#include <gtest/gtest.h>

#include "messagefixture.h"
#include "terminal/screen.h"

namespace {

class FullScreen : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    Caller.TerminalType = TerminalKind::AnsiMono;  // cursor moves, no colours
    ctx.To = "MARY JONES";
    ctx.Subject = "Hello";
  }
  // Run the editor on lines with the caller's keys; the text afterwards.
  std::vector<std::string> Edit(const std::vector<std::string> &lines, const std::string &keys) {
    LoadMessageLines(lines);
    FakeSerialReset();
    Type(keys);
    RunFullScreenEditor(ctx);
    return MessageLinesText();
  }
  // The caller's screen after keys (the editor left running: no ESC).
  ScreenModel ScreenAfter(const std::vector<std::string> &lines, const std::string &keys) {
    Edit(lines, keys + "\x1b");
    std::string out = AllSent();
    out = out.substr(0, out.rfind("\x1b[2J"));  // before the editor's last clear
    ScreenModel m;
    ScreenReset(&m);
    ScreenWrite(&m, out);
    return m;
  }
  EditorContext ctx;
};

const std::string ESC = "\x1b";
const std::string UP = "\x1b[A", DOWN = "\x1b[B", LEFT = "\x1b[D", HOME = "\x1b[H";

TEST_F(FullScreen, TheScreenOfAnEmptyBuffer) {
  ScreenModel m = ScreenAfter({}, "");
  EXPECT_EQ("           To: MARY JONES", WithoutTrailingBlanks(ScreenRowText(&m, 1).substr(0, 54)));
  EXPECT_EQ("      Subject: Hello", WithoutTrailingBlanks(ScreenRowText(&m, 2).substr(0, 54)));
  EXPECT_EQ("     Security: Public", WithoutTrailingBlanks(ScreenRowText(&m, 3).substr(0, 54)));
  EXPECT_EQ("Insert Mode: On", WithoutTrailingBlanks(ScreenRowText(&m, 1).substr(54)));
  EXPECT_EQ("(Esc) Done With Message", WithoutTrailingBlanks(ScreenRowText(&m, 3).substr(54)));
  EXPECT_EQ("    (" + std::string(72, '-') + ")", ScreenRowText(&m, 5).substr(0, 78));
  for (int row = 6; row <= 23; row++) EXPECT_EQ("", WithoutTrailingBlanks(ScreenRowText(&m, row))) << row;
  EXPECT_EQ(6, m.screen.cursorRow);
  EXPECT_EQ(6, m.screen.cursorColumn);
  // "***" only once the window reaches past line 150.
  m = ScreenAfter({}, std::string(9, '\x03'));  // page down to the end
  EXPECT_EQ("     ***", WithoutTrailingBlanks(ScreenRowText(&m, 7)));
  EXPECT_EQ("", WithoutTrailingBlanks(ScreenRowText(&m, 6)));
}

// Each case: the text, the keys, the text after them.
TEST_F(FullScreen, EditingKeys) {
  const std::string w72 = std::string(60, 'a') + " " + std::string(11, 'b');  // 72, a blank at 61
  struct Case {
    const char *what;
    std::vector<std::string> before;
    std::string keys;
    std::vector<std::string> after;
  } cases[] = {
      {"typing", {}, "hello", {"hello"}},
      {"73rd character wraps the last word", {w72}, "c", {std::string(60, 'a') + " ", std::string(11, 'b') + "c"}},
      {"a word of 73 is split after 72", {std::string(72, 'x')}, "yZ", {std::string(72, 'x'), "yZ"}},
      {"insert on a full line loses the last", {std::string(71, 'x') + "q"}, HOME + "i", {"i" + std::string(71, 'x')}},
      {"overwrite", {"abc"}, HOME + "\x16" + "Z", {"Zbc"}},
      {"backspace at column 1 does not join", {"abc", "def"}, HOME + "\bZ", {"abcZ", "def"}},
      {"backspace", {"abc"}, "\b\bZ", {"aZ"}},
      {"join 60 and 20 gives 72",
       {std::string(60, 'a'), std::string(20, 'b')},
       UP + "\x10\n",
       {std::string(60, 'a') + std::string(12, 'b')}},
      {"delete under the cursor", {"abcd"}, HOME + "\x07Z", {"Zbcd"}},
      {"delete word", {"one two three"}, HOME + "\x14", {"two three"}},
      {"delete line", {"one", "two", "three"}, UP + "\x19", {"one", "three"}},
      {"split keeps the cursor", {"onetwo"}, LEFT + LEFT + LEFT + "\x0eZ", {"oneZ", "two"}},
      {"new line in the middle", {"onetwo"}, LEFT + LEFT + LEFT + "\rZ", {"one", "Ztwo"}},
      {"tab is eight blanks", {}, "\tZ", {"        Z"}},
      {"word left", {"one two three"}, "\x01\x01Z", {"one Ztwo three"}},
      {"word right", {"one two three"}, HOME + "\x06Z", {"one Ztwo three"}},
      {"end of line", {"abc", "de"}, UP + HOME + "\x10Z", {"abcZ", "de"}},
      {"scan codes after a NUL", {"abc", "def"}, std::string("\0H", 2) + std::string("\0G", 2) + "Z", {"Zabc", "def"}},
      {"ESC [ A moves up", {"abc", "def"}, UP + "Z", {"abcZ", "def"}},
      {"ESC [ 24 ~ is backspace", {"abc"}, "\x1b[24~Z", {"abZ"}},
      {"ESC [ with an unknown final ends", {"abc"}, "\x1b[5xZ", {"abc"}},
      {"Ctrl-U ends", {"abc"}, "\x15Z", {"abc"}},
  };
  for (const Case &c : cases) EXPECT_EQ(c.after, Edit(c.before, c.keys + ESC)) << c.what;
}

TEST_F(FullScreen, ANulWithoutItsScanCodeIsDropped) {
  LoadMessageLines({"ab"});
  FakeSerialReset();
  Type(std::string("\0", 1));
  FakeSerialFeedAt(MonotonicMs() + 2500, "Z" + ESC);
  RunFullScreenEditor(ctx);
  EXPECT_EQ((std::vector<std::string>{"abZ"}), MessageLinesText());
}

TEST_F(FullScreen, EscapeFollowedByAKeyEndsAndKeepsTheKey) {
  EXPECT_EQ((std::vector<std::string>{"abc"}), Edit({"abc"}, "\x1bx"));
  EXPECT_EQ("x", Term.TypeAheadBuffer);
  EXPECT_FALSE(Editor.EditorActive);
}

TEST_F(FullScreen, PageDownNearTheEndStopsAtLine150) {
  std::vector<std::string> lines(140, "t");
  std::vector<std::string> after = Edit(lines, std::string(3, '\x03') + "Z" + ESC);
  ASSERT_EQ(150u, after.size());
  EXPECT_EQ("Z", after[149]);
  // The last line never wraps, the text never grows past 150 lines.
  lines.assign(150, std::string(72, 'x'));
  after = Edit(lines, "yy\r" + ESC);
  ASSERT_EQ(150u, after.size());
  EXPECT_EQ(std::string(72, 'x'), after[149]);
}

TEST_F(FullScreen, QuoteInsertsTheLinesAtTheCursor) {
  StoredMessage original;
  original.Header.From = "MARY JONES";
  original.Lines = {"one", "two", "three", "four", "five", "six"};
  ctx.Original = &original;
  std::vector<std::string> after = Edit({"Hi", "Bye"}, UP + HOME +
                                                           "\x0f"
                                                           "3\r5\rZ" +
                                                           ESC);
  EXPECT_EQ((std::vector<std::string>{"MJ> three", "MJ> four", "MJ> five", "Hi", "ByeZ"}), after);
  // The cursor went to the end of the text: Z there.
  after = Edit({"Hi"}, HOME +
                           "\x11"
                           "2\r\rZ" +
                           ESC);
  EXPECT_EQ((std::vector<std::string>{"MJ> two", "HiZ"}), after);
  // Enter at the first question quotes nothing.
  EXPECT_EQ((std::vector<std::string>{"Hi"}), Edit({"Hi"}, "\x0f\r" + ESC));
  // Without a message to answer the key does nothing.
  ctx.Original = nullptr;
  EXPECT_EQ((std::vector<std::string>{"HiZ"}), Edit({"Hi"}, "\x0fZ" + ESC));
}

TEST_F(FullScreen, TheLineIsSpared) {
  struct Case {
    const char *what;
    std::vector<std::string> text;
    std::string keys;
    std::string sent; /* what the last key sends */
  } cases[] = {
      {"a character at the end is echoed alone", {"abc"}, "d", "d"},
      {"CR at the end of the text moves the cursor", {"abc"}, "\r", "\x1b[7;6H"},
      {"a wrap at the end rewrites the moved word",
       {std::string(60, 'a') + " " + std::string(11, 'b')},
       "c",
       std::string() +
           [] {
             std::string s;
             for (int i = 0; i < 11; i++) s += "\b \b";
             return s;
           }() +
           "\x1b[7;6H" + std::string(11, 'b') + "c"},
      {"delete reprints the rest of the line", {"abcd"}, LEFT + LEFT + "\x07", "d \x1b[6;8H"},
  };
  // What the last key of a case sent: the output up to the editor's end
  // with and without that key.
  auto untilEnd = [&](const std::vector<std::string> &text, const std::string &keys) {
    LoadMessageLines(text);
    FakeSerialReset();
    Type(keys + ESC);
    RunFullScreenEditor(ctx);
    std::string out = AllSent();
    return out.substr(0, out.rfind("\x1b[2J"));
  };
  for (const Case &c : cases) {
    std::string without = untilEnd(c.text, c.keys.substr(0, c.keys.size() - 1));
    std::string with = untilEnd(c.text, c.keys);
    ASSERT_EQ(without, with.substr(0, without.size())) << c.what;
    EXPECT_EQ(c.sent, with.substr(without.size())) << c.what;
  }
  // A window redraw sends its 18 rows.
  FakeSerialReset();
  LoadMessageLines({"abc"});
  Type("\x0c" + ESC);
  RunFullScreenEditor(ctx);
  std::string out = AllSent();
  std::string redraw = out.substr(out.find("\x1b[2J", 1));
  EXPECT_EQ(18u, Count(redraw, "\x1b[K"));
}

TEST_F(FullScreen, TheCallEndsInsideAndTheEditorIsNoLongerActive) {
  LoadMessageLines({"abc"});
  Type("de");
  EXPECT_EQ(EXIT_CALL_ENDED, ExitCodeOf([&] { RunFullScreenEditor(ctx); }));
  EXPECT_FALSE(Editor.EditorActive);
  EXPECT_EQ("abcde", Editor.MessageLines[1]);
}

TEST_F(FullScreen, EntryUsesItForAnsiCallersWhoWantIt) {
  Caller.User.FullScreenEditor = 1;
  Run("E", "\rFull screen\rHello there" + ESC + "S\r");
  EXPECT_EQ((std::vector<std::string>{"Hello there"}), Stored(1).Lines);
  // "Ask": the caller is asked.
  Caller.User.FullScreenEditor = 0;
  std::string out = Run("E", "\rAsked\rN\rline one\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("Use the Full Screen Editor"));
  EXPECT_EQ((std::vector<std::string>{"line one"}), Stored(2).Lines);
}

}  // namespace

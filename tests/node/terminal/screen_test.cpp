// The cell model and its ANSI interpreter: bytes in, a dump of the cells
// out.
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds bytes to a bare ScreenModel and checks the cells, attributes and cursor that result, with
// no node, console or serial line involved. Text scrolls in a window of rows 1 to 23; rows 24 and
// 25 belong to the status lines and are written only while statusDrawing is set. The model carries
// the cursor, the colours and any half-read escape sequence from one Write to the next, so a test
// that loops over cases must set its starting state each time. Rows and columns count from 1,
// whereas the cell array counts from 0.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenReset(&m);
    ScreenClearAll(&m);
  }
  void Write(const std::string &text) { ScreenWrite(&m, text); }
  void At(int row, int col) { ScreenGotoXY(&m, row, col); }
  const ConsoleCell &Cell(int row, int col) { return m.screen.cells[row - 1][col - 1]; }
  int Row() { return m.screen.cursorRow; }
  int Col() { return m.screen.cursorColumn; }
  ScreenModel m;
};

/* Rows 24 and 25 as the status lines write them. */
void DrawStatusRows(ScreenModel *m) {
  // Opens rows 24 and 25 to the writes below. It must be cleared again afterwards, or later text
  // would run into the status rows instead of scrolling above them.
  m->statusDrawing = 1;
  m->foreground = 15;
  m->background = 1;
  ScreenGotoXY(m, 24, 1);
  // Ten letters and 70 blanks fill all 80 cells, so the whole row takes attribute 0x1F, background
  // 1 and foreground 15.
  ScreenWrite(m, "Status one" + std::string(70, ' '));
  ScreenGotoXY(m, 25, 1);
  ScreenWrite(m, "Status two" + std::string(70, ' '));
  m->statusDrawing = 0;
  m->foreground = 7;
  m->background = 0;
  ScreenGotoXY(m, 1, 1);
}

}  // namespace

TEST_F(ScreenTest, ThirtyLinesScrollTheWindowAndKeepTheStatusRows) {
  DrawStatusRows(&m);
  // The window keeps the last 23 lines, 8 to 30. The final line end leaves the cursor on row 24
  // with no scroll yet; that waits for the next character. In the dump "07*6 0F*74" means six
  // written cells and 74 cleared ones.
  for (int i = 1; i <= 30; i++) Write("Line " + std::to_string(i) + "\r\n");
  const char *golden =
      "01|Line 8\n"
      "02|Line 9\n"
      "03|Line 10\n"
      "04|Line 11\n"
      "05|Line 12\n"
      "06|Line 13\n"
      "07|Line 14\n"
      "08|Line 15\n"
      "09|Line 16\n"
      "10|Line 17\n"
      "11|Line 18\n"
      "12|Line 19\n"
      "13|Line 20\n"
      "14|Line 21\n"
      "15|Line 22\n"
      "16|Line 23\n"
      "17|Line 24\n"
      "18|Line 25\n"
      "19|Line 26\n"
      "20|Line 27\n"
      "21|Line 28\n"
      "22|Line 29\n"
      "23|Line 30\n"
      "24|Status one\n"
      "25|Status two\n"
      "01 07*6 0F*74\n"
      "02 07*6 0F*74\n"
      "03 07*7 0F*73\n"
      "04 07*7 0F*73\n"
      "05 07*7 0F*73\n"
      "06 07*7 0F*73\n"
      "07 07*7 0F*73\n"
      "08 07*7 0F*73\n"
      "09 07*7 0F*73\n"
      "10 07*7 0F*73\n"
      "11 07*7 0F*73\n"
      "12 07*7 0F*73\n"
      "13 07*7 0F*73\n"
      "14 07*7 0F*73\n"
      "15 07*7 0F*73\n"
      "16 07*7 0F*73\n"
      "17 07*7 0F*73\n"
      "18 07*7 0F*73\n"
      "19 07*7 0F*73\n"
      "20 07*7 0F*73\n"
      "21 07*7 0F*73\n"
      "22 07*7 0F*73\n"
      "23 07*7 0F*73\n"
      "24 1F*80\n"
      "25 1F*80\n"
      "cursor 24,1\n";
  EXPECT_EQ(golden, ScreenDump(&m));
}

// A zero or empty parameter of H or f keeps that coordinate, and a missing second one means column
// 1. So from 7,12 a bare ESC[H gives 7,1, not the usual home position, and ESC[4;H gives 4,12. For
// the moves A to D, zero or nothing counts as 1.
TEST_F(ScreenTest, CursorSequencesAreClampedToTheWindow) {
  struct Case {
    int row, col; /* start */
    const char *text;
    int wantRow, wantCol;
  } cases[] = {
      {7, 12, "\x1b[10;5H", 10, 5}, {7, 12, "\x1b[30;90H", 23, 80}, {7, 12, "\x1b[H", 7, 1},
      {7, 12, "\x1b[f", 7, 1},      {7, 12, "\x1b[;5H", 7, 5},      {7, 12, "\x1b[4;H", 4, 12},
      {7, 12, "\x1b[0;0H", 7, 12},  {7, 12, "\x1b[4H", 4, 1},       {3, 3, "\x1b[5A", 1, 3},
      {3, 3, "\x1b[A", 2, 3},       {3, 3, "\x1b[0A", 2, 3},        {3, 3, "\x1b[40B", 23, 3},
      {3, 3, "\x1b[2B", 5, 3},      {3, 3, "\x1b[99C", 3, 80},      {3, 70, "\x1b[5C", 3, 75},
      {3, 9, "\x1b[99D", 3, 1},     {3, 9, "\x1b[D", 3, 8},         {3, 9, "\x1b[?25h", 3, 9},
      {3, 9, "\x1b[5;5r", 3, 9},
  };
  for (const Case &c : cases) {
    At(c.row, c.col);
    Write(c.text);
    EXPECT_EQ(c.wantRow, Row()) << c.text + 1;
    EXPECT_EQ(c.wantCol, Col()) << c.text + 1;
  }
  // None of them left a mark.
  for (int r = 1; r <= 25; r++) EXPECT_EQ("", ScreenRowText(&m, r)) << r;
}

TEST_F(ScreenTest, SaveAndRestoreTheCursor) {
  At(5, 6);
  Write("\x1b[s");
  At(20, 30);
  Write("\x1b[u");
  EXPECT_EQ(5, Row());
  EXPECT_EQ(6, Col());
}

// The low four bits are the foreground, the next three the background, and 0x80 is blink. ESC[7m
// swaps the two colours and loses bold: 12 on 1 becomes 1 on 4, 0x41. An empty parameter counts as
// 0, so ESC[;1m resets and then sets bold, 0x0F.
TEST_F(ScreenTest, GraphicRenditionTable) {
  struct Case {
    const char *text;
    uint8_t attr; /* of the X written after it, starting from 7 on 0 */
  } cases[] = {
      {"\x1b[1;31mX", 0x0C},  {"\x1b[31;1mX", 0x0C}, {"\x1b[31mX", 0x04},         {"\x1b[1m\x1b[34mX", 0x09},
      {"\x1b[44;33mX", 0x16}, {"\x1b[5;32mX", 0x82}, {"\x1b[7mX", 0x70},          {"\x1b[1;31;44m\x1b[7mX", 0x41},
      {"\x1b[8mX", 0x08},     {"\x1b[4mX", 0x09},    {"\x1b[1;31m\x1b[mX", 0x07}, {"\x1b[1;31m\x1b[0mX", 0x07},
      {"\x1b[99;3mX", 0x07},  {"\x1b[;1mX", 0x0F},   {"\x1b[47;30mX", 0x70},
  };
  for (const Case &c : cases) {
    // Colours outlive a write, so without this reset each case would start from the attributes of
    // the one before.
    Write("\x1b[0m");
    At(1, 1);
    Write(c.text);
    EXPECT_EQ('X', Cell(1, 1).ch) << c.text + 1;
    EXPECT_EQ(c.attr, Cell(1, 1).attr) << c.text + 1;
  }
}

// Print may deliver a sequence in pieces, so the parser's state lives in the model: "3" and "1m"
// join to 31, red. The pieces of ESC[1;32m give bold green, 2 + 8 = 0x0A, and nothing shows
// meanwhile.
TEST_F(ScreenTest, ASequenceCutBetweenTwoTextsIsCompletedByTheNext) {
  Write("ab\x1b[3");
  EXPECT_EQ("ab", ScreenRowText(&m, 1));
  Write("1mX");
  EXPECT_EQ("abX", ScreenRowText(&m, 1));
  EXPECT_EQ(0x04, Cell(1, 3).attr);  // red
  // Cut right after the ESC, and in the middle of the parameters.
  Write("\x1b");
  Write("[1");
  Write(";32mY");
  EXPECT_EQ("abXY", ScreenRowText(&m, 1));
  EXPECT_EQ(0x0A, Cell(1, 4).attr);
}

TEST_F(ScreenTest, EscapesThatAreNotOursNeverShowAsText) {
  Write("a\x1bXb");            // ESC without '[': dropped, the rest written
  Write("\x1b[=7h\x1b[?7lc");  // private sequences of other terminals
  Write("\x1b[2;3zd");         // an unknown final letter
  EXPECT_EQ("aXbcd", ScreenRowText(&m, 1));
  // The carriage return drops the unfinished sequence and goes to column 1, so "e" overwrites the
  // "a".
  Write("\x1b[1\re");  // a control cuts the sequence short and acts
  EXPECT_EQ("eXbcd", ScreenRowText(&m, 1));
}

TEST_F(ScreenTest, TabIsEightBlanksAndControlsMoveTheCursor) {
  // A tab does not go to a tab stop: from column 3 eight blanks lead to column 11, where "c" is
  // written, leaving the cursor at 12.
  Write("ab\tc");
  EXPECT_EQ("ab        c", ScreenRowText(&m, 1));
  EXPECT_EQ(12, Col());
  Write("\b\b");
  EXPECT_EQ(10, Col());
  // A backspace in column 1 stays there and does not climb to the row above.
  Write("\r\b");
  EXPECT_EQ(1, Col());
  Write("\n\n");
  EXPECT_EQ(3, Row());
  EXPECT_EQ(1, Col());
  Write("\a\a");
  EXPECT_EQ(2, m.beeps);
  EXPECT_EQ("", ScreenRowText(&m, 3));
}

TEST_F(ScreenTest, LongTextWrapsAtColumnEighty) {
  Write(std::string(85, 'x'));
  EXPECT_EQ(std::string(80, 'x'), ScreenRowText(&m, 1));
  EXPECT_EQ("xxxxx", ScreenRowText(&m, 2));
  EXPECT_EQ(2, Row());
  EXPECT_EQ(6, Col());
}

TEST_F(ScreenTest, ClearsKeepTheStatusRows) {
  DrawStatusRows(&m);
  Write("\x1b[31mhello\r\n");
  // Cleared cells get 0x0F whatever colour is set, here red, and the cursor goes back to row 1.
  Write("\x1b[2J");
  EXPECT_EQ("", ScreenRowText(&m, 1));
  EXPECT_EQ(0x0F, Cell(1, 1).attr);
  EXPECT_EQ(1, Row());
  EXPECT_EQ("Status one", ScreenRowText(&m, 24));
  EXPECT_EQ("Status two", ScreenRowText(&m, 25));
  // Six letters leave the cursor in column 7, and four to the left is column 3. The erase works
  // from there to the end of the line and does not move the cursor.
  Write("abcdef\x1b[4D\x1b[K");
  EXPECT_EQ("ab", ScreenRowText(&m, 1));
  EXPECT_EQ(3, Col());
  EXPECT_EQ(0x0F, Cell(1, 3).attr);
}

TEST_F(ScreenTest, NoWriteLandsOutsideTheCells) {
  // Status drawing lets the cursor run past row 25: nothing may be stored.
  m.statusDrawing = 1;
  At(25, 1);
  // 80 characters fill row 25 and the other 420 fall below it, as do the line feeds. The erase at
  // the end must likewise store nothing, though the cursor is outside the cells.
  Write(std::string(500, 'z') + "\n\n\n\x1b[K");
  EXPECT_EQ(std::string(80, 'z'), ScreenRowText(&m, 25));
  m.statusDrawing = 0;
  Write("\rq");  // scrolls the window and writes on row 23
  EXPECT_EQ("q", ScreenRowText(&m, 23));
  // Huge parameters are cut, not overflowed.
  Write("\x1b[99999999999999999999;99999999999999999999H");
  EXPECT_EQ(23, Row());
  EXPECT_EQ(80, Col());
}

TEST_F(ScreenTest, PlainWritesKeepTheCellsAttributes) {
  At(3, 1);
  Write("\x1b[32mgreen");
  At(3, 1);
  // The five bytes ESC, [, 0, m and A fall on the five cells of "green", so the "0" is found in
  // column 3 and the green remains.
  ScreenWritePlain(&m, "\x1b[0mA");  // no interpreter: ESC is a glyph
  EXPECT_EQ(0x1B, Cell(3, 1).ch);
  EXPECT_EQ(0x02, Cell(3, 1).attr);
  EXPECT_EQ('0', Cell(3, 3).ch);
}

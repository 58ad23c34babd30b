/*
** waitscreen.cpp -- the waiting-for-calls screen image.
**
** The image is kept the way the screen designer stored it: five blocks
** (rows 1-6, 7-12, 13-18, 19-24 and 25), each a header of three 16-bit
** little-endian words (columns, rows, bytes of cells) followed by the cells,
** character and attribute byte by byte.  The blocks are built once from
** the drawing below: the characters as they look (UTF-8 in this file,
** stored as code page 437) and, cell for cell, a letter for the colour:
**
**   f frame, cyan (03h)          t title, bright green (0Ah)
**   l label, yellow (0Eh)        k key, light cyan (0Bh)
**   b big text, light red (0Ch)  blank: 07h
**
** Invariants:
**   1. Every block header says 80 columns and rows x 160 bytes.
**   2. The fields the waiting loop fills (console.h, WAIT_*) lie on blanks
**      inside their boxes.
*/
#include <cstring>
#include <vector>

#include "platform/console_cp437.h"
#include "terminal/console.h"

// Turns a drawing held as two parallel tables, characters and colour letters, into a byte image
// and copies that image into the cells of the local screen. WaitForCallScreenImage encodes the
// tables on its first call, through DrawingRow, ColourOf and PutWord, and hands back the same
// vector afterwards. ShowWaitForCallScreen parses the image block by block and checks each header
// before copying. Builder and parser share only the byte layout, so a change to the header or to
// the order within a cell must be made in both.
static const char *const WAIT_SCREEN_TEXT[SCREEN_ROWS] = {
    "╔═════════════════════════════( BBS Information )══════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "╔════( System Status )════╗                           ╔═( Available Commands )═╗",
    "║       Date:             ║       W A I T I N G       ║ (Esc) Exit BBS         ║",
    "║       Time:             ║           F O R           ║ (L) Local Logon        ║",
    "║     Status:             ║         C A L L S         ║ (S) Snoop Logon        ║",
    "║      Beeps:             ║                           ║ (Alt-J) DOS Shell      ║",
    "║  Page Bell:             ║                           ║ (Alt-P) Page Bell      ║",
    "║   BPS Rate:             ╠═══( Modem Session )══════╗║ (Alt-B) Beeps          ║",
    "║  Idle Time:             ║                          ║╚════════════════════════╝",
    "╚═════════════════════════╣                          ║                          ",
    "                          ║                          ║                          ",
    "                          ║                          ║╔═══════( Events )═══════╗",
    "                          ║                          ║║   Last Date:           ║",
    "                          ║                          ║║   Last Time:           ║",
    "                          ║                          ║║   Next Date:           ║",
    "                          ║                          ║║   Next Time:           ║",
    "                          ║                          ║╚════════════════════════╝",
    "                          ║                          ║                          ",
    "                          ║                          ║                          ",
    "                          ║                          ║                          ",
    "                          ╚══════════════════════════╝                          ",
};
// Each string holds one ASCII letter per screen column, whereas the matching text row spends three
// UTF-8 bytes on a frame character, so the two line up by column and not by byte. In row 7 the
// word "Date:" fills columns 9 to 13, and the five letters l stand in those same columns here.
// Text moved in one table must move in the other.
static const char *const WAIT_SCREEN_COLOURS[SCREEN_ROWS] = {
    "fffffffffffffffffffffffffffffftttttttttttttttttttfffffffffffffffffffffffffffffff",
    "f                                                                              f",
    "f                                                                              f",
    "f                                                                              f",
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "ffffftttttttttttttttttfffff                           ffttttttttttttttttttttttff",
    "f       lllll             f       bbbbbbbbbbbbb       f kkkkk llllllll         f",
    "f       lllll             f           bbbbb           f kkk lllllllllll        f",
    "f     lllllll             f         bbbbbbbbb         f kkk lllllllllll        f",
    "f      llllll             f                           f kkkkkkk lllllllll      f",
    "f  llllllllll             f                           f kkkkkkk lllllllll      f",
    "f   lllllllll             fffftttttttttttttttttffffffff kkkkkkk lllll          f",
    "f  llllllllll             f                          fffffffffffffffffffffffffff",
    "fffffffffffffffffffffffffff                          f                          ",
    "                          f                          f                          ",
    "                          f                          fffffffffttttttttttffffffff",
    "                          f                          ff   llllllllll           f",
    "                          f                          ff   llllllllll           f",
    "                          f                          ff   llllllllll           f",
    "                          f                          ff   llllllllll           f",
    "                          f                          fffffffffffffffffffffffffff",
    "                          f                          f                          ",
    "                          f                          f                          ",
    "                          f                          f                          ",
    "                          ffffffffffffffffffffffffffff                          ",
};

static uint8_t ColourOf(char letter) {
  switch (letter) {
    case 'f': return 0x03;
    case 't': return 0x0A;
    case 'l': return 0x0E;
    case 'k': return 0x0B;
    case 'b': return 0x0C;
    // Blanks land here, and so does a letter not listed above, which then shows as 07h instead of
    // failing.
    default: return 0x07;
  }
}

/* One row of the drawing as code page 437 bytes (exactly 80). */
static std::string DrawingRow(const char *utf8) {
  std::string out;
  // The decoder carries a partly read character from byte to byte, so one d serves the whole row:
  // the bytes E2 95 90 of a double line end up as the single byte CDh.
  Utf8Decoder d;
  for (const char *p = utf8; *p; p++) Utf8DecodeByte(&d, static_cast<uint8_t>(*p), &out);
  // The image builder reads all 80 columns without testing the length, so a short row is padded
  // with blanks and a long one cut.
  out.resize(SCREEN_COLUMNS, ' ');
  return out;
}

// Appends the low 16 bits of v, low byte first: 960, the cell bytes of a six-row block, goes out
// as C0h 03h.
static void PutWord(std::vector<uint8_t> *out, int v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Rows count from 1, and each block must start where the one before it ends (1 + 6 = 7, and so on
// to 25), because ShowWaitForCallScreen never sees these numbers and simply stacks the blocks from
// the top.
static const int BLOCK_FIRST_ROWS[WAIT_SCREEN_BLOCKS] = {1, 7, 13, 19, 25};
static const int BLOCK_ROW_COUNTS[WAIT_SCREEN_BLOCKS] = {6, 6, 6, 6, 1};

const std::vector<uint8_t> &WaitForCallScreenImage() {
  static std::vector<uint8_t> image;
  // An empty vector means the image is not built yet. Once filled it is 4030 bytes, five 6-byte
  // headers and 25 rows of 160, and is not changed again.
  if (!image.empty()) return image;
  for (int b = 0; b < WAIT_SCREEN_BLOCKS; b++) {
    int rows = BLOCK_ROW_COUNTS[b];
    PutWord(&image, SCREEN_COLUMNS);
    PutWord(&image, rows);
    PutWord(&image, rows * SCREEN_COLUMNS * 2);
    for (int r = BLOCK_FIRST_ROWS[b]; r < BLOCK_FIRST_ROWS[b] + rows; r++) {
      std::string text = DrawingRow(WAIT_SCREEN_TEXT[r - 1]);
      const char *colours = WAIT_SCREEN_COLOURS[r - 1];
      size_t colourLength = strlen(colours);
      for (int c = 0; c < SCREEN_COLUMNS; c++) {
        image.push_back(static_cast<uint8_t>(text[c]));
        // The colour string is not padded as the text is, so columns past its end are taken as
        // blank instead of being read beyond the terminator.
        image.push_back(ColourOf(static_cast<size_t>(c) < colourLength ? colours[c] : ' '));
      }
    }
  }
  return image;
}

void ShowWaitForCallScreen() {
  const std::vector<uint8_t> &image = WaitForCallScreenImage();
  ScreenModel *m = LocalScreenForUpdate();
  size_t at = 0;
  int row = 1;
  // A whole header must remain before it is read; after the fifth block at equals the image size
  // and the loop ends.
  while (at + 6 <= image.size() && row <= SCREEN_ROWS) {
    int columns = image[at] | (image[at + 1] << 8);
    int rows = image[at + 2] | (image[at + 3] << 8);
    int bytes = image[at + 4] | (image[at + 5] << 8);
    at += 6;
    // Every row is copied as exactly 160 bytes, so a header that disagrees, or promises more cells
    // than remain, stops the drawing before that block touches the screen.
    if (columns != SCREEN_COLUMNS || bytes != rows * SCREEN_COLUMNS * 2 || at + bytes > image.size()) break;
    // row runs on from block to block while r counts within one, so the second block begins at row
    // 7.
    for (int r = 0; r < rows && row <= SCREEN_ROWS; r++, row++)
      for (int c = 0; c < SCREEN_COLUMNS; c++) {
        m->screen.cells[row - 1][c].ch = image[at++];
        m->screen.cells[row - 1][c].attr = image[at++];
      }
  }
  // The cells were filled directly, without moving a cursor in this function, so it is put in the
  // top left corner here.
  LocalGotoXY(1, 1);
}

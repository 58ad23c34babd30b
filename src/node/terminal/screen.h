/*
** screen.h -- the local screen as a model: 80x25 character cells in the PC
** text-mode layout, the cursor, the current colours, and the small ANSI
** interpreter that turns the caller's output into cells.  Bytes in, cells
** out: nothing here touches a device, so the interpreter is tested by
** feeding bytes and comparing a dump of the cells.
**
** Invariants:
**   1. Rows 1-23 are the output window and scroll; rows 24 and 25 hold the
**      status lines and are written only while statusDrawing is set (text
**      that reaches row 24 otherwise scrolls the window first).
**   2. No write lands outside the 80x25 cells, whatever the cursor says.
**   3. An escape sequence cut off at the end of one text is held and
**      completed by the next; sequences the interpreter does not know are
**      dropped whole and never show as text.
**   4. The attribute written is blink x 80h + background x 10h + foreground;
**      cleared cells are blanks in attribute 0Fh.
*/
#ifndef TARN_NODE_TERMINAL_SCREEN_H
#define TARN_NODE_TERMINAL_SCREEN_H

#include <cstdint>
#include <string>

#include "platform/console.h"

constexpr int WINDOW_ROWS = 23; /* rows 1-23 scroll */
constexpr uint8_t CLEAR_ATTRIBUTE = 0x0F;
constexpr int MAX_SEQUENCE_PARAMETERS = 16;

/* Where the interpreter stands between two bytes. */
enum ParseState { PARSE_GROUND, PARSE_ESCAPE, PARSE_CSI };

struct ScreenModel {
  ConsoleScreen screen; /* the cells and the cursor */
  int foreground = 7;   /* 0-15 */
  int background = 0;   /* 0-7 */
  int blink = 0;
  int statusDrawing = 0; /* rows 24-25 being written: no scrolling */
  int savedRow = 1;      /* ESC[s */
  int savedColumn = 1;
  /* The sequence under way (held across texts). */
  ParseState state = PARSE_GROUND;
  int parameters[MAX_SEQUENCE_PARAMETERS];
  int parameterCount = 0;       /* fields begun, 0 when none */
  bool unknownSequence = false; /* a byte no sequence of ours holds */
  int beeps = 0;                /* BELs written and not yet sounded */
};

/* Blank screen, colours 7 on 0, cursor at 1,1, nothing held. */
void ScreenReset(ScreenModel *m);

/* Write a text through the ANSI interpreter. */
void ScreenWrite(ScreenModel *m, const std::string &text);

/* Write a text as plain characters (no escape sequences, TAB as it is),
** each in the attribute its cell already has, as the PC's teletype
** output does. */
void ScreenWritePlain(ScreenModel *m, const std::string &text);

/* The attribute byte of the current colours. */
uint8_t ScreenAttribute(const ScreenModel *m);

void ScreenGotoXY(ScreenModel *m, int row, int column);
void ScreenClearAll(ScreenModel *m);    /* 25 rows, cursor 1,1 */
void ScreenClearWindow(ScreenModel *m); /* rows 1-23, cursor 1,1 */

/* A dump for tests: each row "NN|text" (ASCII as itself, other bytes as
** '?', trailing blanks cut), then each row's attributes as runs
** "NN AA*count ...", then the cursor. */
std::string ScreenDump(const ScreenModel *m);

/* The text of one row (1-based), trailing blanks cut. */
std::string ScreenRowText(const ScreenModel *m, int row);

#endif

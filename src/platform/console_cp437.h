/*
** console_cp437.h -- code page 437, the character set of every text the
** node keeps, and its meeting with Unicode: the glyph table of the PC's
** character generator, and UTF-8 both ways.
**
** Invariants:
**   1. Bytes below 80h are ASCII both ways (control characters stay
**      control characters in text); Cp437Glyph alone gives their PC
**      pictures, for drawing cells.
**   2. The UTF-8 decoder never loses a byte it cannot decode: a byte that
**      is not part of a valid sequence is handed on as it came, so that a
**      terminal sending code page 437 (or 7E1 parity) still gets through.
**      A valid character without a code page 437 form is dropped.  A
**      strict decoder (a caller's line) instead puts one '?' for each such
**      byte run or character, and counts it, so that nothing a caller
**      typed is kept as other letters than he typed; only the 7E1
**      terminal's CR (8Dh) still passes, for the 7E1 check.
**   3. A sequence cut at the end of one read is held until its next byte.
*/
#ifndef TARN_PLATFORM_CONSOLE_CP437_H
#define TARN_PLATFORM_CONSOLE_CP437_H

#include <cstdint>
#include <string>

/* The picture of a cell's character (0 draws as a blank). */
uint32_t Cp437Glyph(uint8_t ch);

/* The Unicode form of a text byte: ASCII as itself, 80h-FFh from the table. */
uint32_t Cp437ToUnicode(uint8_t ch);

/* The code page 437 byte of a code point, or -1 when it has none. */
int UnicodeToCp437(uint32_t cp);

void AppendUtf8(std::string *out, uint32_t cp);

/* A whole code page 437 text as UTF-8. */
std::string Cp437TextToUtf8(const std::string &text);

/* UTF-8 in, code page 437 out, one byte at a time. */
struct Utf8Decoder {
  uint8_t held[4] = {0, 0, 0, 0};
  int have = 0;          /* bytes held of the sequence under way */
  int need = 0;          /* its length */
  bool strict = false;   /* replace what has no code page 437 form */
  unsigned replaced = 0; /* '?' put by a strict decoder so far */
};

/* Feed one byte; the code page 437 bytes it completes are appended. */
void Utf8DecodeByte(Utf8Decoder *d, uint8_t b, std::string *out);

/* The length of the UTF-8 sequence a lead byte starts (2-4), or 0 for a
** byte that cannot start one. */
int Utf8SequenceLength(uint8_t lead);

#endif

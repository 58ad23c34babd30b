/*
** cp437.h -- text between the sysop's UTF-8 description and the system's
** code page 437 files.
**
** Display files, names and paths on disk are code page 437, as callers'
** terminals expect.  A description is written in UTF-8; each character
** is mapped to its code page 437 byte, and one that has none is refused
** rather than written as something else.  The other way, for showing a
** file's fields on the sysop's UTF-8 terminal, every byte maps to a
** character and control bytes are written as \xNN, so that a damaged or
** hostile record can never send escape sequences to the terminal.
*/
#ifndef TARN_TOOLS_TARNSETUP_CP437_H
#define TARN_TOOLS_TARNSETUP_CP437_H

#include <cstdint>
#include <string>

/* UTF-8 to code page 437.  Returns 0, or -1 with *bad set to the first
** character that has no byte (0xFFFFFFFF for a malformed sequence, 0 for
** a NUL, which would end a text early). */
int Utf8ToCp437(const std::string &in, std::string *out, uint32_t *bad);

/* Code page 437 bytes as UTF-8 for the terminal; bytes below 32 and 127
** become \xNN, a backslash becomes \\. */
std::string Cp437ToPrintable(const std::string &in);

#endif

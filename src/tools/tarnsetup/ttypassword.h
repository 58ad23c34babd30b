/*
** ttypassword.h -- reading a password for tarnsetup user: from the
** sysop's terminal with echo off, or one line of standard input.
**
** Invariants:
**   1. Nothing read here is ever written anywhere but into *out: not to
**      the terminal (echo is off while it is typed), not to a message.
**   2. The terminal's settings are put back before ReadTerminalLine
**      returns, and also when a signal (Ctrl-C, a hang-up, kill) ends the
**      program while echo is off; a stop (Ctrl-Z) waits until they are
**      back.
**   3. A line longer than PASSWORD_LINE_MAX is refused whole rather than
**      cut, so a long paste never becomes a shorter password unnoticed.
**   4. Buffers that held a password are wiped before they are freed
**      (WipeText), as far as the program's own copies go.
*/
#ifndef TARN_TOOLS_TARNSETUP_TTYPASSWORD_H
#define TARN_TOOLS_TARNSETUP_TTYPASSWORD_H

#include <string>

/* The longest line read as a password (far above the 20 characters a
** password may have: the check of those is the caller's). */
constexpr size_t PASSWORD_LINE_MAX = 256;

enum PasswordRead {
  PASSWORD_READ_OK = 0,
  PASSWORD_READ_NO_TERMINAL = -1, /* no controlling terminal to ask on */
  PASSWORD_READ_EOF = -2,         /* end of input before a line */
  PASSWORD_READ_TOO_LONG = -3,    /* more than PASSWORD_LINE_MAX bytes */
  PASSWORD_READ_ERROR = -4,       /* the terminal or stdin failed */
};

/* Show prompt on the controlling terminal (/dev/tty), read one line with
** echo off, and end the line on the screen.  The line end is not part of
** *out.  PASSWORD_READ_OK or one of the failures (then *out is empty). */
int ReadTerminalLine(const std::string &prompt, std::string *out);

/* One line of standard input, without its LF or CR LF, reading nothing
** past it.  The last line may lack its LF.  Same results. */
int ReadStdinLine(std::string *out);

/* Overwrite a text's bytes before it is dropped. */
void WipeText(std::string *s);

#endif

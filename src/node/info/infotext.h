/*
** infotext.h -- the small text steps the information commands share:
** reading the arguments of a command line and ending a paged listing.
**
** Invariant: text that came from a caller or from a data file (a BBS
** listing entry, a caller log line, a path the caller typed) is shown
** through PrintBlankingControls (terminal/output.h) only, so that it can
** neither act as a macro ("$CLS$", "$ANYKEY$") nor send control
** characters to a terminal.
*/
#ifndef TARN_NODE_INFO_INFOTEXT_H
#define TARN_NODE_INFO_INFOTEXT_H

#include <string>

#include "platform/text.h"

/* The first argument of a command line as typed: the second word whole
** (words are separated by blanks and ';'), not cut at the length of the
** stored words; empty when there is none. */
std::string FirstArgument(const std::string &commandLine);

/* The end of a paged listing: the More prompt's line count back to 0 and
** continuous output (C at the prompt) over. */
void ResetPaging();

#endif

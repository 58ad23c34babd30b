/*
** infotext.cpp -- the shared text steps of the information commands.  See
** infotext.h.
*/
#include "info/infotext.h"

#include "call/state.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

// Picks the second word out of a command line split at runs of blanks and semicolons, and resets
// the paging state kept in Term when a listing ends.
static bool IsSeparator(char c) { return c == ' ' || c == ';'; }

std::string FirstArgument(const std::string &commandLine) {
  size_t i = 0;
  while (i < commandLine.size() && IsSeparator(commandLine[i])) i++;
  while (i < commandLine.size() && !IsSeparator(commandLine[i])) i++; /* the command */
  while (i < commandLine.size() && IsSeparator(commandLine[i])) i++;
  // With no second word, start equals the line's size, and substr there gives an empty string.
  size_t start = i;
  while (i < commandLine.size() && !IsSeparator(commandLine[i])) i++;
  return commandLine.substr(start, i - start);
}

void ResetPaging() {
  Term.LineCount = 0;
  Term.MoreOff = 0;
}

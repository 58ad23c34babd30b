/*
** infotext.cpp -- the shared text steps of the information commands.  See
** infotext.h.
*/
#include "info/infotext.h"

#include "session/state.h"
#include "terminal/output.h"

static const unsigned char DEL = 127;

void PrintAsIs(int newlines, const std::string &text) {
  std::string shown = text;
  for (char &c : shown) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == DEL) c = ' ';
  }
  SessionState.RawNextPrint = 1;
  Print(newlines, shown);
}

std::string UpperText(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string WithoutTrailingBlanks(const std::string &text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

long LeadingNumber(const std::string &word) {
  size_t i = 0;
  while (i < word.size() && word[i] == ' ') i++;
  long sign = 1;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    if (word[i] == '-') sign = -1;
    i++;
  }
  long value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; i++) {
    value = value * 10 + (word[i] - '0');
    if (value > NUMBER_LIMIT) value = NUMBER_LIMIT;
  }
  return sign * value;
}

static bool IsSeparator(char c) { return c == ' ' || c == ';'; }

std::string FirstArgument(const std::string &commandLine) {
  size_t i = 0;
  while (i < commandLine.size() && IsSeparator(commandLine[i])) i++;
  while (i < commandLine.size() && !IsSeparator(commandLine[i])) i++; /* the command */
  while (i < commandLine.size() && IsSeparator(commandLine[i])) i++;
  size_t start = i;
  while (i < commandLine.size() && !IsSeparator(commandLine[i])) i++;
  return commandLine.substr(start, i - start);
}

void ResetPaging() {
  SessionState.LineCount = 0;
  SessionState.MoreOff = 0;
}

/*
** text.h -- the small text steps every program of the system needs, on
** code page 437 bytes: ASCII upper case (names and words are compared in
** capitals, whatever the locale says of the bytes above 127), blanks cut
** from the end, a number read from the start of a word, padding.
*/
#ifndef TARN_PLATFORM_TEXT_H
#define TARN_PLATFORM_TEXT_H

#include <string>

/* c in upper case when it is an ASCII letter; any other byte as it is. */
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/* True for the ASCII letters only. */
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* text with its ASCII letters in upper case. */
inline std::string UpperText(std::string text) {
  for (char &c : text) c = AsciiUpper(c);
  return text;
}

/* text without the blanks at its end. */
inline std::string WithoutTrailingBlanks(const std::string &text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

/* text cut or filled with blanks to exactly width characters. */
inline std::string PaddedTo(const std::string &text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

/* The decimal number at the start of a word, as the C library reads it
** (leading blanks, a sign, digits): 0 without digits; values beyond
** NUMBER_LIMIT are NUMBER_LIMIT (never a real record number).  *digits,
** when given, tells whether any digit was read. */
constexpr long NUMBER_LIMIT = 1000000000L;
inline long LeadingNumber(const std::string &word, bool *digits = nullptr) {
  size_t i = 0;
  while (i < word.size() && word[i] == ' ') i++;
  long sign = 1;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
    if (word[i] == '-') sign = -1;
    i++;
  }
  long value = 0;
  size_t first = i;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; i++) {
    value = value * 10 + (word[i] - '0');
    if (value > NUMBER_LIMIT) value = NUMBER_LIMIT;
  }
  if (digits) *digits = i > first;
  return sign * value;
}

#endif

/*
** text.h -- the small text steps every program of the system needs, on
** code page 437 bytes: upper case (names and words are compared in
** capitals, whatever the locale says of the bytes above 127), blanks cut
** from the end, control characters blanked, a number read from the start
** of a word, padding.
*/
#ifndef TARN_PLATFORM_TEXT_H
#define TARN_PLATFORM_TEXT_H

#include <string>

/* c in upper case when it is an ASCII letter; any other byte as it is. */
inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/* True for the ASCII letters only; the digits 0-9; either. */
inline bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }

/* The code page 437 letters above 127 that have both cases there:
** c cedilla, u and a umlaut, e acute, a ring, ae, o umlaut, n tilde.  The
** others (a grave, i circumflex ...) have no capital in the code page and
** stay as they are. */
inline char Cp437Upper(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x87: return static_cast<char>(0x80);
    case 0x81: return static_cast<char>(0x9A);
    case 0x82: return static_cast<char>(0x90);
    case 0x84: return static_cast<char>(0x8E);
    case 0x86: return static_cast<char>(0x8F);
    case 0x91: return static_cast<char>(0x92);
    case 0x94: return static_cast<char>(0x99);
    case 0xA4: return static_cast<char>(0xA5);
    default: return AsciiUpper(c);
  }
}
inline char Cp437Lower(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x80: return static_cast<char>(0x87);
    case 0x9A: return static_cast<char>(0x81);
    case 0x90: return static_cast<char>(0x82);
    case 0x8E: return static_cast<char>(0x84);
    case 0x8F: return static_cast<char>(0x86);
    case 0x92: return static_cast<char>(0x91);
    case 0x99: return static_cast<char>(0x94);
    case 0xA5: return static_cast<char>(0xA4);
    default: return AsciiLower(c);
  }
}

/* text with its letters in upper case (Cp437Upper). */
inline std::string UpperText(std::string text) {
  for (char &c : text) c = Cp437Upper(c);
  return text;
}

/* text without the blanks at its end. */
inline std::string WithoutTrailingBlanks(const std::string &text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

/* text with each control character (below 32, and DEL) a blank, as text
** a caller or a data file gave is kept and shown: one line stays one line
** and sends no control code to a terminal. */
inline std::string ControlsAsBlanks(std::string text) {
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127) c = ' ';
  return text;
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

/*
** cp437.cpp -- the two conversions, over the platform's code page 437
** table (platform/console_cp437.h).  The description is read strictly:
** unlike the terminal's decoder, which passes on a byte it cannot decode,
** a malformed sequence here is refused.
*/
#include "cp437.h"

#include <cstdio>

#include "platform/console_cp437.h"

/* One character from s at *i; 0xFFFFFFFF for a malformed sequence. */
static uint32_t NextCodePoint(const std::string &s, size_t *i) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  int extra;
  uint32_t cp;
  if (c < 0x80) {
    (*i)++;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFFFFFF;
  }
  if (*i + static_cast<size_t>(extra) >= s.size()) return 0xFFFFFFFF;
  for (int k = 1; k <= extra; k++) {
    unsigned char d = static_cast<unsigned char>(s[*i + static_cast<size_t>(k)]);
    if ((d & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (d & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  return cp;
}

int Utf8ToCp437(const std::string &in, std::string *out, uint32_t *bad) {
  std::string r;
  size_t i = 0;
  while (i < in.size()) {
    uint32_t cp = NextCodePoint(in, &i);
    if (cp == 0 || cp == 0xFFFFFFFF) {
      *bad = cp;
      return -1;
    }
    int byte = UnicodeToCp437(cp);
    if (byte < 0) {
      *bad = cp;
      return -1;
    }
    r += static_cast<char>(byte);
  }
  *out = r;
  return 0;
}

std::string Cp437ToPrintable(const std::string &in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 32 || c == 127) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      AppendUtf8(&out, Cp437ToUnicode(c));
    }
  }
  return out;
}

/*
** bytes.h -- little-endian fields of fixed-layout records.
**
** Every record of the system is encoded and decoded field by field at its
** offset through these helpers; no record is ever written by copying a C++
** struct.  Text fields are NUL-terminated inside their width: GetText stops
** at the first NUL or at the width (a field filled to the brim by another
** tool is taken whole), PutText writes at most width-1 characters and fills
** the rest with NULs.
*/
#ifndef TARN_RECORDS_BYTES_H
#define TARN_RECORDS_BYTES_H

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text.h"

inline uint8_t GetUint8(const uint8_t *p, size_t off) { return p[off]; }
inline void PutUint8(uint8_t *p, size_t off, uint8_t v) { p[off] = v; }

inline int16_t GetInt16(const uint8_t *p, size_t off) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[off] | (p[off + 1] << 8)));
}
inline uint16_t GetUint16(const uint8_t *p, size_t off) { return static_cast<uint16_t>(p[off] | (p[off + 1] << 8)); }
inline void PutInt16(uint8_t *p, size_t off, int32_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  p[off] = static_cast<uint8_t>(u & 0xFF);
  p[off + 1] = static_cast<uint8_t>(u >> 8);
}

inline int32_t GetInt32(const uint8_t *p, size_t off) {
  uint32_t u = static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
               (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
  return static_cast<int32_t>(u);
}
inline void PutInt32(uint8_t *p, size_t off, int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; i++) p[off + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

/* IEEE 754 doubles, little-endian. */
inline double GetDouble(const uint8_t *p, size_t off) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; i--) u = (u << 8) | p[off + i];
  double d;
  memcpy(&d, &u, sizeof d);
  return d;
}
inline void PutDouble(uint8_t *p, size_t off, double d) {
  uint64_t u;
  memcpy(&u, &d, sizeof u);
  for (int i = 0; i < 8; i++) p[off + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

/* The longest text a NUL-terminated field of width bytes holds. */
constexpr size_t TextCapacity(size_t width) { return width - 1; }

/* A NUL-terminated text of at most width bytes (the terminator included
** when there is room for it): its length, the text, and the text into a
** string that keeps its buffer (a walk decodes a million records into
** one). */
inline size_t TextLength(const uint8_t *p, size_t off, size_t width) {
  const void *nul = memchr(p + off, 0, width);
  return nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - (p + off)) : width;
}
inline std::string GetText(const uint8_t *p, size_t off, size_t width) {
  return std::string(reinterpret_cast<const char *>(p + off), TextLength(p, off, width));
}
inline void GetTextInto(const uint8_t *p, size_t off, size_t width, std::string *out) {
  out->assign(reinterpret_cast<const char *>(p + off), TextLength(p, off, width));
}
inline void PutText(uint8_t *p, size_t off, size_t width, const std::string &s) {
  size_t n = s.size() < width ? s.size() : width - 1;
  memset(p + off, 0, width);
  s.copy(reinterpret_cast<char *>(p + off), n);
}

/* A field of width bytes that is not NUL-terminated (blank-padded text,
** raw bytes). */
inline std::string GetRaw(const uint8_t *p, size_t off, size_t width) {
  return std::string(reinterpret_cast<const char *>(p + off), width);
}
inline void PutRaw(uint8_t *p, size_t off, size_t width, const std::string &s, char fill) {
  for (size_t i = 0; i < width; i++) p[off + i] = static_cast<uint8_t>(i < s.size() ? s[i] : fill);
}

/* The extension of an index file kept per first character of a name (the
** user index, the file name index): the character itself for an ASCII
** letter or digit, else "_" and two upper-case hex digits, so that no name
** can choose a path ("/", ".", a blank, a control byte). */
inline std::string IndexFileSuffix(char first) {
  unsigned char c = static_cast<unsigned char>(first);
  if (IsAsciiLetterOrDigit(first)) return std::string(1, first);
  static const char HEX[] = "0123456789ABCDEF";
  return std::string{'_', HEX[c >> 4], HEX[c & 15]};
}

#endif

/*
** qwk.cpp -- the offline mail layouts: header blocks, message text, the
** Microsoft binary single of the index files, CONTROL.DAT.  See qwk.h.
*/
#include "records/qwk.h"

#include <cstring>

#include "platform/text.h"
#include "records/bytes.h"

/* A text field: blank padded, cut to its width. */
static void PutField(uint8_t *out, size_t off, size_t width, const std::string &text) {
  std::string padded = PaddedTo(text, width);
  // Copies exactly width bytes and no NUL, so a neighbouring field is never touched.
  memcpy(out + off, padded.data(), width);
}

static std::string GetField(const uint8_t *in, size_t off, size_t width) {
  std::string text(reinterpret_cast<const char *>(in + off), width);
  // NULs become blanks before the trim, so a field padded with NULs reads the same as one padded
  // with blanks.
  for (char &c : text)
    if (c == '\0') c = ' ';
  return WithoutTrailingBlanks(text);
}

/* A number field: the digits, left in the field, blank padded. */
static void PutNumber(uint8_t *out, size_t off, size_t width, int32_t n) {
  // Zero and negative numbers are written as a blank field, which GetNumber reads back as 0.
  PutField(out, off, width, n > 0 ? std::to_string(n) : std::string());
}

/* The digits of a number field, -1 when it holds anything else. */
static int32_t GetNumber(const uint8_t *in, size_t off, size_t width) {
  std::string text = GetField(in, off, width);
  // Leading blanks are skipped, so a right-aligned number is accepted too; a wholly blank field is
  // 0, not an error.
  size_t lead = text.find_first_not_of(' ');
  if (lead == std::string::npos) return 0;
  int32_t n = 0;
  for (size_t i = lead; i < text.size(); i++) {
    // A blank between digits also ends here: "12 3" gives -1.
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

void EncodeQwkHeader(const QwkHeader &h, uint8_t out[QWK_BLOCK_SIZE]) {
  using namespace QwkOffset;
  // Blanks first, so that bytes no field covers hold blanks and not leftovers of the buffer.
  memset(out, ' ', QWK_BLOCK_SIZE);
  out[Status] = static_cast<uint8_t>(h.Status);
  PutNumber(out, Number, NumberWidth, h.Number);
  PutField(out, Date, DateWidth, h.Date);
  PutField(out, Time, TimeWidth, h.Time);
  PutField(out, To, NameWidth, h.To);
  PutField(out, From, NameWidth, h.From);
  PutField(out, Subject, NameWidth, h.Subject);
  PutField(out, Password, PasswordWidth, h.Password);
  PutNumber(out, ReferTo, ReferToWidth, h.ReferTo);
  PutNumber(out, Blocks, BlocksWidth, h.Blocks);
  out[Active] = h.Active;
  PutInt16(out, Conference, h.Conference);
  PutInt16(out, PacketNumber, h.PacketNumber);
  out[NetTag] = static_cast<uint8_t>(h.NetTag);
}

bool DecodeQwkHeader(const uint8_t in[QWK_BLOCK_SIZE], QwkHeader *h) {
  using namespace QwkOffset;
  h->Status = static_cast<char>(in[Status]);
  h->Number = GetNumber(in, Number, NumberWidth);
  h->Date = GetField(in, Date, DateWidth);
  h->Time = GetField(in, Time, TimeWidth);
  h->To = GetField(in, To, NameWidth);
  h->From = GetField(in, From, NameWidth);
  h->Subject = GetField(in, Subject, NameWidth);
  h->Password = GetField(in, Password, PasswordWidth);
  h->ReferTo = GetNumber(in, ReferTo, ReferToWidth);
  h->Blocks = GetNumber(in, Blocks, BlocksWidth);
  h->Active = in[Active];
  h->Conference = GetUint16(in, Conference);
  h->PacketNumber = GetUint16(in, PacketNumber);
  h->NetTag = static_cast<char>(in[NetTag]);
  // A blank block count decodes as 0 and a malformed one as -1, and both are refused. The other
  // fields are filled in even then, and a -1 in Number or ReferTo does not make the result false.
  return h->Blocks >= 1;
}

// A std::string search does not see the terminating NUL, so a status byte of 0 is not taken for
// private.
bool QwkStatusIsPrivate(char status) { return std::string("+*~`%^!#").find(status) != std::string::npos; }

std::string QwkPaddedBlock(const std::string &text) { return PaddedTo(text, QWK_BLOCK_SIZE); }

std::string QwkMessageText(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + QWK_LINE_END;
  // Rounds up to whole blocks: with blocks of 128 bytes, 130 bytes become 256, 128 stay 128, and
  // an empty text stays empty.
  size_t whole = (text.size() + QWK_BLOCK_SIZE - 1) / QWK_BLOCK_SIZE * QWK_BLOCK_SIZE;
  text.resize(whole, ' ');
  return text;
}

// Accepts the packet's own line end as well as LF, CR LF and a lone CR, since reply packets come
// from many different readers.
std::vector<std::string> QwkTextLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == QWK_LINE_END || c == '\n') {
      lines.push_back(WithoutTrailingBlanks(line));
      line.clear();
    } else if (c == '\r') {
      // The CR of a CR LF pair is dropped here and the LF ends the line on the next turn; ending
      // it at both would add an empty line.
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      lines.push_back(WithoutTrailingBlanks(line));
      line.clear();
    } else {
      line += c == '\0' ? ' ' : c;
    }
  }
  // The text after the last line end is a line too. Block padding ends up here, is trimmed to
  // nothing and is then removed with the other empty lines at the end.
  lines.push_back(WithoutTrailingBlanks(line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

/* An MBF single: byte 3 the exponent (the IEEE one plus 2, 0 for zero),
** byte 2 the sign and the high 7 bits of the mantissa, bytes 1 and 0 the
** rest; the leading 1 of the mantissa is implied, as in IEEE. */
void EncodeMsbin(int32_t n, uint8_t out[4]) {
  memset(out, 0, 4);
  // Zero and negative numbers leave four zero bytes, which DecodeMsbin reads as 0.
  if (n <= 0) return;
  uint32_t v = static_cast<uint32_t>(n) & 0xFFFFFF;
  int bits = 0;
  while ((v >> bits) > 1) bits++; /* v is 1.xxx x 2^bits */
  // Moves the leading 1 to bit 23 and masks it off, since it is implied. For 5, bits is 2, 5 << 21
  // is 0xA00000 and the mantissa 0x200000, so the bytes are 00 00 20 83.
  uint32_t mantissa = (v << (23 - bits)) & 0x7FFFFF;
  out[0] = static_cast<uint8_t>(mantissa);
  out[1] = static_cast<uint8_t>(mantissa >> 8);
  out[2] = static_cast<uint8_t>(mantissa >> 16); /* sign bit 0: positive */
  out[3] = static_cast<uint8_t>(bits + 129);
}

int32_t DecodeMsbin(const uint8_t in[4]) {
  if (in[3] == 0) return 0;
  if (in[2] & 0x80) return -1;
  int bits = in[3] - 129;
  // Below 0 the value is less than 1; above 23 it needs more than the 24 bits of the mantissa. The
  // check also keeps the shifts below in range.
  if (bits < 0 || bits > 23) return -1;
  uint32_t mantissa = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                      static_cast<uint32_t>(in[2] & 0x7F) << 16;
  uint32_t whole = mantissa | 0x800000;
  // The low 23 - bits bits lie behind the binary point. For 2.5, bits is 1, whole is 0xA00000 and
  // bit 21 is set under the mask, so the answer is -1.
  if (whole & ((1u << (23 - bits)) - 1)) return -1; /* a fraction */
  return static_cast<int32_t>(whole >> (23 - bits));
}

void EncodeQwkIndexEntry(int32_t block, int conference, uint8_t out[QWK_INDEX_ENTRY_SIZE]) {
  EncodeMsbin(block, out);
  // The entry has one byte for the conference, so 300 is stored as 44.
  out[4] = static_cast<uint8_t>(conference & 0xFF);
}

std::string QwkControlText(const QwkControl &c) {
  // Readers find these values by their position, so the order and the empty line must stay. The
  // last value is the conference count less one: three conferences give "2".
  std::vector<std::string> lines = {c.BbsName,
                                    c.Place,
                                    c.Phone,
                                    c.Sysop,
                                    "0," + c.BbsId,
                                    c.Created,
                                    UpperText(c.UserName),
                                    "",
                                    "0",
                                    std::to_string(c.MessageCount),
                                    std::to_string(static_cast<int>(c.Conferences.size()) - 1)};
  for (const auto &conf : c.Conferences) {
    lines.push_back(std::to_string(conf.first));
    lines.push_back(conf.second);
  }
  lines.push_back(c.Welcome);
  lines.push_back(c.News);
  lines.push_back(c.Goodbye);
  std::string text;
  for (const std::string &line : lines) text += line + "\r\n";
  return text;
}

std::string QwkPacketId(const std::string &bbsName) {
  std::string id;
  for (char c : bbsName) {
    if (id.size() == 8) break;
    // Other characters are skipped without counting towards the eight, so "The Owl's Nest" gives
    // "THEOWLSN".
    if (IsAsciiLetter(c) || (c >= '0' && c <= '9')) id += AsciiUpper(c);
  }
  // The id is never empty, even for a name without ASCII letters or digits.
  return id.empty() ? "TARNWICK" : id;
}

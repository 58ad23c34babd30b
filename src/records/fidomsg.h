/*
** fidomsg.h -- the FidoNet stored message of FTS-0001 (one n.MSG file):
** a 190-byte header and the message text ended by a NUL.  Bytes in,
** struct out and back; no file is touched here.
**
**   OFFSET WIDTH FIELD         TYPE
**        0    36 FromUserName  text, NUL-terminated
**       36    36 ToUserName    text, NUL-terminated
**       72    72 Subject       text, NUL-terminated
**      144    20 DateTime      text "DD Mon YY  HH:MM:SS" (or the form that
**                              begins with the weekday), kept as 20 raw
**                              bytes because readers look at positions
**      164     2 TimesRead     uint16
**      166     2 DestNode      uint16
**      168     2 OrigNode      uint16
**      170     2 Cost          uint16
**      172     2 OrigNet       uint16
**      174     2 DestNet       uint16
**      176     8 Fill          bytes (zone and point fields for some
**                              programs), kept as they are
**      184     2 ReplyTo       int16, file number of the message answered
**      186     2 Attribute     uint16, FIDO_ATTR_* bits
**      188     2 NextReply     uint16
**      190     - text          lines separated by CR, ended by NUL
**
** Decoding never trusts the file: the texts stop at their width, the
** message text at its first NUL or at the end of the bytes.
*/
#ifndef TARN_RECORDS_FIDOMSG_H
#define TARN_RECORDS_FIDOMSG_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FIDO_HEADER_SIZE = 190;

namespace FidoOffset {
constexpr size_t FromUserName = 0, ToUserName = 36, Subject = 72, DateTime = 144, TimesRead = 164, DestNode = 166,
                 OrigNode = 168, Cost = 170, OrigNet = 172, DestNet = 174, Fill = 176, ReplyTo = 184, Attribute = 186,
                 NextReply = 188;
constexpr size_t NameWidth = 36, SubjectWidth = 72, DateTimeWidth = 20, FillWidth = 8;
}  // namespace FidoOffset
static_assert(FidoOffset::NextReply + 2 == FIDO_HEADER_SIZE, "FTS-0001 header is 190 bytes");
static_assert(FidoOffset::Fill + FidoOffset::FillWidth == FidoOffset::ReplyTo, "fill ends at replyTo");

/* Attribute bits. */
constexpr uint16_t FIDO_ATTR_PRIVATE = 0x0001;
constexpr uint16_t FIDO_ATTR_CRASH = 0x0002;
constexpr uint16_t FIDO_ATTR_RECEIVED = 0x0004;
constexpr uint16_t FIDO_ATTR_SENT = 0x0008;
constexpr uint16_t FIDO_ATTR_FILE_ATTACHED = 0x0010;
constexpr uint16_t FIDO_ATTR_IN_TRANSIT = 0x0020;
constexpr uint16_t FIDO_ATTR_ORPHAN = 0x0040;
constexpr uint16_t FIDO_ATTR_KILL_SENT = 0x0080;
constexpr uint16_t FIDO_ATTR_LOCAL = 0x0100;

struct FidoMessage {
  std::string FromUserName;
  std::string ToUserName;
  std::string Subject;
  std::string DateTime; /* exactly 20 raw bytes after decoding */
  uint16_t TimesRead = 0;
  uint16_t DestNode = 0;
  uint16_t OrigNode = 0;
  uint16_t Cost = 0;
  uint16_t OrigNet = 0;
  uint16_t DestNet = 0;
  std::array<uint8_t, FidoOffset::FillWidth> Fill{};
  int16_t ReplyTo = 0;
  uint16_t Attribute = 0;
  uint16_t NextReply = 0;
  std::string Text;           /* up to (not including) the NUL */
  bool TextTerminated = true; /* the NUL was found (decode) */
};

/* Decode a whole file's bytes.  Returns 0, or 1 when fewer than 190 bytes
** are given (nothing decoded). */
int DecodeFidoMessage(const uint8_t *data, size_t n, FidoMessage *m);

/* Encode header, text and the closing NUL.  The text is cut at a NUL of
** its own, which the format cannot carry. */
std::string EncodeFidoMessage(const FidoMessage &m);

#endif

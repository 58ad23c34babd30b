/*
** qwk.h -- the offline mail packets as the offline readers know them: the
** QWK packet a caller downloads (CONTROL.DAT, MESSAGES.DAT, the index
** files) and the REP packet of replies he uploads (BBSID.MSG).
**
** MESSAGES.DAT and BBSID.MSG are files of 128-byte blocks.  The first
** block is the producer's line (MESSAGES.DAT) or the board's packet id
** (BBSID.MSG), blank padded; each message is a header block and its text
** blocks.  The header, every text field blank padded, never NUL ended:
**
**   OFFSET WIDTH FIELD        TYPE
**        0     1 Status       ' ' public, '-' public read, '+' private,
**                             '*' private read, '~' '`' to the sysop,
**                             '%' '^' '!' '#' '$' password kinds
**        1     7 Number       ASCII; in a REP the conference number
**        8     8 Date         "MM-DD-YY"
**       16     5 Time         "HH:MM"
**       21    25 To           text
**       46    25 From         text
**       71    25 Subject      text
**       96    12 Password     text (blank: none)
**      108     8 ReferTo      ASCII message number answered
**      116     6 Blocks       ASCII count of blocks, the header included
**      122     1 Active       0xE1 active, 0xE2 killed
**      123     2 Conference   uint16 little-endian
**      125     2 PacketNumber uint16, the message's place in the packet
**      127     1 NetTag       '*' when a network tag line follows
**
** The text is its lines, each ended by 0xE3, blank padded to the block.
** An index file (NNN.NDX per conference, PERSONAL.NDX for the caller's
** own mail) holds five bytes per message: the number of its header block
** in MESSAGES.DAT (the producer's block is block 1) as a Microsoft binary
** single, and the conference number's low byte.
**
** Invariants:
**   1. Decoding never reads past the block it is given and never fails on
**      a text field; only a Blocks field that is no count of at least one
**      block makes a header unusable.
**   2. Encoding writes exactly the widths above: a longer text is cut.
*/
#ifndef TARN_RECORDS_QWK_H
#define TARN_RECORDS_QWK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t QWK_BLOCK_SIZE = 128;
constexpr size_t QWK_INDEX_ENTRY_SIZE = 5;
constexpr uint8_t QWK_ACTIVE = 0xE1;
constexpr uint8_t QWK_KILLED = 0xE2;
constexpr char QWK_LINE_END = '\xE3';

namespace QwkOffset {
constexpr size_t Status = 0, Number = 1, Date = 8, Time = 16, To = 21, From = 46, Subject = 71, Password = 96,
                 ReferTo = 108, Blocks = 116, Active = 122, Conference = 123, PacketNumber = 125, NetTag = 127;
constexpr size_t NumberWidth = 7, DateWidth = 8, TimeWidth = 5, NameWidth = 25, PasswordWidth = 12, ReferToWidth = 8,
                 BlocksWidth = 6;
}  // namespace QwkOffset
static_assert(QwkOffset::Number + QwkOffset::NumberWidth == QwkOffset::Date, "Number 1-7");
static_assert(QwkOffset::Date + QwkOffset::DateWidth == QwkOffset::Time, "Date 8-15");
static_assert(QwkOffset::Time + QwkOffset::TimeWidth == QwkOffset::To, "Time 16-20");
static_assert(QwkOffset::To + QwkOffset::NameWidth == QwkOffset::From, "To 21-45");
static_assert(QwkOffset::From + QwkOffset::NameWidth == QwkOffset::Subject, "From 46-70");
static_assert(QwkOffset::Subject + QwkOffset::NameWidth == QwkOffset::Password, "Subject 71-95");
static_assert(QwkOffset::Password + QwkOffset::PasswordWidth == QwkOffset::ReferTo, "Password 96-107");
static_assert(QwkOffset::ReferTo + QwkOffset::ReferToWidth == QwkOffset::Blocks, "ReferTo 108-115");
static_assert(QwkOffset::Blocks + QwkOffset::BlocksWidth == QwkOffset::Active, "Blocks 116-121");
static_assert(QwkOffset::NetTag + 1 == QWK_BLOCK_SIZE, "a header is one block");

struct QwkHeader {
  char Status = ' ';
  int32_t Number = 0; /* a REP's conference number */
  std::string Date;   /* "MM-DD-YY" */
  std::string Time;   /* "HH:MM" */
  std::string To, From, Subject, Password;
  int32_t ReferTo = 0;
  int32_t Blocks = 1;
  uint8_t Active = QWK_ACTIVE;
  uint16_t Conference = 0;
  uint16_t PacketNumber = 0;
  char NetTag = ' ';
};

void EncodeQwkHeader(const QwkHeader &h, uint8_t out[QWK_BLOCK_SIZE]);

/* The fields of a header block, trailing blanks of the texts dropped;
** false when Blocks is no count of one block or more. */
bool DecodeQwkHeader(const uint8_t in[QWK_BLOCK_SIZE], QwkHeader *h);

/* Whether a status marks a message only its addressee may read. */
bool QwkStatusIsPrivate(char status);

/* A block of text, blank padded (cut at 128). */
std::string QwkPaddedBlock(const std::string &text);

/* Lines as message text: each ended by 0xE3, padded to whole blocks. */
std::string QwkMessageText(const std::vector<std::string> &lines);

/* Message text back to lines: split at 0xE3 (a CR LF or LF some readers
** write counts as a line end too), the blank padding of the last block
** and the blank lines after the last line with text dropped. */
std::vector<std::string> QwkTextLines(const std::string &text);

/* A whole number as a Microsoft binary single (exact to 2^24), and back
** (-1 for a value that is no whole number in that range). */
void EncodeMsbin(int32_t n, uint8_t out[4]);
int32_t DecodeMsbin(const uint8_t in[4]);

/* One index entry: the header's block number and the conference. */
void EncodeQwkIndexEntry(int32_t block, int conference, uint8_t out[QWK_INDEX_ENTRY_SIZE]);

/* CONTROL.DAT, lines joined by CR LF. */
struct QwkControl {
  std::string BbsName, Place, Phone, Sysop, BbsId;
  std::string Created; /* "MM-DD-YYYY,HH:MM:SS" */
  std::string UserName;
  int MessageCount = 0;
  std::vector<std::pair<int, std::string>> Conferences; /* number, name */
  std::string Welcome = "HELLO", News = "NEWS", Goodbye = "GOODBYE";
};
std::string QwkControlText(const QwkControl &c);

/* The packet id of a board: the letters and digits of its name, upper
** case, at most 8, "TARNWICK" when it has none. */
std::string QwkPacketId(const std::string &bbsName);

#endif

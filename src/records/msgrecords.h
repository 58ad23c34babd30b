/*
** msgrecords.h -- the three records of a message base and the encoding of
** message text, as bytes.  No file is touched here; msgbase.h reads and
** writes these records in the .DAT and .NDX files.
**
** A message base is two files named by a prefix: prefix.DAT, an array of
** 150-byte blocks (block 0 the MessageBaseHeader, then for every message a
** MessageHeader block followed by its text blocks), and prefix.NDX, an
** array of 84-byte MessageIndexEntry records, message m at byte
** (m - LowMessage) x 84.  Little-endian; texts NUL-terminated inside their
** width, bytes behind the NUL not significant.
**
** MessageBaseHeader (block 0, 150 bytes):
**
**   OFFSET WIDTH FIELD          TYPE
**        0     4 NextFreeBlock  int32  block of the next message's header
**        4     4 HighMessage    int32  highest message number, 0 = empty
**        8     4 LowMessage     int32  number described by index entry 0
**       12     4 LastExported   int32  highest number handled by the export
**       16   134 reserved       zeros
**
** MessageHeader (one block, 150 bytes):
**
**   OFFSET WIDTH FIELD          TYPE
**        0     4 MessageNumber  int32
**        4    26 From           text, upper case, at most 25 characters
**       30    26 To             text, upper case, at most 25 characters
**       56     9 Date           text "MM/DD/YY"
**       65     6 Time           text "HH:MM"
**       71    26 Subject        text, at most 25 characters
**       97    21 Password       text; 0 in the first byte = none.  The bytes
**                               after its NUL may hold flags of the message
**                               editor and are kept as they are.
**      118     1 Active         uint8  1 active, 0 killed
**      119     4 ReferTo        int32  message answered, 0 = none
**      123     9 ReceivedDate   text "MM/DD/YY", empty before it was read
**      132     1 TextBlocks     uint8  blocks of text behind the header
**      133     1 Private        uint8
**      134     6 ReceivedTime   text "HH:MM", empty before it was read
**      140     1 Echo           uint8  1 = to be exported to FidoNet
**      141     3 Spare141       bytes, kept as they are
**      144     2 HasReplies     int16  1 once a reply refers here
**      146     4 Spare146       bytes, kept as they are
**
** MessageIndexEntry (84 bytes; To comes before From here):
**
**   OFFSET WIDTH FIELD          TYPE
**        0     4 HeaderBlock    int32  block of the MessageHeader
**        4    26 To             text, copy of the header's
**       30    26 From           text, copy of the header's
**       56     1 Private        uint8, copy
**       57     1 Active         uint8, copy
**       58    26 Subject        text, copy
**
** Message text: every line followed by 0x01, then one 0x02 that ends the
** text; TextBlocks = ceil(bytes including the 0x02 / 150), at most 255
** (38,250 bytes).  The last block is not padded.  Invariant of the
** encoding: a stored line never holds 0x01 or 0x02 (EncodeMessageText
** turns any such byte into a blank).
*/
#ifndef TARN_RECORDS_MSGRECORDS_H
#define TARN_RECORDS_MSGRECORDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t MSG_BLOCK_SIZE = 150;
constexpr size_t MSG_INDEX_ENTRY_SIZE = 84;
constexpr size_t MSG_BASE_HEADER_READ = 16; /* the four longs */
constexpr int MSG_MAX_TEXT_BLOCKS = 255;
constexpr size_t MSG_MAX_TEXT_BYTES = MSG_MAX_TEXT_BLOCKS * MSG_BLOCK_SIZE;
constexpr uint8_t MSG_LINE_END = 0x01;
constexpr uint8_t MSG_TEXT_END = 0x02;

namespace BaseHeaderOffset {
constexpr size_t NextFreeBlock = 0, HighMessage = 4, LowMessage = 8, LastExported = 12, Reserved = 16;
}
static_assert(BaseHeaderOffset::Reserved + 134 == MSG_BLOCK_SIZE, "base header is one block");

namespace MsgHeaderOffset {
constexpr size_t MessageNumber = 0, From = 4, To = 30, Date = 56, Time = 65, Subject = 71, Password = 97, Active = 118,
                 ReferTo = 119, ReceivedDate = 123, TextBlocks = 132, Private = 133, ReceivedTime = 134, Echo = 140,
                 Spare141 = 141, HasReplies = 144, Spare146 = 146;
constexpr size_t NameWidth = 26, DateWidth = 9, TimeWidth = 6, PasswordWidth = 21;
}  // namespace MsgHeaderOffset
static_assert(MsgHeaderOffset::Password + MsgHeaderOffset::PasswordWidth == MsgHeaderOffset::Active,
              "password field ends where Active begins");
static_assert(MsgHeaderOffset::Spare146 + 4 == MSG_BLOCK_SIZE, "message header is one block");

namespace IndexOffset {
constexpr size_t HeaderBlock = 0, To = 4, From = 30, Private = 56, Active = 57, Subject = 58;
}
static_assert(IndexOffset::Subject + 26 == MSG_INDEX_ENTRY_SIZE, "index entry is 84 bytes");

struct MessageBaseHeader {
  int32_t NextFreeBlock = 1;
  int32_t HighMessage = 0;
  int32_t LowMessage = 0;
  int32_t LastExported = 0;
};

struct MessageHeader {
  int32_t MessageNumber = 0;
  std::string From;
  std::string To;
  std::string Date;
  std::string Time;
  std::string Subject;
  std::array<uint8_t, MsgHeaderOffset::PasswordWidth> PasswordField{}; /* raw bytes */
  uint8_t Active = 1;
  int32_t ReferTo = 0;
  std::string ReceivedDate;
  uint8_t TextBlocks = 0;
  uint8_t Private = 0;
  std::string ReceivedTime;
  uint8_t Echo = 0;
  std::array<uint8_t, 3> Spare141{};
  int16_t HasReplies = 0;
  std::array<uint8_t, 4> Spare146{};
};

struct MessageIndexEntry {
  int32_t HeaderBlock = 0;
  std::string To;
  std::string From;
  uint8_t Private = 0;
  uint8_t Active = 0;
  std::string Subject;
};

/* Block 0: the four longs and 134 zero bytes. */
void EncodeBaseHeader(const MessageBaseHeader &h, uint8_t out[MSG_BLOCK_SIZE]);
/* The four longs from the first 16 bytes of block 0. */
void DecodeBaseHeader(const uint8_t in[MSG_BASE_HEADER_READ], MessageBaseHeader *h);

void EncodeMessageHeader(const MessageHeader &h, uint8_t out[MSG_BLOCK_SIZE]);
void DecodeMessageHeader(const uint8_t in[MSG_BLOCK_SIZE], MessageHeader *h);

void EncodeIndexEntry(const MessageIndexEntry &e, uint8_t out[MSG_INDEX_ENTRY_SIZE]);
void DecodeIndexEntry(const uint8_t in[MSG_INDEX_ENTRY_SIZE], MessageIndexEntry *e);

/* The entry that describes a header stored at block. */
MessageIndexEntry IndexEntryFor(const MessageHeader &h, int32_t block);

/* Whether the copies in e (To, From, Private, Active, Subject) are those
** IndexEntryFor makes of h, compared in place: a check compares a
** million of them. */
bool IndexCopiesMatch(const MessageIndexEntry &e, const MessageHeader &h);

/* The bytes EncodeIndexEntry(IndexEntryFor(h, block)) writes, made from
** the bytes EncodeMessageHeader(h) wrote, for a pack that lays down a
** million entries. */
void EncodeIndexEntryOf(const uint8_t header[MSG_BLOCK_SIZE], int32_t block, uint8_t out[MSG_INDEX_ENTRY_SIZE]);

/* The password text (up to its NUL) and setting it; setting clears the
** whole field, so a new password never inherits bytes of an old one. */
std::string MessagePassword(const MessageHeader &h);
void SetMessagePassword(MessageHeader *h, const std::string &password);

/* Lines to stored text: each line and 0x01, then 0x02.  Bytes 0x01 and
** 0x02 inside a line become blanks. */
std::string EncodeMessageText(const std::vector<std::string> &lines);

/* The length EncodeMessageText gives, without encoding. */
size_t EncodedTextSize(const std::vector<std::string> &lines);

/* Blocks the encoded text takes: ceil(bytes / 150), at least 1. */
int TextBlocksFor(size_t textBytes);

/* Stored text to lines: split at 0x01, stop at a line that begins with
** 0x02.  Text that ends without its 0x02 (a cut-off file) gives the lines
** found and a last unterminated line when it is not empty; *complete
** tells whether the 0x02 was found. */
std::vector<std::string> DecodeMessageText(const uint8_t *text, size_t n, bool *complete);

/* EncodeMessageText(DecodeMessageText(text, n)): the stored text as a
** pack writes it anew, made without the lines when it holds its 0x02. */
std::string ReencodedText(const uint8_t *text, size_t n);

/* What DecodeMessageText tells in *complete, without making the lines:
** whether the stored text holds its 0x02 (a line stops at the first
** 0x01 or 0x02, so any 0x02 ends the text). */
bool MessageTextComplete(const uint8_t *text, size_t n);

#endif

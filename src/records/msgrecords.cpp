/*
** msgrecords.cpp -- encode and decode the message base records and text.
** See msgrecords.h for the layouts.
*/
#include "records/msgrecords.h"

#include <algorithm>
#include <cstring>

#include "records/bytes.h"

/* -------------------------------------------------------- base header */

void EncodeBaseHeader(const MessageBaseHeader &h, uint8_t out[MSG_BLOCK_SIZE]) {
  // PutInt32 fills just the first 16 bytes, so the zeroing here is what gives the reserved 134
  // bytes their value; otherwise whatever the caller's buffer held would go out with the block.
  memset(out, 0, MSG_BLOCK_SIZE);
  PutInt32(out, BaseHeaderOffset::NextFreeBlock, h.NextFreeBlock);
  PutInt32(out, BaseHeaderOffset::HighMessage, h.HighMessage);
  PutInt32(out, BaseHeaderOffset::LowMessage, h.LowMessage);
  PutInt32(out, BaseHeaderOffset::LastExported, h.LastExported);
}

// Offsets 0 to 15 are all that is touched, so a 16-byte read is enough. The values are taken as
// they stand; range checks belong to the callers.
void DecodeBaseHeader(const uint8_t in[MSG_BASE_HEADER_READ], MessageBaseHeader *h) {
  h->NextFreeBlock = GetInt32(in, BaseHeaderOffset::NextFreeBlock);
  h->HighMessage = GetInt32(in, BaseHeaderOffset::HighMessage);
  h->LowMessage = GetInt32(in, BaseHeaderOffset::LowMessage);
  h->LastExported = GetInt32(in, BaseHeaderOffset::LastExported);
}

/* ----------------------------------------------------- message header */

void EncodeMessageHeader(const MessageHeader &h, uint8_t out[MSG_BLOCK_SIZE]) {
  using namespace MsgHeaderOffset;
  memset(out, 0, MSG_BLOCK_SIZE);
  PutInt32(out, MessageNumber, h.MessageNumber);
  PutText(out, From, NameWidth, h.From);
  PutText(out, To, NameWidth, h.To);
  PutText(out, Date, DateWidth, h.Date);
  PutText(out, Time, TimeWidth, h.Time);
  PutText(out, Subject, NameWidth, h.Subject);
  // Copied raw instead of through PutText, which works on text and would lose the bytes behind the
  // NUL. The two spare fields are copied raw for the same reason, so decoding a header, changing
  // one field and encoding it again keeps them.
  memcpy(out + Password, h.PasswordField.data(), PasswordWidth);
  PutUint8(out, Active, h.Active);
  PutInt32(out, ReferTo, h.ReferTo);
  PutText(out, ReceivedDate, DateWidth, h.ReceivedDate);
  PutUint8(out, TextBlocks, h.TextBlocks);
  PutUint8(out, Private, h.Private);
  PutText(out, ReceivedTime, TimeWidth, h.ReceivedTime);
  PutUint8(out, Echo, h.Echo);
  memcpy(out + Spare141, h.Spare141.data(), h.Spare141.size());
  PutInt16(out, HasReplies, h.HasReplies);
  memcpy(out + Spare146, h.Spare146.data(), h.Spare146.size());
}

// Sets every field of h, so a caller may reuse one MessageHeader for many blocks, as the chain
// walk of the rebuild does. Nothing is validated: any 150 bytes decode to something, and MessageAt
// tests number, block count and text afterwards.
void DecodeMessageHeader(const uint8_t in[MSG_BLOCK_SIZE], MessageHeader *h) {
  using namespace MsgHeaderOffset;
  h->MessageNumber = GetInt32(in, MessageNumber);
  GetTextInto(in, From, NameWidth, &h->From);
  GetTextInto(in, To, NameWidth, &h->To);
  GetTextInto(in, Date, DateWidth, &h->Date);
  GetTextInto(in, Time, TimeWidth, &h->Time);
  GetTextInto(in, Subject, NameWidth, &h->Subject);
  memcpy(h->PasswordField.data(), in + Password, PasswordWidth);
  h->Active = GetUint8(in, Active);
  h->ReferTo = GetInt32(in, ReferTo);
  GetTextInto(in, ReceivedDate, DateWidth, &h->ReceivedDate);
  h->TextBlocks = GetUint8(in, TextBlocks);
  h->Private = GetUint8(in, Private);
  GetTextInto(in, ReceivedTime, TimeWidth, &h->ReceivedTime);
  h->Echo = GetUint8(in, Echo);
  memcpy(h->Spare141.data(), in + Spare141, h->Spare141.size());
  h->HasReplies = GetInt16(in, HasReplies);
  memcpy(h->Spare146.data(), in + Spare146, h->Spare146.size());
}

std::string MessagePassword(const MessageHeader &h) {
  return GetText(h.PasswordField.data(), 0, h.PasswordField.size());
}

void SetMessagePassword(MessageHeader *h, const std::string &password) {
  PutText(h->PasswordField.data(), 0, h->PasswordField.size(), password);
}

/* -------------------------------------------------------- index entry */

void EncodeIndexEntry(const MessageIndexEntry &e, uint8_t out[MSG_INDEX_ENTRY_SIZE]) {
  memset(out, 0, MSG_INDEX_ENTRY_SIZE);
  PutInt32(out, IndexOffset::HeaderBlock, e.HeaderBlock);
  // To goes before From here, the reverse of the message header, so the two records cannot share
  // one copy of the whole name area.
  PutText(out, IndexOffset::To, 26, e.To);
  PutText(out, IndexOffset::From, 26, e.From);
  PutUint8(out, IndexOffset::Private, e.Private);
  PutUint8(out, IndexOffset::Active, e.Active);
  PutText(out, IndexOffset::Subject, 26, e.Subject);
}

void DecodeIndexEntry(const uint8_t in[MSG_INDEX_ENTRY_SIZE], MessageIndexEntry *e) {
  e->HeaderBlock = GetInt32(in, IndexOffset::HeaderBlock);
  GetTextInto(in, IndexOffset::To, 26, &e->To);
  GetTextInto(in, IndexOffset::From, 26, &e->From);
  e->Private = GetUint8(in, IndexOffset::Private);
  e->Active = GetUint8(in, IndexOffset::Active);
  GetTextInto(in, IndexOffset::Subject, 26, &e->Subject);
}

/* The copies are made through one encode of the header, so the index
** holds exactly what the header field holds (cut to 25 characters). */
MessageIndexEntry IndexEntryFor(const MessageHeader &h, int32_t block) {
  uint8_t raw[MSG_BLOCK_SIZE];
  MessageHeader stored;
  EncodeMessageHeader(h, raw);
  DecodeMessageHeader(raw, &stored);
  MessageIndexEntry e;
  e.HeaderBlock = block;
  e.To = stored.To;
  e.From = stored.From;
  e.Private = stored.Private;
  e.Active = stored.Active;
  e.Subject = stored.Subject;
  return e;
}

/* Whether stored is text as a field of the index stores it: cut to the
** field's capacity and at a NUL. */
static bool SameStoredText(const std::string &stored, const std::string &text) {
  // find gives npos, the largest size_t, when there is no NUL, and so drops out of the minimum. A
  // 30-character text without a NUL gives 25; "AB", a NUL and "CD" gives 2.
  size_t n = std::min({text.size(), TextCapacity(26), text.find('\0')});
  return stored.size() == n && stored.compare(0, n, text, 0, n) == 0;
}

// HeaderBlock is not compared, since a MessageHeader does not know its own block; a caller that
// cares, such as RewriteIndex, tests it separately.
bool IndexCopiesMatch(const MessageIndexEntry &e, const MessageHeader &h) {
  return SameStoredText(e.To, h.To) && SameStoredText(e.From, h.From) && e.Private == h.Private &&
         e.Active == h.Active && SameStoredText(e.Subject, h.Subject);
}

/* A text field of the header copied into a field of the entry, as its
** text is stored there. */
static void CopyTextField(const uint8_t *header, size_t from, uint8_t *out, size_t to) {
  // No NUL is written: the copy stops at 25 bytes at most and relies on out being zeroed
  // beforehand for the terminator.
  memcpy(out + to, header + from, std::min(TextLength(header, from, 26), TextCapacity(26)));
}

void EncodeIndexEntryOf(const uint8_t header[MSG_BLOCK_SIZE], int32_t block, uint8_t out[MSG_INDEX_ENTRY_SIZE]) {
  // Has to come before the text copies, which leave the rest of each field untouched.
  memset(out, 0, MSG_INDEX_ENTRY_SIZE);
  PutInt32(out, IndexOffset::HeaderBlock, block);
  CopyTextField(header, MsgHeaderOffset::To, out, IndexOffset::To);
  CopyTextField(header, MsgHeaderOffset::From, out, IndexOffset::From);
  PutUint8(out, IndexOffset::Private, GetUint8(header, MsgHeaderOffset::Private));
  PutUint8(out, IndexOffset::Active, GetUint8(header, MsgHeaderOffset::Active));
  CopyTextField(header, MsgHeaderOffset::Subject, out, IndexOffset::Subject);
}

/* --------------------------------------------------------------- text */

size_t EncodedTextSize(const std::vector<std::string> &lines) {
  // Starts at 1 for the closing 0x02. The lines "ab" and "" give 1 + 3 + 1 = 5; no lines at all
  // give 1.
  size_t total = 1;
  for (const std::string &l : lines) total += l.size() + 1;
  return total;
}

std::string EncodeMessageText(const std::vector<std::string> &lines) {
  std::string out;
  out.reserve(EncodedTextSize(lines));
  for (const std::string &l : lines) {
    // The scan begins at this line's first byte, so the 0x01s already stored behind earlier lines
    // are not turned into blanks.
    size_t at = out.size();
    out += l;
    for (size_t i = at; i < out.size(); i++) {
      uint8_t u = static_cast<uint8_t>(out[i]);
      // One byte replaces one byte, so the length stays what EncodedTextSize promised.
      if (u == MSG_LINE_END || u == MSG_TEXT_END) out[i] = ' ';
    }
    out.push_back(static_cast<char>(MSG_LINE_END));
  }
  out.push_back(static_cast<char>(MSG_TEXT_END));
  return out;
}

int TextBlocksFor(size_t textBytes) {
  if (textBytes == 0) return 1;
  // Rounds up: 150 bytes take 1 block, 151 take 2. The result is not capped at
  // MSG_MAX_TEXT_BLOCKS, while the header's TextBlocks is a single byte, so the caller has to keep
  // to the limit.
  return static_cast<int>((textBytes + MSG_BLOCK_SIZE - 1) / MSG_BLOCK_SIZE);
}

std::vector<std::string> DecodeMessageText(const uint8_t *text, size_t n, bool *complete) {
  std::vector<std::string> lines;
  size_t p = 0;
  bool done = false;
  while (p < n) {
    // Tested only at the start of a line, so the end byte adds no empty line. The bytes 'a' 0x01
    // 0x01 0x02 give "a" and "", the second being a real empty line.
    if (text[p] == MSG_TEXT_END) {
      done = true;
      break;
    }
    size_t q = p;
    while (q < n && text[q] != MSG_LINE_END && text[q] != MSG_TEXT_END) q++;
    if (q >= n) {
      /* Cut off without its line end: keep what is there unless it is
      ** only the zero fill of a file that ends early. */
      size_t last = q;
      while (last > p && text[last - 1] == 0) last--;
      // Only zeros at the tail are dropped: "ab" and two zeros give "ab", zeros alone give no
      // line.
      if (last > p) lines.emplace_back(reinterpret_cast<const char *>(text + p), last - p);
      break;
    }
    lines.emplace_back(reinterpret_cast<const char *>(text + p), q - p);
    if (text[q] == MSG_TEXT_END) {
      /* A line that runs into the end byte without its 0x01: the text
      ** ends here all the same. */
      done = true;
      break;
    }
    // When this 0x01 is the last byte, p reaches n and the loop ends with done still false: the
    // lines are all there but the text counts as incomplete.
    p = q + 1;
  }
  if (complete) *complete = done;
  return lines;
}

std::string ReencodedText(const uint8_t *text, size_t n) {
  // Without a 0x02 the text takes the long way through the lines, which trims a zero tail and
  // supplies the missing end bytes.
  const void *end = n > 0 ? memchr(text, MSG_TEXT_END, n) : nullptr;
  if (!end) return EncodeMessageText(DecodeMessageText(text, n, nullptr));
  /* The lines and their 0x01s as they are; a last line that ran into the
  ** 0x02 gets its 0x01. */
  size_t k = static_cast<size_t>(static_cast<const uint8_t *>(end) - text);
  std::string out(reinterpret_cast<const char *>(text), k);
  // This can lengthen the text: 149 characters and a 0x02 fill one block, but become 151 bytes and
  // need two. Count blocks from the result, not from the old TextBlocks. With k at 0 there are no
  // lines and a lone 0x02 comes out.
  if (k > 0 && text[k - 1] != MSG_LINE_END) out.push_back(static_cast<char>(MSG_LINE_END));
  out.push_back(static_cast<char>(MSG_TEXT_END));
  return out;
}

bool MessageTextComplete(const uint8_t *text, size_t n) { return n > 0 && memchr(text, MSG_TEXT_END, n) != nullptr; }

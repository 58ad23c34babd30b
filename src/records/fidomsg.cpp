/*
** fidomsg.cpp -- encode and decode FTS-0001 stored messages.  See
** fidomsg.h for the layout.
*/
#include "records/fidomsg.h"

#include <cstring>

#include "records/bytes.h"

int DecodeFidoMessage(const uint8_t *data, size_t n, FidoMessage *m) {
  using namespace FidoOffset;
  // Must stand before the first field is read, since the offsets below reach up to byte 189.
  // Exactly 190 bytes pass and give an empty text with TextTerminated false.
  if (n < FIDO_HEADER_SIZE) return 1;
  m->FromUserName = GetText(data, FromUserName, NameWidth);
  m->ToUserName = GetText(data, ToUserName, NameWidth);
  m->Subject = GetText(data, Subject, SubjectWidth);
  m->DateTime = GetRaw(data, DateTime, DateTimeWidth);
  m->TimesRead = GetUint16(data, TimesRead);
  m->DestNode = GetUint16(data, DestNode);
  m->OrigNode = GetUint16(data, OrigNode);
  m->Cost = GetUint16(data, Cost);
  m->OrigNet = GetUint16(data, OrigNet);
  m->DestNet = GetUint16(data, DestNet);
  memcpy(m->Fill.data(), data + Fill, FillWidth);
  m->ReplyTo = GetInt16(data, ReplyTo);
  m->Attribute = GetUint16(data, Attribute);
  m->NextReply = GetUint16(data, NextReply);
  const uint8_t *text = data + FIDO_HEADER_SIZE;
  size_t len = n - FIDO_HEADER_SIZE;
  // The search is limited to the len bytes behind the header, so a text without a NUL does not
  // lead past the buffer.
  const void *nul = memchr(text, 0, len);
  m->TextTerminated = nul != nullptr;
  // With n = 200 and the first NUL at data[195], len is 10 and used is 5; with no NUL, used is 10.
  size_t used = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - text) : len;
  m->Text.assign(reinterpret_cast<const char *>(text), used);
  return 0;
}

std::string EncodeFidoMessage(const FidoMessage &m) {
  using namespace FidoOffset;
  std::string out(FIDO_HEADER_SIZE, '\0');
  // p points into out's own buffer and may dangle once out grows, so the whole header is filled in
  // before the text is appended.
  uint8_t *p = reinterpret_cast<uint8_t *>(&out[0]);
  PutText(p, FromUserName, NameWidth, m.FromUserName);
  PutText(p, ToUserName, NameWidth, m.ToUserName);
  PutText(p, Subject, SubjectWidth, m.Subject);
  PutText(p, DateTime, DateTimeWidth, m.DateTime);
  PutInt16(p, TimesRead, m.TimesRead);
  PutInt16(p, DestNode, m.DestNode);
  PutInt16(p, OrigNode, m.OrigNode);
  PutInt16(p, Cost, m.Cost);
  PutInt16(p, OrigNet, m.OrigNet);
  PutInt16(p, DestNet, m.DestNet);
  memcpy(p + Fill, m.Fill.data(), FillWidth);
  PutInt16(p, ReplyTo, m.ReplyTo);
  PutInt16(p, Attribute, m.Attribute);
  PutInt16(p, NextReply, m.NextReply);
  size_t nul = m.Text.find('\0');
  // A text of A, B, NUL, C gives 190 + 2 + 1 = 193 bytes.
  out.append(m.Text, 0, nul == std::string::npos ? m.Text.size() : nul);
  // Added whatever TextTerminated says: a message decoded without its NUL is written with one.
  out.push_back('\0');
  return out;
}

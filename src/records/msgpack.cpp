/*
** msgpack.cpp -- PackMessageBase.  See msgpack.h.
*/
#include "records/msgpack.h"

#include <map>

#include "records/msgcheck.h"

/* The packed base being written. */
struct PackedBase {
  DosFile Dat, Ndx;
  MessageBaseHeader Header;
  bool ok = true;
  ~PackedBase() {
    FileClose(&Dat);
    FileClose(&Ndx);
  }
};

static void PutBlockZero(PackedBase *p) {
  uint8_t raw[MSG_BLOCK_SIZE];
  EncodeBaseHeader(p->Header, raw);
  if (FileWriteAt(&p->Dat, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) p->ok = false;
}

/* Append one message (header with its number set, text) to the packed base. */
static void PutMessage(PackedBase *p, MessageHeader h, const std::vector<std::string> &lines) {
  std::string text = EncodeMessageText(lines);
  h.TextBlocks = static_cast<uint8_t>(TextBlocksFor(text.size()));
  int32_t block = p->Header.NextFreeBlock;
  std::string out(MSG_BLOCK_SIZE, '\0');
  EncodeMessageHeader(h, reinterpret_cast<uint8_t *>(&out[0]));
  out += text;
  int64_t at = static_cast<int64_t>(block) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (FileWriteAt(&p->Dat, at, out.data(), out.size()) != static_cast<long>(out.size())) p->ok = false;
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  EncodeIndexEntry(IndexEntryFor(h, block), raw);
  int64_t entry = (static_cast<int64_t>(h.MessageNumber) - p->Header.LowMessage) *
                  static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  if (FileWriteAt(&p->Ndx, entry, raw, sizeof raw) != static_cast<long>(sizeof raw)) p->ok = false;
  p->Header.NextFreeBlock += h.TextBlocks + 1;
  if (h.MessageNumber > p->Header.HighMessage) p->Header.HighMessage = h.MessageNumber;
}

/* The numbers of the old base, in order, with their active marks. */
static int CollectNumbers(MessageBase *b, std::vector<int32_t> *active, int32_t *firstActive) {
  *firstActive = 0;
  for (int32_t m = b->Header.LowMessage; m >= 1 && m <= b->Header.HighMessage; m++) {
    MessageIndexEntry e;
    MessageHeader h;
    if (ReadIndexedHeader(b, m, &e, &h) != MSGBASE_OK) return MSGBASE_CORRUPT;
    if (e.Active) {
      active->push_back(m);
      if (*firstActive == 0) *firstActive = m;
    }
  }
  return MSGBASE_OK;
}

static int WritePacked(MessageBase *b, bool renumber, PackedBase *p, PackReport *report) {
  std::vector<int32_t> active;
  int32_t firstActive = 0;
  if (CollectNumbers(b, &active, &firstActive) != MSGBASE_OK) return MSGBASE_CORRUPT;
  const MessageBaseHeader &old = b->Header;
  std::map<int32_t, int32_t> renumbered;
  if (renumber)
    for (size_t i = 0; i < active.size(); i++) renumbered[active[i]] = static_cast<int32_t>(i) + 1;
  p->Header = MessageBaseHeader();
  if (renumber) {
    p->Header.LowMessage = active.empty() ? 0 : 1;
    for (const auto &pair : renumbered)
      if (pair.first <= old.LastExported) p->Header.LastExported = pair.second;
  } else {
    /* Numbers stay: the base starts at its first active message (or,
    ** all killed, after its last one, holding no entries). */
    p->Header.LowMessage = firstActive ? firstActive : old.HighMessage + 1;
    p->Header.HighMessage = firstActive ? firstActive - 1 : old.HighMessage;
    p->Header.LastExported = old.LastExported;
    if (old.HighMessage == 0) p->Header.LowMessage = p->Header.HighMessage = 0;
  }
  PutBlockZero(p);
  int32_t start = renumber ? old.LowMessage : (firstActive ? firstActive : old.HighMessage + 1);
  for (int32_t m = start; m >= 1 && m <= old.HighMessage && p->ok; m++) {
    MessageIndexEntry e;
    MessageHeader h;
    std::vector<std::string> lines;
    if (ReadIndexedHeader(b, m, &e, &h) != MSGBASE_OK) return MSGBASE_CORRUPT;
    if (!e.Active) {
      report->Dropped++;
      if (renumber) continue;
      h.Active = 0;
      PutMessage(p, h, {}); /* the number stays, the text goes */
      continue;
    }
    if (ReadMessageText(b, e.HeaderBlock, h, &lines) != MSGBASE_OK) return MSGBASE_CORRUPT;
    if (renumber) {
      h.MessageNumber = renumbered[m];
      auto refer = renumbered.find(h.ReferTo);
      h.ReferTo = refer == renumbered.end() ? 0 : refer->second;
    }
    PutMessage(p, h, lines);
    report->Kept++;
  }
  if (!renumber) report->Dropped += start > old.LowMessage && old.LowMessage > 0 ? start - old.LowMessage : 0;
  PutBlockZero(p);
  if (p->ok && (FileSync(&p->Dat) != 0 || FileSync(&p->Ndx) != 0)) p->ok = false;
  return p->ok ? MSGBASE_OK : MSGBASE_WRITE_FAILED;
}

int PackMessageBase(MessageBase *b, bool renumber, PackReport *report, MessageBaseWaitFn wait, void *context) {
  *report = PackReport();
  if (AcquireMessageBase(b, wait, context) != MSGBASE_OK) {
    report->Problem = "the base header does not fit its files";
    return MSGBASE_CORRUPT;
  }
  if (CheckMessageBase(b, &report->Problem) != MSGBASE_OK) {
    UnlockMessageBase(b);
    return MSGBASE_CORRUPT;
  }
  report->BlocksBefore = b->Header.NextFreeBlock;
  const std::string dat = b->Prefix + ".DAT", ndx = b->Prefix + ".NDX";
  int r;
  {
    PackedBase p;
    if (FileOpen(&p.Dat, dat + "$", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0 ||
        FileOpen(&p.Ndx, ndx + "$", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0) {
      r = MSGBASE_WRITE_FAILED;
    } else {
      r = WritePacked(b, renumber, &p, report);
      report->BlocksAfter = p.Header.NextFreeBlock;
    }
  }
  /* The index first: a reader that opens the pair in between meets a new
  ** index with the old block 0 and retries; a writer waits for the lock
  ** still held on the old .DAT and then opens both anew. */
  if (r == MSGBASE_OK && (FileReplace(ndx + "$", ndx) != 0 || FileReplace(dat + "$", dat) != 0))
    r = MSGBASE_WRITE_FAILED;
  if (r != MSGBASE_OK) {
    FileDelete(dat + "$");
    FileDelete(ndx + "$");
  }
  UnlockMessageBase(b);
  RefreshMessageBase(b);
  return r;
}

/*
** msgpack.cpp -- PackMessageBase.  See msgpack.h.
*/
#include "records/msgpack.h"

#include <algorithm>

#include "records/msgcheck.h"
#include "records/msgwalk.h"

/* Bytes gathered for one file of the packed base before they are written:
** the pack lays both files down in order, so a write mostly follows the
** one before and many go out as one. */
static const size_t GATHER_BYTES = 1 << 20;

/* One file of the packed base and its writes not yet made. */
struct PackedFile {
  DosFile File;
  std::string Pending;
  int64_t PendingAt = 0; /* file offset of Pending[0] */
};

/* The packed base being written. */
struct PackedBase {
  PackedFile Dat, Ndx;
  MessageBaseHeader Header;
  bool ok = true;
  ~PackedBase() {
    FileClose(&Dat.File);
    FileClose(&Ndx.File);
  }
};

static void Flush(PackedBase *p, PackedFile *f) {
  if (f->Pending.empty()) return;
  if (FileWriteAt(&f->File, f->PendingAt, f->Pending.data(), f->Pending.size()) != static_cast<long>(f->Pending.size()))
    p->ok = false;
  f->Pending.clear();
}

/* Write n bytes at offset at, gathered with the writes before when they
** follow them.  A text's last block may end early: up to a block of zeros
** fills the gap to the next header, as reading the gap would give them. */
static void Put(PackedBase *p, PackedFile *f, int64_t at, const void *data, size_t n) {
  int64_t end = f->PendingAt + static_cast<int64_t>(f->Pending.size());
  if (f->Pending.empty() || at < end || at > end + static_cast<int64_t>(MSG_BLOCK_SIZE) ||
      f->Pending.size() >= GATHER_BYTES) {
    Flush(p, f);
    f->PendingAt = at;
  } else {
    f->Pending.append(static_cast<size_t>(at - end), '\0');
  }
  f->Pending.append(static_cast<const char *>(data), n);
}

static void PutBlockZero(PackedBase *p) {
  uint8_t raw[MSG_BLOCK_SIZE];
  EncodeBaseHeader(p->Header, raw);
  if (FileWriteAt(&p->Dat.File, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) p->ok = false;
}

/* Append one message (header with its number set, its stored text) to
** the packed base. */
static void PutMessage(PackedBase *p, MessageHeader h, const std::string &text) {
  h.TextBlocks = static_cast<uint8_t>(TextBlocksFor(text.size()));
  int32_t block = p->Header.NextFreeBlock;
  uint8_t header[MSG_BLOCK_SIZE];
  EncodeMessageHeader(h, header);
  int64_t at = static_cast<int64_t>(block) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  Put(p, &p->Dat, at, header, sizeof header);
  Put(p, &p->Dat, at + static_cast<int64_t>(MSG_BLOCK_SIZE), text.data(), text.size());
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  EncodeIndexEntryOf(header, block, raw);
  int64_t entry = (static_cast<int64_t>(h.MessageNumber) - p->Header.LowMessage) *
                  static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  Put(p, &p->Ndx, entry, raw, sizeof raw);
  p->Header.NextFreeBlock += h.TextBlocks + 1;
  if (h.MessageNumber > p->Header.HighMessage) p->Header.HighMessage = h.MessageNumber;
}

/* The active numbers of the old base, in order (the check before the
** pack found every entry to agree with its header). */
static std::vector<int32_t> ActiveNumbers(MessageBase *b) {
  std::vector<int32_t> active;
  WalkIndex(b, b->Header.LowMessage, b->Header.HighMessage, [&](int32_t m, const MessageIndexEntry &e) {
    if (e.Active) active.push_back(m);
    return true;
  });
  return active;
}

/* The new number of old number m when the pack renumbers: its place
** among the active ones, 0 when it is not one of them. */
static int32_t NewNumber(const std::vector<int32_t> &active, int32_t m) {
  auto at = std::lower_bound(active.begin(), active.end(), m);
  return at != active.end() && *at == m ? static_cast<int32_t>(at - active.begin()) + 1 : 0;
}

static int WritePacked(MessageBase *b, bool renumber, PackedBase *p, PackReport *report) {
  const std::vector<int32_t> active = ActiveNumbers(b);
  const int32_t firstActive = active.empty() ? 0 : active.front();
  const MessageBaseHeader &old = b->Header;
  p->Header = MessageBaseHeader();
  if (renumber) {
    p->Header.LowMessage = active.empty() ? 0 : 1;
    p->Header.LastExported = static_cast<int32_t>(std::upper_bound(active.begin(), active.end(), old.LastExported) -
                                                  active.begin());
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
  /* The old base is read in order through a window, like the check. */
  MessageWindow window;
  MessageHeader h;
  std::string raw;
  int64_t expect = start;
  bool damaged = false;
  if (start >= 1 && start <= old.HighMessage)
    WalkIndex(b, start, old.HighMessage, [&](int32_t m, const MessageIndexEntry &e) {
      expect = static_cast<int64_t>(m) + 1;
      if (!WindowMessage(b, &window, m, e.HeaderBlock, &h, &raw)) {
        damaged = true;
        return false;
      }
      if (!e.Active) {
        report->Dropped++;
        if (renumber) return p->ok;
        h.Active = 0;
        PutMessage(p, h, EncodeMessageText({})); /* the number stays, the text goes */
        return p->ok;
      }
      if (raw.empty() && h.TextBlocks > 0) {
        damaged = true; /* the text cannot be read */
        return false;
      }
      if (renumber) {
        h.MessageNumber = NewNumber(active, m);
        h.ReferTo = NewNumber(active, h.ReferTo);
      }
      PutMessage(p, h, ReencodedText(reinterpret_cast<const uint8_t *>(raw.data()), raw.size()));
      report->Kept++;
      return p->ok;
    });
  /* Stopped short of the end without a failed write: the index ended. */
  if (damaged || (p->ok && start >= 1 && expect <= old.HighMessage)) return MSGBASE_CORRUPT;
  if (!renumber) report->Dropped += start > old.LowMessage && old.LowMessage > 0 ? start - old.LowMessage : 0;
  Flush(p, &p->Dat);
  Flush(p, &p->Ndx);
  PutBlockZero(p);
  if (p->ok && (FileSync(&p->Dat.File) != 0 || FileSync(&p->Ndx.File) != 0)) p->ok = false;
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
    if (FileOpen(&p.Dat.File, dat + "$", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) !=
            0 ||
        FileOpen(&p.Ndx.File, ndx + "$", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) !=
            0) {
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

/*
** msgbase.cpp -- the message base files, the lock protocol and adding a
** message.  See msgbase.h for the protocol, the invariants and the order
** of writes that keeps a base whole when a writer dies.
*/
#include "records/msgbase.h"

#include <climits>
#include <cstring>

#include "platform/clock.h"

void (*MessageBaseAppendHook)(int step) = nullptr;

/* Waiting between attempts: the first retry comes after 1 ms, later ones
** back off to at most WAIT_MAX_MS, so that a short append of another node
** is waited out at once and a node waiting through a whole import costs
** next to nothing.  The waiting line overwrites itself, so it is shown on
** the first failure and then every SHOW_EVERY_MS: as often as that, it
** looks the same on the screen, and it does not flood a slow line. */
static const int64_t WAIT_FIRST_MS = 1;
static const int64_t WAIT_MAX_MS = 10;
static const int64_t SHOW_EVERY_MS = 500;

struct WaitState {
  int64_t delayMs = WAIT_FIRST_MS;
  int64_t shownAt = -1; /* MonotonicMs of the last waiting line, -1 none */
};

static void PauseBeforeRetry(WaitState *w, MessageBaseWaitFn wait, void *context) {
  int64_t now = MonotonicMs();
  if (wait && (w->shownAt < 0 || now - w->shownAt >= SHOW_EVERY_MS)) {
    w->shownAt = now;
    wait(context);
  }
  SleepMs(w->delayMs);
  w->delayMs = w->delayMs * 2 > WAIT_MAX_MS ? WAIT_MAX_MS : w->delayMs * 2;
}

static void AppendStep(int step) {
  if (MessageBaseAppendHook) MessageBaseAppendHook(step);
}

/* ---------------------------------------------------------- open/close */

/* A .DAT too short to hold its base header and not locked by anyone: an
** empty one (just created, or its creator died before writing block 0)
** becomes a new base, as long as its index is empty too; a few stray
** bytes, or an index of messages whose texts are gone, are damage and
** nothing is written.  Only the holder of the lock may write block 0, and
** the lengths are looked at again under it, so a second creator that
** comes late finds the header there and leaves it.  Returns MSGBASE_OK to
** read again, MSGBASE_FAILED when the lock was not free (the holder will
** see to it), MSGBASE_CORRUPT. */
static int StartNewBase(MessageBase *b) {
  if (LockMessageBase(b) != MSGBASE_OK) return MSGBASE_FAILED;
  int64_t len = FileLength(&b->Dat);
  int result = MSGBASE_OK;
  if (len == 0 && FileIsOpen(&b->Ndx) && FileLength(&b->Ndx) != 0) {
    b->Damage = "the message file is empty, but the index holds " +
                std::to_string(FileLength(&b->Ndx) / static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE)) + " entries";
    result = MSGBASE_CORRUPT;
  } else if (len == 0) {
    b->Header = MessageBaseHeader();
    if (WriteBaseHeader(b) != MSGBASE_OK) result = MSGBASE_CORRUPT;
  } else if (len < static_cast<int64_t>(MSG_BASE_HEADER_READ)) {
    b->Damage = "the message file holds " + std::to_string(len) + " bytes, too few for its base header";
    result = MSGBASE_CORRUPT;
  }
  UnlockMessageBase(b);
  return result;
}

int OpenMessageBase(MessageBase *b, const std::string &prefix, int forWriting) {
  CloseMessageBase(b);
  b->Header = MessageBaseHeader();
  b->Prefix = prefix;
  b->ForWriting = forWriting;
  std::string dat = prefix + ".DAT";
  std::string ndx = prefix + ".NDX";
  if (!forWriting) {
    if (FileOpen(&b->Dat, dat, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
      return MSGBASE_DAT_FAILED;
    if (FileOpen(&b->Ndx, ndx, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) {
      FileClose(&b->Dat);
      return MSGBASE_NDX_FAILED;
    }
    return MSGBASE_OK;
  }
  if (FileOpen(&b->Dat, dat, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0) return MSGBASE_DAT_FAILED;
  if (FileOpen(&b->Ndx, ndx, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0) {
    FileClose(&b->Dat);
    return MSGBASE_NDX_FAILED;
  }
  if (FileLength(&b->Dat) == 0) StartNewBase(b);
  return MSGBASE_OK;
}

bool RefreshMessageBase(MessageBase *b) {
  if (!FileIsOpen(&b->Dat) || (FileStillAtPath(&b->Dat) && FileStillAtPath(&b->Ndx))) return false;
  std::string prefix = b->Prefix;
  OpenMessageBase(b, prefix, b->ForWriting);
  return true;
}

void CloseMessageBase(MessageBase *b) {
  if (b->Locked) UnlockMessageBase(b);
  FileClose(&b->Dat);
  FileClose(&b->Ndx);
}

/* --------------------------------------------------------- base header */

/* Why a read of block 0 failed. */
enum HeaderRead { HEADER_READ, HEADER_HELD, HEADER_SHORT };

static int ReadBaseHeaderWhy(MessageBase *b) {
  if (FileRegionHeldByOther(&b->Dat, 0, MSG_BLOCK_SIZE)) return HEADER_HELD;
  uint8_t raw[MSG_BASE_HEADER_READ];
  if (FileReadAt(&b->Dat, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) return HEADER_SHORT;
  DecodeBaseHeader(raw, &b->Header);
  return HEADER_READ;
}

int ReadBaseHeader(MessageBase *b) { return ReadBaseHeaderWhy(b) == HEADER_READ ? MSGBASE_OK : MSGBASE_FAILED; }

int PeekBaseHeader(MessageBase *b) {
  if (FileLength(&b->Dat) == 0) {
    b->Header = MessageBaseHeader();
    return MSGBASE_OK;
  }
  uint8_t raw[MSG_BASE_HEADER_READ];
  if (FileReadAt(&b->Dat, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) return MSGBASE_FAILED;
  DecodeBaseHeader(raw, &b->Header);
  return MSGBASE_OK;
}

int WriteBaseHeader(MessageBase *b) {
  uint8_t raw[MSG_BLOCK_SIZE];
  EncodeBaseHeader(b->Header, raw);
  return FileWriteAt(&b->Dat, 0, raw, sizeof raw) == static_cast<long>(sizeof raw) ? MSGBASE_OK : MSGBASE_WRITE_FAILED;
}

/* ------------------------------------------------------- lock protocol */

int LockMessageBase(MessageBase *b) {
  if (FileLockRegion(&b->Dat, 0, MSG_BLOCK_SIZE) != 0) return MSGBASE_FAILED;
  b->Locked = 1;
  return MSGBASE_OK;
}

void UnlockMessageBase(MessageBase *b) {
  if (FileIsOpen(&b->Dat)) FileUnlockRegion(&b->Dat, 0, MSG_BLOCK_SIZE);
  b->Locked = 0;
}

static int WaitForHeader(MessageBase *b, WaitState *w, MessageBaseWaitFn wait, void *context) {
  for (;;) {
    int why = ReadBaseHeaderWhy(b);
    if (why == HEADER_READ) return MSGBASE_OK;
    if (why == HEADER_SHORT) {
      int settled = StartNewBase(b);
      if (settled == MSGBASE_CORRUPT) return MSGBASE_CORRUPT;
      if (settled == MSGBASE_OK) continue;
    }
    PauseBeforeRetry(w, wait, context);
  }
}

int WaitForMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context) {
  WaitState w;
  return WaitForHeader(b, &w, wait, context);
}

int HoldMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context) {
  WaitState w;
  for (;;) {
    if (WaitForHeader(b, &w, wait, context) != MSGBASE_OK) return MSGBASE_CORRUPT;
    if (LockMessageBase(b) != MSGBASE_OK) {
      /* Another process locked block 0 between the read and the lock. */
      PauseBeforeRetry(&w, wait, context);
      continue;
    }
    if (!FileStillAtPath(&b->Dat) || !FileStillAtPath(&b->Ndx)) {
      /* Packed while this process waited: the lock is on the old file. */
      UnlockMessageBase(b);
      RefreshMessageBase(b);
      if (!FileIsOpen(&b->Dat)) return MSGBASE_CORRUPT;
      continue;
    }
    /* The header read before the lock says block 0 is whole, and nothing
    ** cuts the .DAT below it: read it again, as the holder sees it. */
    if (ReadBaseHeader(b) != MSGBASE_OK) {
      b->Damage = "its base header cannot be read";
      UnlockMessageBase(b);
      return MSGBASE_CORRUPT;
    }
    return MSGBASE_OK;
  }
}

int AcquireMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context) {
  if (HoldMessageBase(b, wait, context) != MSGBASE_OK) return MSGBASE_CORRUPT;
  int result = RepairMessageBaseTail(b);
  if (result == MSGBASE_WRITE_FAILED) b->Damage = "the leftovers past its end cannot be cut";
  if (result != MSGBASE_OK) {
    UnlockMessageBase(b);
    return MSGBASE_CORRUPT;
  }
  return MSGBASE_OK;
}

/* ------------------------------------------------------ records at offsets */

int ReadMessageHeader(MessageBase *b, int32_t block, MessageHeader *h) {
  if (block < 1) return MSGBASE_FAILED;
  uint8_t raw[MSG_BLOCK_SIZE];
  int64_t offset = static_cast<int64_t>(block) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (FileReadAt(&b->Dat, offset, raw, sizeof raw) != static_cast<long>(sizeof raw)) return MSGBASE_FAILED;
  DecodeMessageHeader(raw, h);
  return MSGBASE_OK;
}

int WriteMessageHeader(MessageBase *b, int32_t block, const MessageHeader &h) {
  if (block < 1) return MSGBASE_FAILED;
  uint8_t raw[MSG_BLOCK_SIZE];
  EncodeMessageHeader(h, raw);
  int64_t offset = static_cast<int64_t>(block) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  return FileWriteAt(&b->Dat, offset, raw, sizeof raw) == static_cast<long>(sizeof raw) ? MSGBASE_OK
                                                                                        : MSGBASE_WRITE_FAILED;
}

static int64_t IndexOffsetOf(const MessageBase *b, int32_t m) {
  return (static_cast<int64_t>(m) - b->Header.LowMessage) * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
}

int ReadIndexEntry(MessageBase *b, int32_t m, MessageIndexEntry *e) {
  int64_t offset = IndexOffsetOf(b, m);
  if (offset < 0) return MSGBASE_NOT_FOUND;
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  if (FileReadAt(&b->Ndx, offset, raw, sizeof raw) != static_cast<long>(sizeof raw)) return MSGBASE_NOT_FOUND;
  DecodeIndexEntry(raw, e);
  return MSGBASE_OK;
}

int WriteIndexEntry(MessageBase *b, int32_t m, const MessageIndexEntry &e) {
  int64_t offset = IndexOffsetOf(b, m);
  if (offset < 0) return MSGBASE_FAILED;
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  EncodeIndexEntry(e, raw);
  return FileWriteAt(&b->Ndx, offset, raw, sizeof raw) == static_cast<long>(sizeof raw) ? MSGBASE_OK
                                                                                        : MSGBASE_WRITE_FAILED;
}

int32_t IndexEntryCount(MessageBase *b) {
  int64_t len = FileLength(&b->Ndx);
  if (len <= 0) return 0;
  int64_t n = len / static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int ReadIndexedHeader(MessageBase *b, int32_t m, MessageIndexEntry *e, MessageHeader *h) {
  if (ReadIndexEntry(b, m, e) != MSGBASE_OK) return MSGBASE_NOT_FOUND;
  if (ReadMessageHeader(b, e->HeaderBlock, h) != MSGBASE_OK || h->MessageNumber != m) return MSGBASE_CORRUPT;
  return MSGBASE_OK;
}

/* ---------------------------------------------------------- tail repair */

int64_t CountedEntries(const MessageBaseHeader &h) {
  if (h.NextFreeBlock < 1 || h.HighMessage < 0 || h.LowMessage < 0) return -1;
  if (h.LowMessage == 0) return h.HighMessage == 0 ? 0 : -1;
  if (h.LowMessage > static_cast<int64_t>(h.HighMessage) + 1) return -1;
  return static_cast<int64_t>(h.HighMessage) - h.LowMessage + 1;
}

/* Mark message r as answered, once. */
static int MarkReplied(MessageBase *b, int32_t r) {
  MessageIndexEntry e;
  MessageHeader h;
  if (ReadIndexedHeader(b, r, &e, &h) != MSGBASE_OK || h.HasReplies != 0) return MSGBASE_OK;
  h.HasReplies = 1;
  return WriteMessageHeader(b, e.HeaderBlock, h);
}

/* The reply mark of a message is written after its commit; a writer that
** died between the two leaves it to the next. */
static void FinishLastReplyMark(MessageBase *b) {
  const MessageBaseHeader &bh = b->Header;
  if (bh.HighMessage < 1 || bh.LowMessage < 1) return;
  MessageIndexEntry e;
  MessageHeader h;
  if (ReadIndexedHeader(b, bh.HighMessage, &e, &h) != MSGBASE_OK) return;
  if (h.ReferTo >= bh.LowMessage && h.ReferTo < h.MessageNumber) MarkReplied(b, h.ReferTo);
}

std::string LeftoverProblem(MessageBase *b) {
  const MessageBaseHeader &bh = b->Header;
  int64_t datLen = FileLength(&b->Dat);
  int64_t end = static_cast<int64_t>(bh.NextFreeBlock) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  int64_t past = datLen - end;
  if (past <= 0) return "";
  if (past > static_cast<int64_t>(MSG_BLOCK_SIZE) * 256)
    return "the message file goes on " + std::to_string(past / static_cast<int64_t>(MSG_BLOCK_SIZE)) +
           " blocks past NextFreeBlock " + std::to_string(bh.NextFreeBlock) + ", more than one message";
  MessageHeader h;
  if (past < static_cast<int64_t>(MSG_BLOCK_SIZE) || ReadMessageHeader(b, bh.NextFreeBlock, &h) != MSGBASE_OK)
    return "";
  if (static_cast<int64_t>(h.MessageNumber) != static_cast<int64_t>(bh.HighMessage) + 1)
    return "block " + std::to_string(bh.NextFreeBlock) + " past the counted end holds message " +
           std::to_string(h.MessageNumber) + ", not the next one";
  /* The header went down with its TextBlocks, in the same write as the
  ** text: nothing of that writer lies past them. */
  if (past > (static_cast<int64_t>(h.TextBlocks) + 1) * static_cast<int64_t>(MSG_BLOCK_SIZE))
    return "the message file goes on past message " + std::to_string(h.MessageNumber) + " at block " +
           std::to_string(bh.NextFreeBlock) + ", the next one";
  return "";
}

/* The last counted message must end where NextFreeBlock says. */
static std::string LastMessageProblem(MessageBase *b, int64_t entries) {
  const MessageBaseHeader &bh = b->Header;
  if (entries == 0) {
    if (bh.HighMessage == 0 && bh.NextFreeBlock != 1)
      return "an empty base with NextFreeBlock " + std::to_string(bh.NextFreeBlock);
    return "";
  }
  MessageIndexEntry e;
  MessageHeader h;
  int found = ReadIndexedHeader(b, bh.HighMessage, &e, &h);
  if (found != MSGBASE_OK)
    return "the index entry of the last message, " + std::to_string(bh.HighMessage) + ", names block " +
           std::to_string(e.HeaderBlock) + ", which holds no header of that number";
  int64_t ends = static_cast<int64_t>(e.HeaderBlock) + h.TextBlocks + 1;
  if (ends != bh.NextFreeBlock)
    return "the last message, " + std::to_string(bh.HighMessage) + ", ends before block " + std::to_string(ends) +
           ", but NextFreeBlock is " + std::to_string(bh.NextFreeBlock);
  return "";
}

int CheckBaseEnds(MessageBase *b) {
  const MessageBaseHeader &bh = b->Header;
  b->Damage.clear();
  int64_t entries = CountedEntries(bh);
  if (entries < 0 || bh.LastExported < 0 || bh.LastExported > bh.HighMessage) {
    b->Damage = "its base header makes no sense: NextFreeBlock " + std::to_string(bh.NextFreeBlock) + ", HighMessage " +
                std::to_string(bh.HighMessage) + ", LowMessage " + std::to_string(bh.LowMessage) + ", LastExported " +
                std::to_string(bh.LastExported);
    return MSGBASE_CORRUPT;
  }
  int64_t ndxWant = entries * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  int64_t ndxLen = FileLength(&b->Ndx);
  if (ndxLen < ndxWant || ndxLen > ndxWant + static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE)) {
    b->Damage = "the index holds " + std::to_string(ndxLen) + " bytes, but the base header counts " +
                std::to_string(entries) + " entries";
    return MSGBASE_CORRUPT;
  }
  if (ndxLen == ndxWant + static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE)) {
    /* a dead writer's entry: it names the block its message went to */
    uint8_t raw[MSG_INDEX_ENTRY_SIZE];
    MessageIndexEntry e;
    if (FileReadAt(&b->Ndx, ndxWant, raw, sizeof raw) == static_cast<long>(sizeof raw)) {
      DecodeIndexEntry(raw, &e);
      if (e.HeaderBlock != bh.NextFreeBlock) {
        b->Damage = "the index entry past the counted end names block " + std::to_string(e.HeaderBlock) +
                    ", not NextFreeBlock " + std::to_string(bh.NextFreeBlock);
        return MSGBASE_CORRUPT;
      }
    }
  }
  int64_t datLen = FileLength(&b->Dat);
  int64_t datWant = static_cast<int64_t>(bh.NextFreeBlock) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  /* The last block used must be there, though it may end early. */
  if (datLen <= datWant - static_cast<int64_t>(MSG_BLOCK_SIZE)) {
    b->Damage = "the message file holds " + std::to_string(datLen) + " bytes, NextFreeBlock is " +
                std::to_string(bh.NextFreeBlock);
    return MSGBASE_CORRUPT;
  }
  b->Damage = LastMessageProblem(b, entries);
  if (b->Damage.empty()) b->Damage = LeftoverProblem(b);
  return b->Damage.empty() ? MSGBASE_OK : MSGBASE_CORRUPT;
}

int RepairMessageBaseTail(MessageBase *b) {
  if (CheckBaseEnds(b) != MSGBASE_OK) return MSGBASE_CORRUPT;
  int64_t ndxWant = CountedEntries(b->Header) * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  int64_t datWant = static_cast<int64_t>(b->Header.NextFreeBlock) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (FileLength(&b->Ndx) > ndxWant && FileSetLength(&b->Ndx, ndxWant) != 0) return MSGBASE_WRITE_FAILED;
  if (FileLength(&b->Dat) > datWant && FileSetLength(&b->Dat, datWant) != 0) return MSGBASE_WRITE_FAILED;
  FinishLastReplyMark(b);
  return MSGBASE_OK;
}

/* ------------------------------------------------------------- append */

int AppendMessage(MessageBase *b, MessageHeader *h, const std::vector<std::string> &lines) {
  std::string text = EncodeMessageText(lines);
  if (text.size() > MSG_MAX_TEXT_BYTES) return MSGBASE_TOO_LONG;
  const MessageBaseHeader saved = b->Header;
  int blocks = TextBlocksFor(text.size());
  if (b->Header.HighMessage >= INT32_MAX - 1 || b->Header.NextFreeBlock > INT32_MAX - (blocks + 1)) return MSGBASE_FULL;

  h->MessageNumber = b->Header.HighMessage + 1;
  if (b->Header.LowMessage == 0) b->Header.LowMessage = 1;
  h->Active = 1;
  h->HasReplies = 0;
  h->TextBlocks = static_cast<uint8_t>(blocks);
  int32_t block = b->Header.NextFreeBlock;
  int64_t datBefore = FileLength(&b->Dat);
  int64_t ndxBefore = FileLength(&b->Ndx);

  /* a. header and text in one write, past the counted end */
  std::string out(MSG_BLOCK_SIZE, '\0');
  EncodeMessageHeader(*h, reinterpret_cast<uint8_t *>(&out[0]));
  out += text;
  int64_t offset = static_cast<int64_t>(block) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  bool ok = FileWriteAt(&b->Dat, offset, out.data(), out.size()) == static_cast<long>(out.size());
  AppendStep(1);

  /* b. the index entry, past the last counted entry */
  if (ok) ok = WriteIndexEntry(b, h->MessageNumber, IndexEntryFor(*h, block)) == MSGBASE_OK;
  AppendStep(2);

  /* c. commit */
  if (ok) {
    b->Header.NextFreeBlock += blocks + 1;
    if (h->MessageNumber > b->Header.HighMessage) b->Header.HighMessage = h->MessageNumber;
    ok = WriteBaseHeader(b) == MSGBASE_OK;
  }
  if (!ok) {
    /* Nothing is committed: put block 0 back and cut both files to the
    ** lengths they had, so that the base is exactly what it was. */
    b->Header = saved;
    WriteBaseHeader(b);
    if (datBefore >= 0 && FileLength(&b->Dat) > datBefore) FileSetLength(&b->Dat, datBefore);
    if (ndxBefore >= 0 && FileLength(&b->Ndx) > ndxBefore) FileSetLength(&b->Ndx, ndxBefore);
    return MSGBASE_WRITE_FAILED;
  }
  AppendStep(3);

  /* d. the answered message learns it has replies */
  if (h->ReferTo != 0 && h->ReferTo >= b->Header.LowMessage && h->ReferTo < h->MessageNumber)
    MarkReplied(b, h->ReferTo);
  AppendStep(4);
  return MSGBASE_OK;
}

/* ------------------------------------------------------------- reading */

int ReadMessageText(MessageBase *b, int32_t block, const MessageHeader &h, std::vector<std::string> *lines,
                    bool *complete) {
  lines->clear();
  if (complete) *complete = false;
  size_t want = static_cast<size_t>(h.TextBlocks) * MSG_BLOCK_SIZE;
  if (want == 0) return MSGBASE_OK;
  std::string buf(want, '\0');
  int64_t offset = (static_cast<int64_t>(block) + 1) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  long got = FileReadAt(&b->Dat, offset, &buf[0], want);
  if (got <= 0) return MSGBASE_FAILED;
  *lines = DecodeMessageText(reinterpret_cast<const uint8_t *>(buf.data()), static_cast<size_t>(got), complete);
  return MSGBASE_OK;
}

int ReadMessage(MessageBase *b, int32_t m, MessageIndexEntry *e, MessageHeader *h, std::vector<std::string> *lines) {
  int found = ReadIndexedHeader(b, m, e, h);
  if (found == MSGBASE_NOT_FOUND) return MSGBASE_NOT_FOUND;
  if (e->Active == 0) return MSGBASE_FAILED;
  if (found != MSGBASE_OK) return MSGBASE_CORRUPT;
  if (ReadMessageText(b, e->HeaderBlock, *h, lines) != MSGBASE_OK) return MSGBASE_CORRUPT;
  return MSGBASE_OK;
}

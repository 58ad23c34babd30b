/*
** msgrepair.cpp -- RebuildMessageBase.  See msgrepair.h.
*/
#include "records/msgrepair.h"

#include <vector>

/* One message of the chain: its number and the block of its header. */
struct ChainLink {
  int32_t Block;
  MessageHeader Header;
};

/* The header at block, when it is one of a message whose number is
** number (any number when number is 0), whose blocks the file reaches
** into (the last may end early) and whose text ends inside them. */
static bool MessageAt(MessageBase *b, int64_t block, int32_t number, MessageHeader *h) {
  if (block < 1 || block > INT32_MAX) return false;
  if (ReadMessageHeader(b, static_cast<int32_t>(block), h) != MSGBASE_OK) return false;
  if (h->MessageNumber < 1 || (number != 0 && h->MessageNumber != number) || h->TextBlocks < 1) return false;
  if (FileLength(&b->Dat) <= (block + h->TextBlocks) * static_cast<int64_t>(MSG_BLOCK_SIZE)) return false;
  std::vector<std::string> lines;
  bool complete = false;
  return ReadMessageText(b, static_cast<int32_t>(block), *h, &lines, &complete) == MSGBASE_OK && complete;
}

/* Where the chain starts: block 1, or the block index entry 0 names when
** that holds a message and block 1 does not (older blocks left in front). */
static int64_t FirstBlock(MessageBase *b) {
  MessageHeader h;
  if (MessageAt(b, 1, 0, &h)) return 1;
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  if (FileReadAt(&b->Ndx, 0, raw, sizeof raw) == static_cast<long>(sizeof raw)) {
    MessageIndexEntry e;
    DecodeIndexEntry(raw, &e);
    if (MessageAt(b, e.HeaderBlock, 0, &h)) return e.HeaderBlock;
  }
  return 1;
}

/* The messages in block order from the first, each numbered one past the
** one before; *end is the block past the last. */
static void WalkChain(MessageBase *b, std::vector<ChainLink> *chain, int64_t *end) {
  int64_t block = FirstBlock(b);
  int32_t next = 0;
  MessageHeader h;
  while (MessageAt(b, block, next, &h)) {
    chain->push_back({static_cast<int32_t>(block), h});
    block += h.TextBlocks + 1;
    if (h.MessageNumber == INT32_MAX) break;
    next = h.MessageNumber + 1;
  }
  *end = chain->empty() ? 1 : block;
}

static bool SameEntry(const MessageIndexEntry &a, const MessageIndexEntry &b) {
  return a.HeaderBlock == b.HeaderBlock && a.To == b.To && a.From == b.From && a.Private == b.Private &&
         a.Active == b.Active && a.Subject == b.Subject;
}

/* Index entries that differ from their headers, and the index's length. */
static int RewriteIndex(MessageBase *b, const std::vector<ChainLink> &chain, RebuildReport *report) {
  for (const ChainLink &link : chain) {
    MessageIndexEntry want = IndexEntryFor(link.Header, link.Block), have;
    if (ReadIndexEntry(b, link.Header.MessageNumber, &have) == MSGBASE_OK && SameEntry(want, have)) continue;
    if (WriteIndexEntry(b, link.Header.MessageNumber, want) != MSGBASE_OK) return MSGBASE_WRITE_FAILED;
    report->EntriesRewritten++;
  }
  int64_t length = static_cast<int64_t>(chain.size()) * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  if (FileLength(&b->Ndx) != length && FileSetLength(&b->Ndx, length) != 0) return MSGBASE_WRITE_FAILED;
  return MSGBASE_OK;
}

/* HasReplies of every message that a later one answers. */
static int MarkReplies(MessageBase *b, std::vector<ChainLink> *chain, RebuildReport *report) {
  int32_t low = chain->front().Header.MessageNumber;
  for (const ChainLink &link : *chain) {
    int32_t r = link.Header.ReferTo;
    if (r < low || r >= link.Header.MessageNumber) continue;
    ChainLink &answered = (*chain)[static_cast<size_t>(r - low)];
    if (answered.Header.HasReplies != 0) continue;
    answered.Header.HasReplies = 1;
    if (WriteMessageHeader(b, answered.Block, answered.Header) != MSGBASE_OK) return MSGBASE_WRITE_FAILED;
    report->RepliesMarked++;
  }
  return MSGBASE_OK;
}

static int Rebuild(MessageBase *b, RebuildReport *report) {
  report->Before = b->Header;
  std::vector<ChainLink> chain;
  int64_t end = 1;
  WalkChain(b, &chain, &end);
  MessageBaseHeader after;
  if (!chain.empty()) {
    after.NextFreeBlock = static_cast<int32_t>(end);
    after.LowMessage = chain.front().Header.MessageNumber;
    after.HighMessage = chain.back().Header.MessageNumber;
  }
  const MessageBaseHeader &old = report->Before;
  after.LastExported = old.LastExported >= 0 && old.LastExported <= after.HighMessage ? old.LastExported
                                                                                      : after.HighMessage;
  /* Past the chain only a dead writer's leftovers may lie. */
  b->Header = after;
  std::string beyond = LeftoverProblem(b);
  b->Header = old;
  if (!beyond.empty() || end > INT32_MAX) {
    report->Problem = "the messages found end at block " + std::to_string(end) + ", but " +
                      (beyond.empty() ? std::string("that is past the last block number") : beyond) +
                      ": messages past a damaged one cannot be reached";
    return MSGBASE_CORRUPT;
  }
  report->Messages = static_cast<int32_t>(chain.size());
  report->After = after;
  b->Header = after; /* index offsets count from the new LowMessage */
  int r = RewriteIndex(b, chain, report);
  if (r == MSGBASE_OK && !chain.empty()) r = MarkReplies(b, &chain, report);
  if (r == MSGBASE_OK) r = WriteBaseHeader(b);
  if (r != MSGBASE_OK) {
    b->Header = old;
    return MSGBASE_WRITE_FAILED;
  }
  int64_t datWant = static_cast<int64_t>(after.NextFreeBlock) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  int64_t datLen = FileLength(&b->Dat);
  if (datLen > datWant && FileSetLength(&b->Dat, datWant) == 0) report->BytesCut = datLen - datWant;
  return MSGBASE_OK;
}

int RebuildMessageBase(MessageBase *b, RebuildReport *report, MessageBaseWaitFn wait, void *context) {
  *report = RebuildReport();
  if (HoldMessageBase(b, wait, context) != MSGBASE_OK) {
    report->Problem = b->Damage;
    return MSGBASE_CORRUPT;
  }
  int r = Rebuild(b, report);
  UnlockMessageBase(b);
  return r;
}

static std::string Change(const char *name, int32_t before, int32_t after) {
  std::string s = std::string(name) + " " + std::to_string(before);
  return before == after ? s : s + " -> " + std::to_string(after);
}

std::string DescribeRebuild(const std::string &prefix, const RebuildReport &r) {
  std::string s = prefix + ": rebuilt from " + std::to_string(r.Messages) + " messages";
  if (r.Messages > 0)
    s += " (" + std::to_string(r.After.LowMessage) + " to " + std::to_string(r.After.HighMessage) + ")";
  s += ": " + Change("NextFreeBlock", r.Before.NextFreeBlock, r.After.NextFreeBlock) + ", " +
       Change("HighMessage", r.Before.HighMessage, r.After.HighMessage) + ", " +
       Change("LowMessage", r.Before.LowMessage, r.After.LowMessage) + ", " +
       Change("LastExported", r.Before.LastExported, r.After.LastExported) + "; " + std::to_string(r.EntriesRewritten) +
       " index entries rewritten, " + std::to_string(r.RepliesMarked) + " reply marks set, " +
       std::to_string(r.BytesCut) + " bytes past the end cut";
  return s;
}

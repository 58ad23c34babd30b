/*
** msgrepair.cpp -- RebuildMessageBase.  See msgrepair.h.
*/
#include "records/msgrepair.h"

#include <vector>

#include "records/msgwalk.h"

/* One message of the chain: where its header is and what the rebuild
** needs of it later (the rest is read again through a window: a chain of
** a million whole headers would take 300 MB). */
struct ChainLink {
  int32_t Block;
  int32_t Number;
  int32_t ReferTo;
  bool HasReplies;
};

/* The .DAT read in order through a window, and its length. */
struct ChainReader {
  MessageBase *Base;
  MessageWindow Window;
  int64_t DatLength;
  std::string Text;
};

/* The header at block, when it is one of a message whose number is
** number (any number when number is 0), whose blocks the file reaches
** into (the last may end early) and whose text ends inside them. */
static bool MessageAt(ChainReader *r, int64_t block, int32_t number, MessageHeader *h) {
  if (block < 1 || block > INT32_MAX) return false;
  if (!WindowBlock(r->Base, &r->Window, block, h)) return false;
  if (h->MessageNumber < 1 || (number != 0 && h->MessageNumber != number) || h->TextBlocks < 1) return false;
  if (r->DatLength <= (block + h->TextBlocks) * static_cast<int64_t>(MSG_BLOCK_SIZE)) return false;
  WindowText(r->Base, &r->Window, block, *h, &r->Text);
  return MessageTextComplete(reinterpret_cast<const uint8_t *>(r->Text.data()), r->Text.size());
}

/* Where the chain starts: block 1, or the block index entry 0 names when
** that holds a message and block 1 does not (older blocks left in front). */
static int64_t FirstBlock(ChainReader *r) {
  MessageHeader h;
  if (MessageAt(r, 1, 0, &h)) return 1;
  uint8_t raw[MSG_INDEX_ENTRY_SIZE];
  if (FileReadAt(&r->Base->Ndx, 0, raw, sizeof raw) == static_cast<long>(sizeof raw)) {
    MessageIndexEntry e;
    DecodeIndexEntry(raw, &e);
    if (MessageAt(r, e.HeaderBlock, 0, &h)) return e.HeaderBlock;
  }
  return 1;
}

/* The messages in block order from the first, each numbered one past the
** one before; *end is the block past the last. */
static void WalkChain(MessageBase *b, std::vector<ChainLink> *chain, int64_t *end) {
  ChainReader r{b, {}, FileLength(&b->Dat), {}};
  int64_t block = FirstBlock(&r);
  int32_t next = 0;
  MessageHeader h;
  while (MessageAt(&r, block, next, &h)) {
    chain->push_back({static_cast<int32_t>(block), h.MessageNumber, h.ReferTo, h.HasReplies != 0});
    block += h.TextBlocks + 1;
    if (h.MessageNumber == INT32_MAX) break;
    next = h.MessageNumber + 1;
  }
  *end = chain->empty() ? 1 : block;
}

/* Index entries that differ from their headers, and the index's length.
** The index is walked a slice at a time and the headers are read again
** through a window; the entries past the index's end are written anew. */
static int RewriteIndex(MessageBase *b, const std::vector<ChainLink> &chain, RebuildReport *report) {
  MessageWindow window;
  MessageHeader h;
  int r = MSGBASE_OK;
  size_t walked = 0;
  /* The entry of link when have (null: none) is not it already. */
  auto mend = [&](const ChainLink &link, const MessageIndexEntry *have) {
    if (!WindowBlock(b, &window, link.Block, &h)) return false;
    if (have && have->HeaderBlock == link.Block && IndexCopiesMatch(*have, h)) return true;
    if (WriteIndexEntry(b, link.Number, IndexEntryFor(h, link.Block)) != MSGBASE_OK) return false;
    report->EntriesRewritten++;
    return true;
  };
  if (!chain.empty())
    WalkIndex(b, chain.front().Number, chain.back().Number, [&](int32_t, const MessageIndexEntry &have) {
      if (mend(chain[walked++], &have)) return true;
      r = MSGBASE_WRITE_FAILED;
      return false;
    });
  for (size_t i = walked; i < chain.size() && r == MSGBASE_OK; i++)
    if (!mend(chain[i], nullptr)) r = MSGBASE_WRITE_FAILED;
  if (r != MSGBASE_OK) return r;
  int64_t length = static_cast<int64_t>(chain.size()) * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
  if (FileLength(&b->Ndx) != length && FileSetLength(&b->Ndx, length) != 0) return MSGBASE_WRITE_FAILED;
  return MSGBASE_OK;
}

/* HasReplies of every message that a later one answers. */
static int MarkReplies(MessageBase *b, std::vector<ChainLink> *chain, RebuildReport *report) {
  int32_t low = chain->front().Number;
  for (const ChainLink &link : *chain) {
    int32_t r = link.ReferTo;
    if (r < low || r >= link.Number) continue;
    ChainLink &answered = (*chain)[static_cast<size_t>(r - low)];
    if (answered.HasReplies) continue;
    MessageHeader h;
    if (ReadMessageHeader(b, answered.Block, &h) != MSGBASE_OK) return MSGBASE_WRITE_FAILED;
    h.HasReplies = 1;
    answered.HasReplies = true;
    if (WriteMessageHeader(b, answered.Block, h) != MSGBASE_OK) return MSGBASE_WRITE_FAILED;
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
    after.LowMessage = chain.front().Number;
    after.HighMessage = chain.back().Number;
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

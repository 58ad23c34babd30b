/*
** msgcheck.cpp -- see msgcheck.h.  One pass over the index in order,
** following each entry to its header and text; the blocks of consecutive
** messages must follow one another as appends lay them down.
*/
#include "records/msgcheck.h"

#include <cstdio>
#include <vector>

static std::string Describe(const char *format, long a, long b = 0, long c = 0) {
  char buf[160];
  snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

/* The header's copies in the entry. */
static bool CopiesMatch(const MessageIndexEntry &e, const MessageHeader &h) {
  MessageIndexEntry want = IndexEntryFor(h, e.HeaderBlock);
  return want.To == e.To && want.From == e.From && want.Private == e.Private && want.Active == e.Active &&
         want.Subject == e.Subject;
}

/* The text behind the header ends with 0x02 inside its blocks. */
static bool TextComplete(MessageBase *b, int32_t block, const MessageHeader &h) {
  std::vector<std::string> lines;
  bool complete = false;
  return ReadMessageText(b, block, h, &lines, &complete) == MSGBASE_OK && complete;
}

int CheckMessageBase(MessageBase *b, std::string *problem) {
  const MessageBaseHeader &bh = b->Header;
  problem->clear();
  int64_t counted = CountedEntries(bh);
  if (counted < 0) {
    *problem = Describe("base header: NextFreeBlock %ld, HighMessage %ld, LowMessage %ld", bh.NextFreeBlock,
                        bh.HighMessage, bh.LowMessage);
    return MSGBASE_CORRUPT;
  }
  int64_t ndxLen = FileLength(&b->Ndx);
  if (ndxLen != counted * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE)) {
    *problem = Describe("index holds %ld bytes, the base header counts %ld entries", static_cast<long>(ndxLen),
                        static_cast<long>(counted));
    return MSGBASE_CORRUPT;
  }
  int64_t expectBlock = 1;
  std::vector<uint8_t> replied(static_cast<size_t>(counted), 0);
  std::vector<uint8_t> answered(static_cast<size_t>(counted), 0);
  for (int64_t i = 0; i < counted; i++) {
    int32_t m = static_cast<int32_t>(bh.LowMessage + i);
    MessageIndexEntry e;
    MessageHeader h;
    int found = ReadIndexedHeader(b, m, &e, &h);
    if (found == MSGBASE_NOT_FOUND) {
      *problem = Describe("message %ld: index entry cannot be read", m);
      return MSGBASE_CORRUPT;
    }
    if (found != MSGBASE_OK) {
      *problem = Describe("message %ld: index names block %ld, which holds message %ld", m, e.HeaderBlock,
                          h.MessageNumber);
      return MSGBASE_CORRUPT;
    }
    if (!CopiesMatch(e, h)) {
      *problem = Describe("message %ld: index copies differ from the header", m);
      return MSGBASE_CORRUPT;
    }
    /* Maintenance may have removed older messages, so the first counted
    ** message may begin past block 1; after it they follow closely. */
    if (i > 0 && e.HeaderBlock != expectBlock) {
      *problem = Describe("message %ld: header at block %ld, expected at %ld", m, e.HeaderBlock,
                          static_cast<long>(expectBlock));
      return MSGBASE_CORRUPT;
    }
    if (!TextComplete(b, e.HeaderBlock, h)) {
      *problem = Describe("message %ld: text has no end within its %ld blocks", m, h.TextBlocks);
      return MSGBASE_CORRUPT;
    }
    expectBlock = static_cast<int64_t>(e.HeaderBlock) + h.TextBlocks + 1;
    replied[static_cast<size_t>(i)] = h.HasReplies != 0;
    if (h.ReferTo >= bh.LowMessage && h.ReferTo < m) answered[static_cast<size_t>(h.ReferTo - bh.LowMessage)] = 1;
  }
  for (int64_t i = 0; i < counted; i++) {
    if (answered[static_cast<size_t>(i)] && !replied[static_cast<size_t>(i)]) {
      *problem = Describe("message %ld: answered, but HasReplies is 0", static_cast<long>(bh.LowMessage + i));
      return MSGBASE_CORRUPT;
    }
  }
  if (counted > 0 && expectBlock != bh.NextFreeBlock) {
    *problem = Describe("NextFreeBlock %ld, but the last message ends before block %ld", bh.NextFreeBlock,
                        static_cast<long>(expectBlock));
    return MSGBASE_CORRUPT;
  }
  if (counted == 0 && bh.HighMessage == 0 && bh.NextFreeBlock != 1) {
    *problem = Describe("empty base with NextFreeBlock %ld", bh.NextFreeBlock);
    return MSGBASE_CORRUPT;
  }
  int64_t datLen = FileLength(&b->Dat);
  int64_t used = static_cast<int64_t>(bh.NextFreeBlock) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (datLen > used || datLen <= used - static_cast<int64_t>(MSG_BLOCK_SIZE)) {
    *problem = Describe("message file holds %ld bytes, NextFreeBlock is %ld", static_cast<long>(datLen),
                        bh.NextFreeBlock);
    return MSGBASE_CORRUPT;
  }
  return MSGBASE_OK;
}

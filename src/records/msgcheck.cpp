/*
** msgcheck.cpp -- see msgcheck.h.  One pass over the index in order,
** following each entry to its header and text (msgwalk.h: both files in
** large pieces); the blocks of consecutive messages must follow one
** another as appends lay them down.
*/
#include "records/msgcheck.h"

#include <cstdio>
#include <vector>

#include "records/msgwalk.h"

static std::string Describe(const char *format, long a, long b = 0, long c = 0) {
  char buf[160];
  snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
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
  /* The index a slice at a time, the headers and texts through a window:
  ** both files are read in order, a large piece at a time. */
  MessageWindow window;
  MessageHeader h;
  std::string text;
  int64_t walked = 0;
  WalkIndex(b, bh.LowMessage, bh.HighMessage, [&](int32_t m, const MessageIndexEntry &e) {
    h.MessageNumber = 0;
    if (!WindowMessage(b, &window, m, e.HeaderBlock, &h, &text)) {
      *problem = Describe("message %ld: index names block %ld, which holds message %ld", m, e.HeaderBlock,
                          h.MessageNumber);
      return false;
    }
    if (!IndexCopiesMatch(e, h)) {
      *problem = Describe("message %ld: index copies differ from the header", m);
      return false;
    }
    /* Maintenance may have removed older messages, so the first counted
    ** message may begin past block 1; after it they follow closely. */
    if (walked > 0 && e.HeaderBlock != expectBlock) {
      *problem = Describe("message %ld: header at block %ld, expected at %ld", m, e.HeaderBlock,
                          static_cast<long>(expectBlock));
      return false;
    }
    if (!MessageTextComplete(reinterpret_cast<const uint8_t *>(text.data()), text.size())) {
      *problem = Describe("message %ld: text has no end within its %ld blocks", m, h.TextBlocks);
      return false;
    }
    expectBlock = static_cast<int64_t>(e.HeaderBlock) + h.TextBlocks + 1;
    replied[static_cast<size_t>(walked)] = h.HasReplies != 0;
    if (h.ReferTo >= bh.LowMessage && h.ReferTo < m) answered[static_cast<size_t>(h.ReferTo - bh.LowMessage)] = 1;
    walked++;
    return true;
  });
  if (!problem->empty()) return MSGBASE_CORRUPT;
  if (walked < counted) {
    *problem = Describe("message %ld: index entry cannot be read", static_cast<long>(bh.LowMessage + walked));
    return MSGBASE_CORRUPT;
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

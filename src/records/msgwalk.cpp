/*
** msgwalk.cpp -- walking the index in slices, reading the .DAT through
** a window.  See msgwalk.h.
*/
#include "records/msgwalk.h"

#include <algorithm>

#include "records/bytes.h"

/* Index entries read at a time by the walk: a few first (the next new
** message is mostly the next entry), then more, up to 84 KB. */
static const int32_t WALK_FIRST_SLICE = 16;
static const int32_t WALK_SLICE = 1000;

/* Bytes of the .DAT a MessageWindow holds. */
static const size_t WINDOW_BYTES = 1 << 20;

int32_t WalkIndex(MessageBase *b, int32_t first, int32_t last, const MessageVisitor &visit, WalkEntries which) {
  const int32_t low = b->Header.LowMessage, high = b->Header.HighMessage;
  if (low < 1 || high < low) return 0;
  const int step = last >= first ? 1 : -1;
  int32_t from = std::max(low, std::min(first, last));
  int32_t to = std::min(high, std::max(first, last));
  if (from > to) return 0;
  std::vector<uint8_t> slice;
  MessageIndexEntry e; /* one for the walk: its texts keep their buffers */
  /* The slices run in the walk's direction; each is read in one go.  The
  ** numbers are counted in 64 bits: a damaged header may name the last
  ** number there is. */
  int64_t m = step > 0 ? from : to;
  int64_t size = WALK_FIRST_SLICE;
  while (m >= from && m <= to) {
    int64_t sliceLow = step > 0 ? m : std::max<int64_t>(from, m - size + 1);
    int64_t sliceHigh = step > 0 ? std::min<int64_t>(to, m + size - 1) : m;
    size = std::min<int64_t>(WALK_SLICE, size * 4);
    size_t want = static_cast<size_t>(sliceHigh - sliceLow + 1) * MSG_INDEX_ENTRY_SIZE;
    slice.resize(want);
    int64_t offset = (sliceLow - low) * static_cast<int64_t>(MSG_INDEX_ENTRY_SIZE);
    long got = FileReadAt(&b->Ndx, offset, slice.data(), want);
    if (got <= 0) return 0;
    int64_t whole = static_cast<int64_t>(static_cast<size_t>(got) / MSG_INDEX_ENTRY_SIZE);
    for (; m >= sliceLow && m <= sliceHigh; m += step) {
      int64_t at = m - sliceLow;
      if (at >= whole) return 0; /* the index ends before the header says */
      const uint8_t *raw = slice.data() + static_cast<size_t>(at) * MSG_INDEX_ENTRY_SIZE;
      if (which == WalkEntries::Active && GetUint8(raw, IndexOffset::Active) == 0) continue;
      DecodeIndexEntry(raw, &e);
      if (!visit(static_cast<int32_t>(m), e)) return static_cast<int32_t>(m);
    }
  }
  return 0;
}

/* Whether [at, at + n) lies in the window; refills it from at when not. */
static bool InWindow(MessageBase *b, MessageWindow *w, int64_t at, size_t n) {
  if (at >= w->offset && at + static_cast<int64_t>(n) <= w->offset + static_cast<int64_t>(w->bytes.size())) return true;
  w->bytes.resize(std::max(WINDOW_BYTES, n));
  long got = FileReadAt(&b->Dat, at, w->bytes.data(), w->bytes.size());
  w->offset = at;
  w->bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return w->bytes.size() >= n;
}

/* The bytes of block through the window, or null when the file holds no
** whole block there. */
static const uint8_t *BlockInWindow(MessageBase *b, MessageWindow *w, int64_t block) {
  if (block < 1) return nullptr;
  int64_t at = block * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (!InWindow(b, w, at, MSG_BLOCK_SIZE)) return nullptr;
  return w->bytes.data() + (at - w->offset);
}

bool WindowBlock(MessageBase *b, MessageWindow *w, int64_t block, MessageHeader *h) {
  const uint8_t *raw = BlockInWindow(b, w, block);
  if (!raw) return false;
  DecodeMessageHeader(raw, h);
  return true;
}

bool WindowReplyLink(MessageBase *b, MessageWindow *w, int64_t block, int32_t *number, int32_t *referTo) {
  const uint8_t *raw = BlockInWindow(b, w, block);
  if (!raw) return false;
  *number = GetInt32(raw, MsgHeaderOffset::MessageNumber);
  *referTo = GetInt32(raw, MsgHeaderOffset::ReferTo);
  return true;
}

bool WindowHeader(MessageBase *b, MessageWindow *w, int32_t m, int32_t block, MessageHeader *h) {
  return WindowBlock(b, w, block, h) && h->MessageNumber == m;
}

void WindowText(MessageBase *b, MessageWindow *w, int64_t block, const MessageHeader &h, std::string *rawText) {
  size_t want = static_cast<size_t>(h.TextBlocks) * MSG_BLOCK_SIZE;
  int64_t text = (block + 1) * static_cast<int64_t>(MSG_BLOCK_SIZE);
  if (!InWindow(b, w, text, want)) {
    /* The file ends inside the text: what is there. */
    size_t have = text >= w->offset && text - w->offset < static_cast<int64_t>(w->bytes.size())
                      ? w->bytes.size() - static_cast<size_t>(text - w->offset)
                      : 0;
    want = std::min(want, have);
  }
  if (want == 0) {
    rawText->clear();
    return;
  }
  rawText->assign(reinterpret_cast<const char *>(w->bytes.data() + (text - w->offset)), want);
}

bool WindowMessage(MessageBase *b, MessageWindow *w, int32_t m, int32_t block, MessageHeader *h, std::string *rawText) {
  if (!WindowHeader(b, w, m, block, h)) return false;
  WindowText(b, w, block, *h, rawText);
  return true;
}

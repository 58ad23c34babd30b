/*
** msgstore.cpp -- judging, walking, reading, adding and killing messages.
** See msgstore.h.
*/
#include "messages/msgstore.h"

#include "platform/clock.h"
#include "platform/text.h"

// StoreMessage puts this in the To field when the writer named no addressee.
const char *const MESSAGE_TO_ALL = "ALL";

/* ------------------------------------------------------------ judging */

/* Length of text without the blanks at its end. */
static size_t LengthWithoutTrailingBlanks(const std::string &text) {
  // "BOB  " has its last non-blank at index 2, giving length 3; empty or all-blank text finds none
  // and gives 0.
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? 0 : end + 1;
}

/* Compared in place, character by character: a walk judges every entry
** of the index by it. */
static bool SameName(const std::string &stored, const std::string &name) {
  // Without this test an empty name would match every entry whose stored name is empty or blank.
  if (name.empty()) return false;
  size_t n = LengthWithoutTrailingBlanks(name);
  // Equal trimmed lengths also keep the loop below inside both strings, and stop "BOB" from
  // matching "BOBBY".
  if (LengthWithoutTrailingBlanks(stored) != n) return false;
  for (size_t i = 0; i < n; i++)
    if (Cp437Upper(stored[i]) != Cp437Upper(name[i])) return false;
  return true;
}

bool IsFromReader(const MessageIndexEntry &e, const std::string &name) { return SameName(e.From, name); }

bool IsToReader(const MessageIndexEntry &e, const std::string &name) { return SameName(e.To, name); }

// Judged from the index entry alone, so a walk can decide without reading the message's header or
// text.
bool MayReadMessage(const MessageIndexEntry &e, const MessageReader &r) {
  if (!e.Private) return true;
  return r.Level >= r.SysopLevel || IsFromReader(e, r.Name) || IsToReader(e, r.Name);
}

// Unlike reading, a public message gets no shortcut here: anyone may read it, but only its two
// parties or the sysop level may kill it.
bool MayKillMessage(const MessageIndexEntry &e, const MessageReader &r) {
  return r.Level >= r.SysopLevel || IsFromReader(e, r.Name) || IsToReader(e, r.Name);
}

bool HasMessagePassword(const MessageHeader &h) { return h.PasswordField[0] != 0; }

/* ------------------------------------------------------------ walking */

int FreshBaseHeader(MessageBase *b) {
  // The peek runs only when the normal read fails, and either success leaves a header the callers
  // can use.
  return ReadBaseHeader(b) == MSGBASE_OK || PeekBaseHeader(b) == MSGBASE_OK ? MSGBASE_OK : MSGBASE_FAILED;
}

int32_t WalkMessages(MessageBase *b, int32_t first, int32_t last, const MessageVisitor &visit) {
  if (FreshBaseHeader(b) != MSGBASE_OK) return 0;
  return WalkIndex(b, first, last, visit, WalkEntries::Active);
}

int ReadStoredMessage(MessageBase *b, int32_t m, StoredMessage *out) {
  out->Number = m;
  if (FreshBaseHeader(b) != MSGBASE_OK) return MSGBASE_CORRUPT;
  return ReadMessage(b, m, &out->Entry, &out->Header, &out->Lines);
}

int MessageRange(MessageBase *b, int32_t *low, int32_t *high) {
  *low = *high = 0;
  // The range was zeroed first, so every early return below leaves 0, 0 and not stale numbers.
  if (FreshBaseHeader(b) != MSGBASE_OK) return MSGBASE_FAILED;
  if (CountedEntries(b->Header) < 0) return MSGBASE_CORRUPT;
  // An empty base is a success with the range 0, 0, so callers must test the numbers as well as
  // the result.
  if (b->Header.HighMessage < 1) return MSGBASE_OK;
  *low = b->Header.LowMessage;
  *high = b->Header.HighMessage;
  return MSGBASE_OK;
}

/* ------------------------------------------------------------- writing */

/* Text as it is stored in a header field: upper case for names, cut. */
static std::string FieldOf(const std::string &text, size_t width, bool upper) {
  std::string t = text.substr(0, width);
  return upper ? UpperText(t) : t;
}

int StoreMessage(MessageBase *b, const NewMessage &m, int32_t *number, MessageBaseWaitFn wait, void *context) {
  MessageHeader h;
  h.From = FieldOf(m.From, MESSAGE_NAME_MAX, true);
  h.To = FieldOf(m.To.empty() ? MESSAGE_TO_ALL : m.To, MESSAGE_NAME_MAX, true);
  h.Subject = FieldOf(m.Subject, MESSAGE_SUBJECT_MAX, false);
  h.Date = DateText();
  h.Time = TimeTextShort();
  h.Private = m.Private ? 1 : 0;
  h.Echo = m.Echo ? 1 : 0;
  h.ReferTo = m.ReferTo;
  std::vector<std::string> lines;
  lines.reserve(m.Lines.size());
  // The header and the cut lines are built before the lock is taken, so other nodes wait only for
  // the append itself.
  for (const std::string &l : m.Lines) lines.push_back(l.substr(0, MESSAGE_LINE_MAX));
  if (AcquireMessageBase(b, wait, context) != MSGBASE_OK) return MSGBASE_CORRUPT;
  int r = AppendMessage(b, &h, lines);
  UnlockMessageBase(b);
  // The number is read from h after the append, and only on success; on failure *number keeps its
  // old value. number may be null.
  if (r == MSGBASE_OK && number) *number = h.MessageNumber;
  return r;
}

/* Under the lock: message m's entry and header, for a change. */
static int HoldMessage(MessageBase *b, int32_t m, MessageIndexEntry *e, MessageHeader *h, MessageBaseWaitFn wait,
                       void *context) {
  if (AcquireMessageBase(b, wait, context) != MSGBASE_OK) return MSGBASE_CORRUPT;
  int r = ReadIndexedHeader(b, m, e, h);
  // On failure the lock is already released here; on MSGBASE_OK it stays held and the caller must
  // unlock on every path.
  if (r != MSGBASE_OK) UnlockMessageBase(b);
  return r;
}

int KillMessage(MessageBase *b, int32_t m, MessageBaseWaitFn wait, void *context) {
  MessageIndexEntry e;
  MessageHeader h;
  int r = HoldMessage(b, m, &e, &h, wait, context);
  if (r != MSGBASE_OK) return r;
  // Both flags must be clear to count as killed already. If an earlier kill wrote the header but
  // not the index entry (h.Active 0, e.Active 1), a second call goes on and finishes it.
  if (e.Active == 0 && h.Active == 0) {
    UnlockMessageBase(b);
    return MSGBASE_FAILED;
  }
  h.Active = 0;
  e.Active = 0;
  /* The header first: a reader that finds the index entry still active
  ** reads a killed header and skips it too. */
  r = WriteMessageHeader(b, e.HeaderBlock, h);
  // Skipped when the header write failed, so the index never marks a message killed on the
  // strength of a failed header write.
  if (r == MSGBASE_OK) r = WriteIndexEntry(b, m, e);
  UnlockMessageBase(b);
  return r;
}

int MarkReceived(MessageBase *b, int32_t m, MessageBaseWaitFn wait, void *context) {
  MessageIndexEntry e;
  MessageHeader h;
  int r = HoldMessage(b, m, &e, &h, wait, context);
  if (r != MSGBASE_OK) return r;
  // Only the first reading is stamped; later calls write nothing and return MSGBASE_OK. The test
  // is made under the lock, so two nodes cannot both find the date empty.
  if (h.ReceivedDate.empty()) {
    h.ReceivedDate = DateText();
    h.ReceivedTime = TimeTextShort();
    r = WriteMessageHeader(b, e.HeaderBlock, h);
  }
  UnlockMessageBase(b);
  return r;
}

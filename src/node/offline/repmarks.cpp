/*
** repmarks.cpp -- the caller's marks of REP messages entered: the
** digest, the marks file held, read, kept short and added to.  See
** repmarks.h.
*/
#include "offline/repmarks.h"

#include <sodium.h>

#include <algorithm>

#include "records/bytes.h"
#include "records/config.h"

int RepMarksKept = 2000;
int64_t RepMarksWaitMs = 10000;
long (*RepMarksWriteAt)(DosFile *f, int64_t offset, const void *buf, size_t n) = FileWriteAt;

/* ------------------------------------------------------------ the mark */

void EncodeRepMark(const RepMark &m, uint8_t out[REP_MARK_SIZE]) {
  memset(out, 0, REP_MARK_SIZE);
  memcpy(out + RepMarkOffset::Digest, m.Digest.data(), REP_DIGEST_SIZE);
  PutInt32(out, RepMarkOffset::Number, m.Number);
  PutInt16(out, RepMarkOffset::Conference, m.Conference);
}

RepMark DecodeRepMark(const uint8_t in[REP_MARK_SIZE]) {
  RepMark m;
  memcpy(m.Digest.data(), in + RepMarkOffset::Digest, REP_DIGEST_SIZE);
  m.Number = GetInt32(in, RepMarkOffset::Number);
  m.Conference = GetInt16(in, RepMarkOffset::Conference);
  return m;
}

std::string RepMarksPathOf(int32_t record) { return SystemConfig.UserFileBase + ".R" + std::to_string(record); }

/* One field of the digest, its length first: no two messages give the
** same bytes by moving text from one field to the next. */
static void DigestField(crypto_generichash_state *s, const std::string &field) {
  uint8_t length[4];
  PutInt32(length, 0, static_cast<int64_t>(field.size()));
  crypto_generichash_update(s, length, sizeof length);
  crypto_generichash_update(s, reinterpret_cast<const unsigned char *>(field.data()), field.size());
}

RepDigest RepMessageDigest(const RepMessage &m, const std::string &sender) {
  static const bool ready = sodium_init() >= 0;
  (void)ready; /* the digest works without; init only picks the fastest code */
  const NewMessage &msg = m.Message;
  crypto_generichash_state s;
  crypto_generichash_init(&s, nullptr, 0, REP_DIGEST_SIZE);
  DigestField(&s, std::to_string(m.Conference));
  DigestField(&s, sender);
  DigestField(&s, msg.To);
  DigestField(&s, msg.Subject);
  DigestField(&s, std::to_string(msg.Private ? 1 : 0));
  DigestField(&s, std::to_string(msg.ReferTo));
  for (const std::string &line : msg.Lines) DigestField(&s, line);
  RepDigest d;
  crypto_generichash_final(&s, d.data(), d.size());
  return d;
}

/* ----------------------------------------------------------- the file */

static const char *const MARKS_UNREADABLE = "Your Earlier Replies cannot be Checked.";

/* Whether all of bytes went down at offset. */
static bool WriteAllAt(DosFile *f, int64_t offset, const std::vector<uint8_t> &bytes) {
  return bytes.empty() || RepMarksWriteAt(f, offset, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

/* The newest RepMarksKept marks at the front of the file, the rest cut:
** a copy past the records first, then the front, then the cut
** (invariant 3). */
static bool KeepNewest(DosFile *f, int64_t records, const std::vector<uint8_t> &newest) {
  return WriteAllAt(f, records * static_cast<int64_t>(REP_MARK_SIZE), newest) && WriteAllAt(f, 0, newest) &&
         FileSetLength(f, static_cast<int64_t>(newest.size())) == 0;
}

std::string OpenRepMarks(const std::string &path, RepMarks *marks) {
  marks->Marks.clear();
  if (FileOpen(&marks->File, path, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0)
    return MARKS_UNREADABLE;
  if (FileLockRegionWaiting(&marks->File, 0, 1, RepMarksWaitMs) != 0) {
    FileClose(&marks->File);
    return "Your Replies are being Entered on another Node.";
  }
  int64_t records = WholeRecords(&marks->File, REP_MARK_SIZE);
  int64_t kept = std::min<int64_t>(records, std::max(RepMarksKept, 0));
  std::vector<uint8_t> bytes(static_cast<size_t>(kept) * REP_MARK_SIZE);
  int64_t first = (records - kept) * static_cast<int64_t>(REP_MARK_SIZE);
  if ((kept > 0 && FileReadAt(&marks->File, first, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) ||
      (kept < records && !KeepNewest(&marks->File, records, bytes))) {
    CloseRepMarks(marks);
    return MARKS_UNREADABLE;
  }
  for (size_t at = 0; at < bytes.size(); at += REP_MARK_SIZE) marks->Marks.push_back(DecodeRepMark(&bytes[at]));
  return "";
}

const RepMark *FindRepMark(const RepMarks &marks, const RepDigest &d) {
  for (const RepMark &m : marks.Marks)
    if (m.Digest == d) return &m;
  return nullptr;
}

bool AddRepMark(RepMarks *marks, const RepMark &m) {
  uint8_t record[REP_MARK_SIZE];
  EncodeRepMark(m, record);
  /* Past the last whole mark: a torn one read as none is written over. */
  int64_t at = static_cast<int64_t>(marks->Marks.size() * REP_MARK_SIZE);
  if (RepMarksWriteAt(&marks->File, at, record, REP_MARK_SIZE) != static_cast<long>(REP_MARK_SIZE)) return false;
  marks->Marks.push_back(m);
  return true;
}

void CloseRepMarks(RepMarks *marks) {
  if (FileIsOpen(&marks->File)) FileClose(&marks->File);
  marks->Marks.clear();
}

RepMarks::~RepMarks() { CloseRepMarks(this); }

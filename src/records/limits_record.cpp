/*
** limits_record.cpp -- encode, decode and look up the LimitsRecord.  See
** limits_record.h for the layout.
*/
#include "records/limits_record.h"

#include "platform/files.h"
#include "records/bytes.h"

using namespace LimitsOffset;

LimitsRecord DefaultLimits() { return LimitsRecord(); }

/* Limits records read at a time. */
static const size_t LIMITS_READ_RECORDS = 256;

int FindLimitsRecord(const std::string &path, int level, LimitsRecord *out) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return 0;
  uint8_t buf[LIMITS_RECORD_SIZE * LIMITS_READ_RECORDS];
  LimitsRecord r;
  // The callback returns true to go on and false to stop, so the first match ends the scan with r
  // still holding it. A negative result is taken as no match.
  int64_t found = ForEachRecord(&f, LIMITS_RECORD_SIZE, buf, LIMITS_READ_RECORDS, 0, [&](int64_t, const uint8_t *raw) {
    DecodeLimitsRecord(raw, &r);
    return r.SecurityLevel != level;
  });
  FileClose(&f);
  if (found < 0) return 0;
  *out = r;
  return 1;
}

LimitsRecord LimitsOfLevel(const std::string &path, int level) {
  LimitsRecord r;
  // Level 0 is settled before the file is opened, so a record for level 0 in it has no effect
  // here. The defaults carry SecurityLevel 0, not the level asked for.
  if (level == 0 || !FindLimitsRecord(path, level, &r)) return DefaultLimits();
  return r;
}

// Five 2-byte fields and one of 4 bytes fill all 14, so out needs no clearing first.
void EncodeLimitsRecord(const LimitsRecord &r, uint8_t *out) {
  PutInt16(out, SecurityLevel, r.SecurityLevel);
  PutInt16(out, MinutesPerDay, r.MinutesPerDay);
  PutInt16(out, DownloadKRatio, r.DownloadKRatio);
  PutInt16(out, DownloadFileRatio, r.DownloadFileRatio);
  PutInt16(out, LogonDoor, r.LogonDoor);
  PutInt32(out, DailyDownloadK, r.DailyDownloadK);
}

// No value is refused: negative numbers reach the caller as they stand.
void DecodeLimitsRecord(const uint8_t *in, LimitsRecord *r) {
  r->SecurityLevel = GetInt16(in, SecurityLevel);
  r->MinutesPerDay = GetInt16(in, MinutesPerDay);
  r->DownloadKRatio = GetInt16(in, DownloadKRatio);
  r->DownloadFileRatio = GetInt16(in, DownloadFileRatio);
  r->LogonDoor = GetInt16(in, LogonDoor);
  r->DailyDownloadK = GetInt32(in, DailyDownloadK);
}

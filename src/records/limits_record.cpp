/*
** limits_record.cpp -- encode and decode the LimitsRecord.  See
** limits_record.h for the layout.
*/
#include "records/limits_record.h"

#include "records/bytes.h"

using namespace LimitsOffset;

LimitsRecord DefaultLimits() { return LimitsRecord(); }

void EncodeLimitsRecord(const LimitsRecord &r, uint8_t *out) {
  PutInt16(out, SecurityLevel, r.SecurityLevel);
  PutInt16(out, MinutesPerDay, r.MinutesPerDay);
  PutInt16(out, DownloadKRatio, r.DownloadKRatio);
  PutInt16(out, DownloadFileRatio, r.DownloadFileRatio);
  PutInt16(out, LogonDoor, r.LogonDoor);
  PutInt32(out, DailyDownloadK, r.DailyDownloadK);
}

void DecodeLimitsRecord(const uint8_t *in, LimitsRecord *r) {
  r->SecurityLevel = GetInt16(in, SecurityLevel);
  r->MinutesPerDay = GetInt16(in, MinutesPerDay);
  r->DownloadKRatio = GetInt16(in, DownloadKRatio);
  r->DownloadFileRatio = GetInt16(in, DownloadFileRatio);
  r->LogonDoor = GetInt16(in, LogonDoor);
  r->DailyDownloadK = GetInt32(in, DailyDownloadK);
}

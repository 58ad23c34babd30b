/*
** bbslist_record.cpp -- encode and decode the BbsListRecord at its
** offsets (layout in bbslist_record.h).
*/
#include "records/bbslist_record.h"

#include "records/bytes.h"

using namespace BbsListOffset;

// Converts a board entry between its strings and a 77-byte buffer; both directions share the same
// offsets and widths.
void EncodeBbsListRecord(const BbsListRecord &r, uint8_t *out) {
  memset(out, 0, BBSLIST_RECORD_SIZE);
  PutText(out, Name, BbsListWidth::Name, r.Name);
  PutText(out, Phone, BbsListWidth::Phone, r.Phone);
  PutText(out, Software, BbsListWidth::Software, r.Software);
  PutText(out, MaxBps, BbsListWidth::MaxBps, r.MaxBps);
}

// A Phone without a NUL in its 14 bytes decodes to 14 characters, but encoding it again keeps 13.
void DecodeBbsListRecord(const uint8_t *in, BbsListRecord *r) {
  r->Name = GetText(in, Name, BbsListWidth::Name);
  r->Phone = GetText(in, Phone, BbsListWidth::Phone);
  r->Software = GetText(in, Software, BbsListWidth::Software);
  r->MaxBps = GetText(in, MaxBps, BbsListWidth::MaxBps);
}

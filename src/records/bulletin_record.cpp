/*
** bulletin_record.cpp -- encode and decode the BulletinRecord at its
** offsets (layout in bulletin_record.h).
*/
#include "records/bulletin_record.h"

#include "records/bytes.h"

using namespace BulletinOffset;

// Converts a bulletin entry to and from its 64-byte form, using one set of offsets for both
// directions.
void EncodeBulletinRecord(const BulletinRecord &r, uint8_t *out) {
  memset(out, 0, BULLETIN_RECORD_SIZE);
  PutText(out, BulletinFile, BulletinWidth::BulletinFile, r.BulletinFile);
  PutText(out, BulletinPassword, BulletinWidth::BulletinPassword, r.BulletinPassword);
  PutInt16(out, BulletinSecurity, r.BulletinSecurity);
}

// BulletinSecurity keeps its sign: -1 is stored as FF FF at bytes 62 and 63 and reads back as -1.
void DecodeBulletinRecord(const uint8_t *in, BulletinRecord *r) {
  r->BulletinFile = GetText(in, BulletinFile, BulletinWidth::BulletinFile);
  r->BulletinPassword = GetText(in, BulletinPassword, BulletinWidth::BulletinPassword);
  r->BulletinSecurity = GetInt16(in, BulletinSecurity);
}

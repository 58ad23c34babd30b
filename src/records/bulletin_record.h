/*
** bulletin_record.h -- the BulletinRecord of a conference's bulletin data
** file: which display file is bulletin n, its password and its level.
**
** The bulletin data file is a flat array of 64-byte records, no header;
** bulletin n (from 1) is the record at (n - 1) x 64, and the number of
** bulletins is the file size / 64 in whole records.  The node only reads
** it; the setup tool writes it.
**
**   OFFSET WIDTH FIELD              TYPE
**        0    41 BulletinFile       text: path of the bulletin's display file
**       41    21 BulletinPassword   text: empty = none; compared upper case
**       62     2 BulletinSecurity   int16: minimum security level
**
** Texts are NUL-terminated inside their width; a field filled to the brim
** by another tool decodes whole, and bytes behind a NUL are not kept.
*/
#ifndef TARN_RECORDS_BULLETIN_RECORD_H
#define TARN_RECORDS_BULLETIN_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t BULLETIN_RECORD_SIZE = 64;

namespace BulletinOffset {
constexpr size_t BulletinFile = 0, BulletinPassword = 41, BulletinSecurity = 62;
}
namespace BulletinWidth {
constexpr size_t BulletinFile = 41, BulletinPassword = 21;
}
static_assert(BulletinOffset::BulletinPassword == BulletinOffset::BulletinFile + BulletinWidth::BulletinFile);
static_assert(BulletinOffset::BulletinSecurity == BulletinOffset::BulletinPassword + BulletinWidth::BulletinPassword);
static_assert(BulletinOffset::BulletinSecurity + 2 == BULLETIN_RECORD_SIZE, "BulletinRecord is 64 bytes");

struct BulletinRecord {
  std::string BulletinFile;
  std::string BulletinPassword;
  int16_t BulletinSecurity = 0;
};

/* Encode every field at its offset; texts longer than their field are cut
** to width - 1 (callers that must not lose text check the length first). */
void EncodeBulletinRecord(const BulletinRecord &r, uint8_t out[BULLETIN_RECORD_SIZE]);

/* Decode 64 bytes.  Never fails: a record is whatever its bytes say. */
void DecodeBulletinRecord(const uint8_t in[BULLETIN_RECORD_SIZE], BulletinRecord *r);

#endif

/*
** bbslist_record.h -- the BbsListRecord of the BBS listing data file: one
** other board, keyed by its telephone number.
**
** The BBS listing is a flat array of 77-byte records in no particular
** order, no header; the number of entries is the file size / 77 in whole
** records.  Callers add, change and delete entries; the setup tool only
** seeds a new file.
**
**   OFFSET WIDTH FIELD     TYPE
**        0    41 Name      text, at most 40 characters
**       41    14 Phone     text, at most 13 characters: the unique key
**       55    11 Software  text, at most 10 characters, may be empty
**       66    11 MaxBps    text, at most 10 characters, may be empty
**
** Texts are NUL-terminated inside their width and the bytes behind the NUL
** are zero in an entry written here; a field filled to the brim by
** another tool decodes whole.
*/
#ifndef TARN_RECORDS_BBSLIST_RECORD_H
#define TARN_RECORDS_BBSLIST_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t BBSLIST_RECORD_SIZE = 77;

namespace BbsListOffset {
constexpr size_t Name = 0, Phone = 41, Software = 55, MaxBps = 66;
}
namespace BbsListWidth {
constexpr size_t Name = 41, Phone = 14, Software = 11, MaxBps = 11;
}
static_assert(BbsListOffset::Phone == BbsListOffset::Name + BbsListWidth::Name);
static_assert(BbsListOffset::Software == BbsListOffset::Phone + BbsListWidth::Phone);
static_assert(BbsListOffset::MaxBps == BbsListOffset::Software + BbsListWidth::Software);
static_assert(BbsListOffset::MaxBps + BbsListWidth::MaxBps == BBSLIST_RECORD_SIZE, "BbsListRecord is 77 bytes");

struct BbsListRecord {
  std::string Name;
  std::string Phone;
  std::string Software;
  std::string MaxBps;
};

/* Encode every field at its offset, unused bytes zero; texts longer than
** their field are cut to width - 1. */
void EncodeBbsListRecord(const BbsListRecord &r, uint8_t out[BBSLIST_RECORD_SIZE]);

/* Decode 77 bytes.  Never fails: a record is whatever its bytes say. */
void DecodeBbsListRecord(const uint8_t in[BBSLIST_RECORD_SIZE], BbsListRecord *r);

#endif

/*
** bbslist.h -- the BBS listing (command BB): other boards that callers
** add, delete, modify and list themselves, in the file BbsListPath, a
** flat array of BbsListRecords (records/bbslist_record.h) in no
** particular order.
**
** Invariants:
**   1. The telephone number is the key: no two entries have the same
**      Phone (compared exactly, case and punctuation included).
**   2. The file holds whole entries only: an entry is appended at the end
**      of the last whole entry (a torn tail left by a failed write is
**      overwritten), and a deletion moves the last entry into the gap and
**      shortens the file by one entry.
**   3. Changes from several nodes are serialised by an exclusive lock on
**      a byte far beyond any entry (BBSLIST_EDIT_LOCK_OFFSET), taken only
**      while the file is changed; under it the key is checked again, so
**      an entry moved or added by another node meanwhile is not lost or
**      doubled.  Readers take no lock.
**   4. Entries are shown through PrintBlankingControls: callers' texts
**      never act as macros or control codes.
*/
#ifndef TARN_NODE_INFO_BBSLIST_H
#define TARN_NODE_INFO_BBSLIST_H

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "records/bbslist_record.h"

/* The list counts as full at this many entries. */
constexpr long BBS_LIST_MAX_ENTRIES = 1000000;

/* Entries read at a time by the search and the listing (39,963 bytes). */
constexpr long BBS_LIST_CHUNK_ENTRIES = 519;

/* The byte locked while the file is changed. */
constexpr int64_t BBSLIST_EDIT_LOCK_OFFSET = INT64_C(0x2000000000000000);

/* The command loop. */
void BbsListCommand();

/* ---- the file ---------------------------------------------------------- */

/* Whole entries in the file. */
long BbsEntryCount(DosFile *f);

/* Entry n (0-based): 0, or -1 when the file holds no whole entry n. */
int ReadBbsEntry(DosFile *f, long n, BbsListRecord *r);

/* Write entry n in its place: 0 or -1. */
int WriteBbsEntry(DosFile *f, long n, const BbsListRecord &r);

/* The 0-based number of the first entry whose Phone equals phone
** exactly, or -1. */
long FindBbsByPhone(DosFile *f, const std::string &phone);

/* Add an entry after the last whole one: 0 or -1. */
int AppendBbsEntry(DosFile *f, const BbsListRecord &r);

/* Delete entry n: the last entry takes its place and the file is one
** entry shorter.  0, or -1 when there is no entry n or the file could not
** be changed. */
int DeleteBbsEntry(DosFile *f, long n);

#endif

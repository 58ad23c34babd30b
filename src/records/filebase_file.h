/*
** filebase_file.h -- the file base and its name index as files that
** several programs write at once (the nodes' uploads and the sysop's edits,
** tarnsetup's addfile and build): reading a record, appending one, finding
** a file by its name, and bringing a name's index entry up to date, each
** under the writers' lock of its file.
**
** Invariants:
**   1. Records and index entries from disk are untrusted: a damaged record
**      is never handed out, and an index entry leads to a record only when
**      that record exists, is sound and holds the very name looked up.
**   2. The file base never gets a hole or a torn record: a record is
**      written over an existing one or as the next one, and an append the
**      disk cut short is taken back.
**   3. Writers take the lock byte FILEBASE_LOCK_OFFSET of the file they
**      write (the base, an index file); whoever holds both took the base's
**      first, so two writers never wait on each other for ever.
**   4. AddFileBaseRecord refuses a name the base already has and writes the
**      record and its index entry while it holds the base's lock: a second
**      writer of the same name, on any node or in tarnsetup, sees the first.
**   5. The index of a base is one entry for every record with a name, a
**      deleted one too (its name stays taken), in record order.
**      RemakeFileIndex writes an index file anew only when its entries are
**      not those, and in place (never by a rename), so that a node holding
**      it open, or waiting for its lock, writes into the file every node
**      reads.
*/
#ifndef TARN_RECORDS_FILEBASE_FILE_H
#define TARN_RECORDS_FILEBASE_FILE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/filebase_record.h"

/* The lock byte of the file base and of each index file: far past any
** data, like the user file's. */
constexpr int64_t FILEBASE_LOCK_OFFSET = INT64_C(0x4000000000001000);

/* Milliseconds a writer waits for another's lock. */
constexpr int FILEBASE_LOCK_WAIT_MS = 5000;

/* Entries read at a time by a search: 577 entries, 15,002 bytes.  Every
** search is given a buffer of FILE_INDEX_CHUNK_BYTES. */
constexpr size_t FILE_INDEX_CHUNK_ENTRIES = 577;
constexpr size_t FILE_INDEX_CHUNK_BYTES = FILE_INDEX_CHUNK_ENTRIES * FILE_INDEX_ENTRY_SIZE;

/* The name a file given as sent (by a caller's transfer program, by the
** sysop) gets in the file base: its last path part, leading points and
** trailing points and blanks gone, upper case, at most 8 and 3 characters,
** every character DOS does not allow a '_'.  "" when nothing is left. */
std::string SafeFileName(const std::string &sent);

/* Take a file's writers' lock, waiting up to FILEBASE_LOCK_WAIT_MS: 0 when
** held, -1 when not; and let it go. */
int LockFileBaseFile(DosFile *f);
void UnlockFileBaseFile(DosFile *f);

/* Whole records in the base. */
int32_t FileBaseCount(DosFile *base);

/* Record n into *r: 0, or -1 (no such record, or damaged; *r is then an
** empty record). */
int ReadFileBaseRecord(DosFile *base, int32_t n, FileBaseRecord *r);

/* Write r as record n, n at most FileBaseCount: 0 or -1. */
int WriteFileBaseRecord(DosFile *base, int32_t n, const FileBaseRecord &r);

/* Write r as the next record under the base's lock: its number, or -1
** when the lock was not had or the disk is full. */
int32_t AppendFileBaseRecord(DosFile *base, const FileBaseRecord &r);

/* Look name up in its index file (stem is the base's prefix with its
** point, "FILES."), from entry firstEntry on: the record number with the
** record in *r, or -1 when it is not there (*r left as it was). */
int32_t FindFileBaseRecord(DosFile *base, const std::string &stem, const std::string &name, int32_t firstEntry,
                           FileBaseRecord *r, uint8_t *chunk);

/* With the index file's lock held: make the entry of r, record a - 1, say
** so (the entry of its name rewritten in place, or a new one at the end).
** 0, or -1 when r cannot be indexed or the disk is full. */
int WriteFileIndexEntry(DosFile *index, int32_t a, const FileBaseRecord &r, uint8_t *chunk);

/* What AddFileBaseRecord answers besides a record number. */
enum { FILEBASE_NOT_WRITTEN = -1, FILEBASE_DUPLICATE = -2, FILEBASE_INDEX_NOT_WRITTEN = -3 };

/* Add r as a new file (invariant 4): its record number, FILEBASE_DUPLICATE
** when a record holds its name already (nothing written),
** FILEBASE_NOT_WRITTEN when the lock was not had or the disk took no
** record, FILEBASE_INDEX_NOT_WRITTEN when the index could not be written
** (the record is then marked deleted: it is never listed). */
int32_t AddFileBaseRecord(DosFile *base, const std::string &stem, const FileBaseRecord &r);

/* The name index of records (record n the nth) as whole index files:
** each file's suffix (IndexFileSuffix) with its entries (invariant 5). */
std::map<std::string, std::string> FileIndexOfRecords(const std::vector<FileBaseRecord> &records);

/* Remake what is missing or damaged of the index of base (stem "FILES."):
** with the base's lock held, every index file whose entries are not those
** of the base's records (the file missing, a torn or damaged entry, an
** entry of a record that does not hold its name, a record without one) is
** written anew in place under its own lock; a sound file, whatever the
** order of its entries, is left alone.  *remade gets the suffix of each
** file written.  0, or -1 when a lock was not had or the disk took less
** than the whole file. */
int RemakeFileIndex(DosFile *base, const std::string &stem, std::vector<std::string> *remade);

#endif

/*
** filebase.h -- the node's operations on the file base it holds open from
** start-up (DataFiles.FileBase) and on its name index: reading and writing
** a record, finding a file by its name, bringing a file's index entry up
** to date, and entering a file's five-line description.  The features
** that list, receive and send files build on these.
**
** The record buffer is the caller's FileBaseRecord: each operation is
** given the one it reads into or writes from.
**
** Invariants:
**   1. Records and index entries from disk are untrusted: a damaged
**      record is never handed out, and an index entry leads to a record
**      only when that record exists, is sound and holds the very name
**      that was looked up (an entry left behind by a renamed or rewritten
**      record finds nothing rather than the wrong file).
**   2. The file base never gets a hole: a record is written over an
**      existing one or as the next one, never past the end.
**   3. AppendFileRecord and UpdateFileIndex each work under an exclusive
**      lock of their file (FILEBASE_LOCK_OFFSET), so two nodes receiving
**      files at the same moment never take the same record number or the
**      same index slot; a new file is added with AddFileRecord (the same
**      locks tarnsetup's addfile takes, records/filebase_file.h), not by
**      writing at FileRecordCount.  A lookup takes no lock and never
**      creates an index file.
**   4. An index is written at whole entries: a torn last entry left by a
**      crash is overwritten by the next new entry.
*/
#ifndef TARN_NODE_INFO_FILEBASE_H
#define TARN_NODE_INFO_FILEBASE_H

#include <cstdint>
#include <string>

#include "records/filebase_file.h"
#include "records/filebase_record.h"

/* Whole records in the file base. */
int32_t FileRecordCount();

/* Read record n into *r: 0, or -1 when there is no record n (n < 0, past
** the end, a short read) or it is damaged; *r is then an empty record. */
int ReadFileRecord(int32_t n, FileBaseRecord *r);

/* Write r as record n: 0, or -1 when n < 0, n lies past the next record
** (FileRecordCount), or the disk took less than the whole record. */
int WriteFileRecord(int32_t n, const FileBaseRecord &r);

/* Write r as the next record, under the file base's lock: its number, or
** -1 when the lock was not had or the disk is full (nothing is then
** left of the record). */
int32_t AppendFileRecord(const FileBaseRecord &r);

/* What UpdateFileRecord did. */
enum FileRecordUpdate { FILE_RECORD_UPDATED = 0, FILE_RECORD_BUSY = -1, FILE_RECORD_GONE = -2 };

/* The sysop's edit of record n: under the file base's lock, the record
** is read again and gets the fields in which *edited differs from
** before, the others as another node left them (a download count, a
** description edited meanwhile); *edited becomes the record written.
** FILE_RECORD_GONE when the record no longer holds before's file (nothing
** written), FILE_RECORD_BUSY when the lock was not had or the write
** failed. */
int UpdateFileRecord(int32_t n, const FileBaseRecord &before, FileBaseRecord *edited);

/* Add r as a new file: its record and index entry written while the file
** base's lock is held, refused when a record holds its name already (the
** FILEBASE_ answers of records/filebase_file.h; the record number when it
** was added). */
int32_t AddFileRecord(const FileBaseRecord &r);

/* Look name up in its index, from entry firstEntry on.  The record number
** with the record in *r, or -1 when the name is not there (no index file,
** a name no file can have, firstEntry < 0); *r is then left as it was.
** "Unable to Allocate Search Buffer" is fatal. */
int32_t FindFileRecord(const std::string &name, int32_t firstEntry, FileBaseRecord *r);

/* Bring the index entry of r, record a - 1, up to date: the entry of its
** name is rewritten in place, or a new entry appended.  0, or -1 when r
** cannot be indexed (a < 1, an unsound FileName) or the disk is full.
** "Cannot Open FileBase Index File" (also when another node keeps the
** index locked) and "Unable to Allocate Index Search Buffer" are fatal. */
int UpdateFileIndex(int32_t a, const FileBaseRecord &r);

/* Ask for the description of the file in r: up to five lines of 45
** characters with word wrap, an empty line ending early; the lines go
** into r->Description, the rest blanks.  May not return (the call can end
** while the caller types). */
void EnterDescription(FileBaseRecord *r);

#endif

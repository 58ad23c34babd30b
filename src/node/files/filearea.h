/*
** filearea.h -- the file area of the call: the file directories of the
** current conference, where a listed file lies on disk, and the batch of
** files the caller has flagged for download.
**
** Every file feature (listing, search, flag, view, download, upload, the
** sysop's edit) finds directories and files through these operations, so
** that one rule decides what a caller can reach.
**
** Invariants:
**   1. A file is reached only inside the directory its record names: the
**      record's name is a sound DOS name (no path, not "." or ".."), and
**      the file found on disk, links followed, lies in that directory and
**      is a regular file.  Anything else is "not on disk".
**   2. The directory list from disk is untrusted: a damaged record is
**      skipped, a missing list means a conference without directories.
**   3. The batch holds each file once (by record number), at most
**      MAX_BATCH_FILES, and is emptied by a download that sent its files.
*/
#ifndef TARN_NODE_FILES_FILEAREA_H
#define TARN_NODE_FILES_FILEAREA_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/filebase_record.h"
#include "records/filedir_record.h"

constexpr size_t MAX_BATCH_FILES = 20;

/* A file flagged for download. */
struct FlaggedFile {
  int32_t record = -1; /* its record in the file base */
  FileBaseRecord file; /* the record as it was flagged */
};

/* The file area's state of the call, apart from the caller's record. */
struct FileAreaState {
  std::vector<FlaggedFile> batch; /* in the order flagged */
};

extern FileAreaState FileArea;

/* Back to the start of a call (tests, a new run). */
void ClearFileArea();

/* The directories of conference, in list order (numbered from 1). */
std::vector<FileDirRecord> ConferenceFileDirs(int conference);

/* The directory of the current conference with this DirId, or -1. */
int FindFileDir(const std::vector<FileDirRecord> &dirs, const std::string &dirId);

/* The current conference's upload directory: its index in dirs, or -1. */
int UploadDirIndex(const std::vector<FileDirRecord> &dirs);

/* The real path of a directory on disk, or "" when it is not there. */
std::string RealDirectory(const FileDirRecord &dir);

/* The real path of the record's file inside dir (invariant 1), or "". */
std::string FileOnDisk(const FileDirRecord &dir, const std::string &fileName);

/* The directory of a record among the current conference's, or null when
** the record belongs to none of them (another conference's file). */
const FileDirRecord *DirOfRecord(const std::vector<FileDirRecord> &dirs, const FileBaseRecord &r);

/* True when the batch holds record n. */
bool BatchHolds(int32_t n);

/* Bytes of all files in the batch. */
int64_t BatchBytes();

/* Seconds a transfer of bytes takes at the call's speed (10 bits a byte;
** a local call or an unknown speed counts as 38,400 bps). */
int64_t TransferSeconds(int64_t bytes);

/* The call's speed as the transfer time counts it. */
int64_t TransferBitsPerSecond();

/* A size as shown in listings: bytes, right-aligned in width. */
std::string SizeText(int64_t bytes, int width);

/* "MM:SS" (or "H:MM:SS") of a number of seconds. */
std::string DurationText(int64_t seconds);

/* The more prompt's (F)lag and (V)iew, and the protocol chooser, are
** installed by start-up through this. */
void InstallFileAreaHooks();

#endif

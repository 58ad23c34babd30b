/*
** files.h -- shared data files with DOS sharing modes and region locks.
**
** The nodes of one system coordinate only through file contents and locks,
** on one machine or across a network file system.  This module is the only
** place that opens, locks or measures those files; every other folder goes
** through it.
**
** Sharing modes are built from open-file-description (OFD) fcntl locks on
** two bytes far beyond any data the system writes (SHARE_MARK_OFFSET):
**
**   1. An opener with write access and deny-none sharing holds a shared
**      lock on the mark.  Any number of such openers coexist.
**   2. A deny-write opener holds an exclusive lock on the mark.  It is
**      refused while another opener writes, and while it holds the file a
**      second writer is refused ("Cannot Open Caller File").
**   3. Readers with deny-none sharing take no mark: they are never refused.
**
** Region locks are exclusive OFD locks taken without waiting.  Linux locks
** are advisory, so code that must not read a region another process holds
** asks FileRegionHeldByOther first.  OFD locks belong to the open file, not
** the process, so two opens in one process exclude each other as two nodes
** would; tests rely on that.
**
** Paths: a name written by a sysop may use '\' as a separator and may not
** match the case of the file on disk.  ResolveDosPath maps such a name to an
** existing file when one exists; otherwise to the name as written with '/'.
*/
#ifndef TARN_PLATFORM_FILES_H
#define TARN_PLATFORM_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* What a file or directory the board creates may allow: its own user and
** group (the nodes, the sysop's tools), nobody else.  A umask only takes
** more away. */
constexpr unsigned BOARD_FILE_MODE = 0660, BOARD_DIRECTORY_MODE = 0770;

enum class FileAccess { Read, Write, ReadWrite };
enum class FileShare { DenyNone, DenyWrite };

/* An open shared file.  fd is -1 while closed. */
struct DosFile {
  int fd = -1;
  FileAccess access = FileAccess::Read;
  FileShare share = FileShare::DenyNone;
  std::string path; /* the resolved path, for messages */
};

/* Options of FileOpen beyond access and sharing. */
enum FileOpenFlags : unsigned {
  FILE_OPEN_EXISTING = 0,
  FILE_CREATE = 1,   /* create when missing, BOARD_FILE_MODE */
  FILE_TRUNCATE = 2, /* empty the file after opening */
  FILE_AS_NAMED = 4, /* the path is already this disk's: no case lookup, so
                     ** creating a new name costs no directory search */
};

/* Open path with the given access and sharing.  Returns 0 on success and
** -1 when the file cannot be opened or the sharing mode refuses it. */
int FileOpen(DosFile *f, const std::string &path, FileAccess access, FileShare share, unsigned flags);

/* Close the file; its sharing mark and region locks go with it. */
void FileClose(DosFile *f);

bool FileIsOpen(const DosFile *f);

/* Read up to n bytes at the current position; returns the count, 0 at end
** of file, -1 on error. */
long FileRead(DosFile *f, void *buf, size_t n);

/* Write n bytes at the current position; returns the count or -1.  A short
** count means the disk is full. */
long FileWrite(DosFile *f, const void *buf, size_t n);

/* Read or write exactly at an offset, without moving the position. */
long FileReadAt(DosFile *f, int64_t offset, void *buf, size_t n);
long FileWriteAt(DosFile *f, int64_t offset, const void *buf, size_t n);

/* Seek from the start (whence SEEK_SET), the current position (SEEK_CUR)
** or the end (SEEK_END).  Returns the new position or -1. */
int64_t FileSeek(DosFile *f, int64_t offset, int whence);

/* Length in bytes, or -1. */
int64_t FileLength(DosFile *f);

/* Set the length, growing with zeros or cutting. 0 or -1. */
int FileSetLength(DosFile *f, int64_t length);

/* Push written data to the disk (or the file server). */
int FileSync(DosFile *f);

/* ------------------------------------------------------ files of records */

/* Flat files of fixed-size records (doors, bulletins, the BBS listing,
** caller logs, indexes): record n of size bytes lies at n x size, and a
** torn last record (a cut file, a write that failed) is no record. */

/* The whole records of size bytes in the file; 0 when its length cannot
** be had. */
inline int64_t WholeRecords(DosFile *f, size_t size) {
  int64_t length = FileLength(f);
  return length > 0 ? length / static_cast<int64_t>(size) : 0;
}

/* Record n (from 0) of size bytes into buf: 0 when the file holds it
** whole, -1 when it does not (n < 0, past the end, a short read). */
inline int ReadRecordAt(DosFile *f, int64_t n, void *buf, size_t size) {
  if (n < 0) return -1;
  return FileReadAt(f, n * static_cast<int64_t>(size), buf, size) == static_cast<long>(size) ? 0 : -1;
}

/* Call visit(n, bytes) for each whole record from record first on, read
** bufferRecords at a time into the caller's buffer (bufferRecords x size
** bytes), until visit returns false or the file ends.  The number of the
** record visit stopped at, or -1 when it never stopped. */
template <typename Visit>
int64_t ForEachRecord(DosFile *f, size_t size, uint8_t *buffer, size_t bufferRecords, int64_t first, Visit visit) {
  int64_t n = first < 0 ? 0 : first;
  for (;;) {
    long got = FileReadAt(f, n * static_cast<int64_t>(size), buffer, bufferRecords * size);
    size_t whole = got > 0 ? static_cast<size_t>(got) / size : 0;
    for (size_t i = 0; i < whole; i++, n++)
      if (!visit(n, static_cast<const uint8_t *>(buffer + i * size))) return n;
    if (whole < bufferRecords) return -1;
  }
}

/* Take an exclusive lock on [offset, offset+length) without waiting.
** 0 when taken, -1 when another open file holds any part of it or locks do
** not work on this file system. */
int FileLockRegion(DosFile *f, int64_t offset, int64_t length);

/* The same, trying again with short pauses (1 ms, doubling to 8 ms) until
** waitMs have passed: another node holds such a region only for the
** moment of its own update.  0 when taken, -1 when the wait ran out. */
int FileLockRegionWaiting(DosFile *f, int64_t offset, int64_t length, int64_t waitMs);

/* Release a region taken by FileLockRegion. */
int FileUnlockRegion(DosFile *f, int64_t offset, int64_t length);

/* True when another open file (another node) holds a lock on any byte of
** the region.  Locks held through f itself are not reported. */
bool FileRegionHeldByOther(DosFile *f, int64_t offset, int64_t length);

/* Keep the locks taken through f held after this program ends: a small
** process of its own keeps the open file (and nothing else) until another
** open of the file locks the byte at wantOffset (the program's next run
** asks for them), this program's parent (the batch procedure that runs it)
** ends, the file is removed, or keepMs have passed.  0, or -1 when that
** process could not be started. */
int KeepFileLocksAfterExit(DosFile *f, int64_t wantOffset, int64_t keepMs);

/* ---------------------------------------------------------------- paths */

/* Map a DOS-style name to a path on this disk: '\' becomes '/', a drive
** letter prefix "C:" is dropped, and each component that does not exist as
** written is looked up case-insensitively in its directory.  Components not
** found are kept as written, so the result may name a file to be created. */
std::string ResolveDosPath(const std::string &dosPath);

/* True when the (resolved) path names an existing regular file. */
bool FileExists(const std::string &dosPath);

/* The same, giving the file's path on this disk in *real (set only when
** true): one resolve and one look at the file, for a caller that goes on
** to open it (with FILE_AS_NAMED). */
bool ResolveExistingFile(const std::string &dosPath, std::string *real);

/* Delete a file; 0 or -1. */
int FileDelete(const std::string &dosPath);

/* Put file from in the place of file to, in one step (both resolved; on
** one file system).  0 or -1. */
int FileReplace(const std::string &fromDosPath, const std::string &toDosPath);

/* Whether the path f was opened by still names the file f holds open:
** false once another file has been put in its place (FileReplace). */
bool FileStillAtPath(const DosFile *f);

/* A watch on an open file's changes: a descriptor that becomes readable
** when the file is written or cut on this machine (inotify), for the waits
** of platform/wait.h; -1 when the system cannot watch it.  Writes made on
** another machine of a network file system are not seen: whoever watches
** still looks at the file on a timer. */
int FileWatchStart(const DosFile *f);

/* Take the changes reported so far: the descriptor is quiet again until
** the next change. */
void FileWatchTake(int watch);

/* End a watch (nothing for -1). */
void FileWatchStop(int watch);

/* The names in a directory (resolved like ResolveDosPath), "." and ".."
** left out, in no particular order: one search where a program would
** otherwise probe many names one by one.  0, or -1 when it cannot be read. */
int ListDirectory(const std::string &dosDir, std::vector<std::string> *names);

/* Whole-file helpers for small text files (display files, ORIGIN, ...).
** ReadWholeFile returns false when the file cannot be read. */
bool ReadWholeFile(const std::string &dosPath, std::string *out);

/* Append text to a file, creating it with BOARD_FILE_MODE; used for the
** error log.  Returns 0 or -1. */
int AppendTextFile(const std::string &dosPath, const std::string &text);

/* ------------------------------------------- paths of the sysop's tools */

/* Paths on this disk as they are written (no DOS names resolved), for the
** tools that build a system. */

/* True when path names a directory. */
bool IsDirectory(const std::string &path);

/* True when path exists; *mode gets its permission bits (07777), *size
** its length. */
bool PathModeAndSize(const std::string &path, unsigned *mode, int64_t *size);

/* True when path is a regular file; *size gets its length, *modified the
** time of its last change (seconds since the epoch). */
bool RegularFileSizeAndTime(const std::string &path, int64_t *size, int64_t *modified);

/* Make path and the directories above it (those made with
** BOARD_DIRECTORY_MODE).  0, or -1 with errno. */
int MakeDirectories(const std::string &path);

/* Write bytes to path under a temporary name in its directory and rename
** it into place, with the given mode.  0, or -1 (path is then as it was). */
int WriteReplacing(const std::string &path, const std::string &bytes, unsigned mode);

#endif

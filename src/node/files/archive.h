/*
** archive.h -- archives offered in the file areas, read through
** libarchive: the list of what an archive holds (VI), and the test of an
** uploaded archive.
**
** Invariants:
**   1. An archive is untrusted: reading it is bounded in entries, in
**      bytes unpacked and in time, so a damaged archive or a zip bomb
**      gives an answer, never a hang or a full disk (nothing is ever
**      written out).
*/
#ifndef TARN_NODE_FILES_ARCHIVE_H
#define TARN_NODE_FILES_ARCHIVE_H

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveMember {
  std::string name;
  int64_t size = 0;
  int64_t modified = 0; /* seconds since 1970, 0 when unknown */
};

/* Limits of one reading. */
constexpr size_t ARCHIVE_LIST_MAX = 1000;
constexpr int64_t ARCHIVE_UNPACK_MAX = INT64_C(1) << 30;   /* bytes unpacked by a test */
constexpr int64_t ARCHIVE_UNPACK_RATIO = 200;              /* ... and per packed byte */
constexpr int64_t ARCHIVE_SECONDS_MAX = 20;

enum class ArchiveStatus {
  Sound,      /* read whole */
  NotArchive, /* not an archive format known here */
  Damaged,    /* a known format that does not read whole */
  TooBig,     /* unpacks beyond the limits (a bomb) */
};

/* The members of the archive at path (at most ARCHIVE_LIST_MAX; *more set
** when there were more), and the status of the reading. */
ArchiveStatus ListArchive(const std::string &path, std::vector<ArchiveMember> *members, bool *more);

/* Read every member of the archive at path through, within the limits. */
ArchiveStatus TestArchive(const std::string &path);

/* The status as the caller is told it. */
const char *ArchiveStatusText(ArchiveStatus s);

#endif

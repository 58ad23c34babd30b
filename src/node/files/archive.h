/*
** archive.h -- archives through libarchive: the list of what an archive
** offered in the file areas holds (VI), the test of an uploaded archive,
** one member read out of an uploaded archive and a ZIP archive written
** (the offline mail packets).
**
** Invariants:
**   1. An archive is untrusted: reading it is bounded in entries, in
**      bytes unpacked and in time, so a damaged archive or a zip bomb
**      gives an answer, never a hang or a full disk (nothing of it is
**      ever written out).
*/
#ifndef TARN_NODE_FILES_ARCHIVE_H
#define TARN_NODE_FILES_ARCHIVE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ArchiveMember {
  std::string name;
  int64_t size = 0;
  int64_t modified = 0; /* seconds since 1970, 0 when unknown */
};

/* Limits of one reading. */
constexpr size_t ARCHIVE_LIST_MAX = 1000;
constexpr int64_t ARCHIVE_UNPACK_MAX = INT64_C(1) << 30; /* bytes unpacked by a test */
constexpr int64_t ARCHIVE_UNPACK_RATIO = 200;            /* ... and per packed byte */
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

/* The data of the first member called name (any case, in any folder of
** the archive) read into *bytes, the whole archive read through within
** the limits and that member within maxBytes (beyond: TooBig).  *found
** tells whether it was there; on any status but Sound *bytes is empty. */
ArchiveStatus ReadArchiveMember(const std::string &path, const std::string &name, int64_t maxBytes, std::string *bytes,
                                bool *found);

/* A ZIP archive at path of the members (name, data), in order; false
** when it could not be written whole. */
bool WriteZipArchive(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members);

/* The status as the caller is told it. */
const char *ArchiveStatusText(ArchiveStatus s);

#endif

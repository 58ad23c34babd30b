/*
** archive.cpp -- listing and testing archives with libarchive.  See
** archive.h.
**
** Only real archive formats count: libarchive's "raw", "empty" and
** "mtree" formats, which take almost any file, are not enabled, so a text
** file or a program is "not an archive" rather than an archive of one
** member.
*/
#include "files/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>

/* Real time: the limit holds even while a test drives the node's clock. */
static int64_t NowSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

struct ArchiveReader {
  struct archive *a = archive_read_new();
  ~ArchiveReader() {
    if (a) archive_read_free(a);
  }
};

/* Open path for reading: Sound, or why not. */
static ArchiveStatus Open(ArchiveReader *r, const std::string &path) {
  if (!r->a) return ArchiveStatus::Damaged;
  archive_read_support_filter_all(r->a);
  archive_read_support_format_zip(r->a);
  archive_read_support_format_7zip(r->a);
  archive_read_support_format_rar(r->a);
  archive_read_support_format_rar5(r->a);
  archive_read_support_format_lha(r->a);
  archive_read_support_format_cab(r->a);
  archive_read_support_format_tar(r->a);
  archive_read_support_format_cpio(r->a);
  archive_read_support_format_ar(r->a);
  archive_read_support_format_iso9660(r->a);
  archive_read_support_format_xar(r->a);
  if (archive_read_open_filename(r->a, path.c_str(), 65536) != ARCHIVE_OK)
    return archive_format(r->a) == 0 ? ArchiveStatus::NotArchive : ArchiveStatus::Damaged;
  return ArchiveStatus::Sound;
}

/* The first header decides whether the file is an archive at all. */
static ArchiveStatus FirstHeaderStatus(ArchiveReader *r, int rc) {
  if (rc == ARCHIVE_OK || rc == ARCHIVE_WARN || rc == ARCHIVE_EOF) return ArchiveStatus::Sound;
  /* No format took the file: it is no archive. */
  return archive_format(r->a) == 0 ? ArchiveStatus::NotArchive : ArchiveStatus::Damaged;
}

ArchiveStatus ListArchive(const std::string &path, std::vector<ArchiveMember> *members, bool *more) {
  members->clear();
  *more = false;
  ArchiveReader r;
  ArchiveStatus s = Open(&r, path);
  if (s != ArchiveStatus::Sound) return s;
  int64_t deadline = NowSeconds() + ARCHIVE_SECONDS_MAX;
  struct archive_entry *e;
  for (bool first = true;; first = false) {
    int rc = archive_read_next_header(r.a, &e);
    if (first && FirstHeaderStatus(&r, rc) != ArchiveStatus::Sound) return FirstHeaderStatus(&r, rc);
    if (rc == ARCHIVE_EOF) return ArchiveStatus::Sound;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return ArchiveStatus::Damaged;
    if (members->size() >= ARCHIVE_LIST_MAX) {
      *more = true;
      return ArchiveStatus::Sound;
    }
    ArchiveMember m;
    const char *name = archive_entry_pathname(e);
    m.name = name ? name : "?";
    m.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    m.modified = archive_entry_mtime_is_set(e) ? static_cast<int64_t>(archive_entry_mtime(e)) : 0;
    members->push_back(m);
    if (NowSeconds() > deadline) return ArchiveStatus::TooBig;
  }
}

ArchiveStatus TestArchive(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return ArchiveStatus::Damaged;
  int64_t limit = static_cast<int64_t>(st.st_size) * ARCHIVE_UNPACK_RATIO;
  if (limit > ARCHIVE_UNPACK_MAX || limit < 0) limit = ARCHIVE_UNPACK_MAX;
  ArchiveReader r;
  ArchiveStatus s = Open(&r, path);
  if (s != ArchiveStatus::Sound) return s;
  int64_t deadline = NowSeconds() + ARCHIVE_SECONDS_MAX;
  int64_t unpacked = 0;
  std::unique_ptr<char[]> buf(new char[65536]);
  struct archive_entry *e;
  for (bool first = true;; first = false) {
    int rc = archive_read_next_header(r.a, &e);
    if (first && FirstHeaderStatus(&r, rc) != ArchiveStatus::Sound) return FirstHeaderStatus(&r, rc);
    if (rc == ARCHIVE_EOF) return ArchiveStatus::Sound;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return ArchiveStatus::Damaged;
    for (;;) {
      la_ssize_t n = archive_read_data(r.a, buf.get(), 65536);
      if (n == 0) break;
      if (n < 0 && n != ARCHIVE_WARN) return ArchiveStatus::Damaged;
      if (n > 0) unpacked += n;
      if (unpacked > limit) return ArchiveStatus::TooBig;
      if (NowSeconds() > deadline) return ArchiveStatus::TooBig;
    }
  }
}

const char *ArchiveStatusText(ArchiveStatus s) {
  switch (s) {
    case ArchiveStatus::Sound: return "Archive Tested OK.";
    case ArchiveStatus::NotArchive: return "Not an Archive.";
    case ArchiveStatus::Damaged: return "Archive is Damaged!";
    case ArchiveStatus::TooBig: return "Archive Unpacks Beyond the Limits!";
  }
  return "";
}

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

#include <functional>
#include <memory>

#include "platform/text.h"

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

/* Read every member of the archive at path through, within the limits.
** want, when given, is asked each member's name and names the string
** that collects its data (null: the data is only read); a member
** collected beyond memberMax bytes is TooBig. */
typedef std::function<std::string *(const std::string &name)> MemberWanted;
static ArchiveStatus ReadThrough(const std::string &path, const MemberWanted &want, int64_t memberMax) {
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
    const char *name = archive_entry_pathname(e);
    std::string *into = want ? want(name ? name : "") : nullptr;
    for (;;) {
      la_ssize_t n = archive_read_data(r.a, buf.get(), 65536);
      if (n == 0) break;
      if (n < 0 && n != ARCHIVE_WARN) return ArchiveStatus::Damaged;
      if (n > 0) unpacked += n;
      if (unpacked > limit) return ArchiveStatus::TooBig;
      if (NowSeconds() > deadline) return ArchiveStatus::TooBig;
      if (into && n > 0) {
        if (static_cast<int64_t>(into->size()) + n > memberMax) return ArchiveStatus::TooBig;
        into->append(buf.get(), static_cast<size_t>(n));
      }
    }
  }
}

ArchiveStatus TestArchive(const std::string &path) { return ReadThrough(path, nullptr, 0); }

ArchiveStatus ReadArchiveMember(const std::string &path, const std::string &name, int64_t maxBytes, std::string *bytes,
                                bool *found) {
  bytes->clear();
  *found = false;
  int seen = 0;
  ArchiveStatus s = ReadThrough(
      path,
      [&](const std::string &member) -> std::string * {
        size_t slash = member.find_last_of("/\\");
        std::string base = slash == std::string::npos ? member : member.substr(slash + 1);
        if (UpperText(base) != UpperText(name) || seen++ > 0) return nullptr;
        *found = true;
        return bytes;
      },
      maxBytes);
  if (s != ArchiveStatus::Sound) {
    bytes->clear();
    *found = false;
  }
  return s;
}

/* The libarchive writer of one archive. */
struct ArchiveWriter {
  struct archive *a = archive_write_new();
  ~ArchiveWriter() {
    if (a) archive_write_free(a);
  }
};

bool WriteZipArchive(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members) {
  ArchiveWriter w;
  if (!w.a || archive_write_set_format_zip(w.a) != ARCHIVE_OK ||
      archive_write_open_filename(w.a, path.c_str()) != ARCHIVE_OK)
    return false;
  time_t now = time(nullptr);
  for (const auto &m : members) {
    struct archive_entry *e = archive_entry_new();
    if (!e) return false;
    archive_entry_set_pathname(e, m.first.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0640);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.second.size()));
    archive_entry_set_mtime(e, now, 0);
    bool ok = archive_write_header(w.a, e) == ARCHIVE_OK &&
              (m.second.empty() ||
               archive_write_data(w.a, m.second.data(), m.second.size()) == static_cast<la_ssize_t>(m.second.size()));
    archive_entry_free(e);
    if (!ok) return false;
  }
  return archive_write_close(w.a) == ARCHIVE_OK;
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

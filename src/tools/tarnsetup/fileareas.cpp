/*
** fileareas.cpp -- BuildFileAreas.  See fileareas.h.
*/
#include "fileareas.h"

#include <ctime>
#include <map>

#include "platform/files.h"
#include "platform/text.h"
#include "records/bytes.h"
#include "records/filebase_file.h"
#include "records/filebase_record.h"
#include "records/filedir_record.h"

// Plans the file areas of a system into a SystemBuild: the list of file directories, the
// directories themselves, the described files and the file base. Run reads the old base first, so
// that its names are known; Directory then offers the described files and after them those found
// on disk, and Offer appends a record for a name not yet taken. Base comes last and hands over
// either a whole new base with its index or just the appended records. The steps share records_
// and named_, so their order matters. The disk is only read here; what is to be written goes into
// *out.
static std::string OnDiskPath(const std::string &root, const std::string &path) {
  return !path.empty() && path[0] == '/' ? path : root + "/" + path;
}

static std::string Bytes(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

// A line "game.zip  A game" gives {"GAME.ZIP", "A game"}, and " | for two" after it makes the text
// "A game\nfor two". A continuation before the first name is dropped, and one of nothing but
// blanks and bars adds no line. A name listed twice stays twice; in Directory the later one wins.
std::vector<std::pair<std::string, std::string>> ParseFileList(const std::string &text) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const std::string &raw : DescriptionLines(text)) {
    if (raw.empty()) continue;
    if (raw[0] == ' ' || raw[0] == '\t' || raw[0] == '|') {
      if (list.empty()) continue;
      size_t start = raw.find_first_not_of(" \t|");
      if (start == std::string::npos) continue;
      list.back().second += "\n" + raw.substr(start);
      continue;
    }
    size_t blank = raw.find_first_of(" \t");
    std::string name = UpperText(raw.substr(0, blank));
    // The test for npos is needed: substr(npos) would throw for a line that is a name alone.
    std::string rest = blank == std::string::npos ? "" : raw.substr(blank);
    size_t start = rest.find_first_not_of(" \t");
    list.push_back({name, start == std::string::npos ? "" : rest.substr(start)});
  }
  return list;
}

std::string DescriptionField(const std::string &text) {
  std::string field(FileBaseWidth::Description, ' ');
  std::vector<std::string> lines = DescriptionLines(text);
  for (size_t k = 0; k < lines.size() && k < static_cast<size_t>(DESCRIPTION_LINE_COUNT); k++) {
    std::string l = lines[k].substr(0, DESCRIPTION_LINE_WIDTH);
    // As many bytes go out as come in, so the field keeps its length and the rest of a short line
    // stays blank. The third line (k = 2) starts at byte 90.
    field.replace(k * DESCRIPTION_LINE_WIDTH, l.size(), l);
  }
  return field;
}

std::string FileDateText(time_t t) {
  struct tm tmv;
  localtime_r(&t, &tmv);
  char buf[32];
  // tm_year counts from 1900, so 2024 is 124 and prints as 24. The day is that of the local time
  // zone.
  snprintf(buf, sizeof buf, "%02d/%02d/%02d", (tmv.tm_mon + 1) % 100, tmv.tm_mday % 100, tmv.tm_year % 100);
  return buf;
}

std::string FileDirDiskPath(const ConferenceDescription &c, const FileDirDescription &f, const std::string &dataDisk) {
  // Path.line is 0 when the description gives no Path; conference 3 with DirId GAMES and the data
  // disk "data" then lies in data/CONF3/GAMES.
  return f.Path.line ? f.Path.value : dataDisk + "/CONF" + std::to_string(c.Number) + "/" + f.DirId;
}

std::string DescribedSysopName(const SystemDescription &d) {
  // The value is kept as TOML text with its quotes, which are cut off here. The size test keeps
  // size() - 2 from wrapping below zero.
  for (const DescribedValue &v : d.values)
    if (v.key == "SysopName" && v.toml.size() >= 2) return v.toml.substr(1, v.toml.size() - 2);
  return "SYSOP";
}

/* A file a directory offers: its record as it would be made. */
struct Offered {
  FileBaseRecord record;
};

class FileAreaBuilder {
 public:
  FileAreaBuilder(const SystemDescription &d, const FileAreaPlaces &w, SystemBuild *out, std::string *error)
      : d_(d), w_(w), out_(out), error_(error) {}

  // On false, *out may already hold directories and files of the entries before the bad one, so
  // the caller must not write it.
  bool Run() {
    ReadOldBase();
    std::string list;
    for (const ConferenceDescription &c : d_.conferences)
      for (const FileDirDescription &f : c.filedirs)
        if (!Directory(c, f, &list)) return false;
    out_->files.push_back({w_.disk + "/FILES.DIR", list, false, FILE_MODE_READ});
    Base();
    return true;
  }

 private:
  const SystemDescription &d_;
  const FileAreaPlaces &w_;
  SystemBuild *out_;
  std::string *error_;
  std::vector<FileBaseRecord> records_; /* the base: the old records, then the new */
  std::map<std::string, bool> named_;   /* names the base holds */
  bool baseExists_ = false;
  // Where the new records begin in records_; Base cuts there.
  size_t oldRecords_ = 0;

  void ReadOldBase() {
    std::string bytes;
    baseExists_ = ReadWholeFile(OnDiskPath(w_.root, w_.disk + "/FILES.DAT"), &bytes);
    if (!baseExists_) return;
    // Whole records only: a partial one at the end of the file is left out.
    for (size_t off = 0; off + FILEBASE_RECORD_SIZE <= bytes.size(); off += FILEBASE_RECORD_SIZE) {
      FileBaseRecord r;
      /* A damaged record keeps its place (record numbers stay) but is
      ** never indexed. */
      if (DecodeFileBaseRecord(reinterpret_cast<const uint8_t *>(bytes.data() + off), &r) != 0) r.FileName.clear();
      records_.push_back(r);
      if (!r.FileName.empty()) named_[r.FileName] = true;
    }
    oldRecords_ = records_.size();
  }

  void Offer(const std::string &name, int64_t size, const std::string &date, const std::string &dirId,
             const std::string &description, int16_t free) {
    // Names are unique over the whole base, not per directory, so the first offer of a name wins.
    // The size must fit the record's 32-bit FileSize, else the file gets no record.
    if (named_.count(name) || size < 0 || size > INT32_MAX) return;
    FileBaseRecord r;
    r.FileName = name;
    r.FileSize = static_cast<int32_t>(size);
    r.UploadedBy = SysopName();
    r.UploadDate = date;
    r.DirId = dirId;
    r.Description = DescriptionField(description);
    r.FreeFile = free;
    records_.push_back(r);
    named_[name] = true;
  }

  std::string SysopName() const { return DescribedSysopName(d_); }

  bool Directory(const ConferenceDescription &c, const FileDirDescription &f, std::string *list) {
    std::string disk = FileDirDiskPath(c, f, w_.disk);
    // The same directory as seen from a node directory, one level below the system directory: Path
    // "files/games" becomes "../files/games", an absolute one stays.
    std::string node = f.Path.line ? (f.Path.value[0] == '/' ? f.Path.value : "../" + f.Path.value)
                                   : w_.node + "/CONF" + std::to_string(c.Number) + "/" + f.DirId;
    // Tested on the node's form of the path, as that is what the record stores; it can be three
    // characters longer than what the sysop wrote.
    if (node.size() > FileDirWidth::Path - 1) {
      *error_ = DescriptionError(
          d_.fileName, f.Path.line ? f.Path.line : f.line, "conference.filedir.Path",
          "makes the directory \"" + node + "\" longer than " + std::to_string(FileDirWidth::Path - 1) + " characters");
      return false;
    }
    out_->directories.push_back(disk);
    FileDirRecord r;
    r.Conference = static_cast<int16_t>(c.Number);
    r.DirId = f.DirId;
    r.Title = f.Title;
    r.Path = node;
    r.DownloadLevel = f.DownloadLevel;
    r.UploadHere = f.Uploads;
    uint8_t buf[FILEDIR_RECORD_SIZE];
    EncodeFileDirRecord(r, buf);
    *list += Bytes(buf, sizeof buf);

    for (const FileDescription &file : f.files) {
      std::string text;
      // Each LF becomes CR LF, so "a\nb" grows from 3 bytes to 4.
      for (char ch : file.Text.value) {
        if (ch == '\n') text += '\r';
        text += ch;
      }
      std::string path = disk + "/" + file.Name;
      out_->files.push_back({path, text, true, FILE_MODE_READ});
      unsigned mode = 0;
      // Taken after the CRs are added, so a file still to be written gets its true size in the
      // record.
      int64_t size = static_cast<int64_t>(text.size());
      PathModeAndSize(OnDiskPath(w_.root, path), &mode, &size); /* the file as the sysop left it, when there */
      Offer(file.Name, size, w_.today, f.DirId, file.Description, file.Free);
    }
    /* Files the sysop put there himself, described in FILES.BBS. */
    std::string listText;
    std::map<std::string, std::string> descriptions;
    if (ReadWholeFile(OnDiskPath(w_.root, disk + "/" + FILE_LIST_NAME), &listText))
      for (const auto &[name, text] : ParseFileList(listText)) descriptions[name] = text;
    std::vector<std::string> names;
    // On a first build the directory may not exist yet; the listing then fails, which is no error,
    // and only the described files are offered.
    if (::ListDirectory(OnDiskPath(w_.root, disk), &names) == 0) {
      for (const std::string &name : names) {
        std::string up = UpperText(name);
        // Record names are upper case and compared exactly, so a file with a lower case letter in
        // its name is passed over.
        if (up == FILE_LIST_NAME || name[0] == '.' || name != up || !FileNameIsSound(up)) continue;
        int64_t size = 0, modified = 0;
        if (!RegularFileSizeAndTime(OnDiskPath(w_.root, disk + "/" + name), &size, &modified)) continue;
        // A described file already on disk comes by here again and Offer turns it down by name. A
        // file without a description gets an empty one, which becomes all blanks.
        Offer(up, size, FileDateText(static_cast<time_t>(modified)), f.DirId, descriptions[up], 0);
      }
    }
    return true;
  }

  /* A base that exists gets its new files added under its lock, as a
  ** node's upload is, and what is missing or damaged of its index remade
  ** in place: the nodes hold it open and append to it meanwhile. */
  void Base() {
    if (baseExists_) {
      out_->newFiles.stem = w_.disk + "/FILES.";
      // Records are only ever appended after ReadOldBase, so with 40 old and 2 new ones this takes
      // records_[40] and records_[41].
      out_->newFiles.records.assign(records_.begin() + static_cast<long>(oldRecords_), records_.end());
      return;
    }
    std::string base;
    for (const FileBaseRecord &r : records_) {
      uint8_t buf[FILEBASE_RECORD_SIZE];
      EncodeFileBaseRecord(r, buf);
      base += Bytes(buf, sizeof buf);
    }
    out_->files.push_back({w_.disk + "/FILES.DAT", base, false, FILE_MODE_NODES_WRITE});
    // Made from the same vector in the same order as the base above, so the record numbers in the
    // index match it.
    for (const auto &[suffix, bytes] : FileIndexOfRecords(records_))
      out_->files.push_back({w_.disk + "/FILES." + suffix, bytes, false, FILE_MODE_NODES_WRITE});
  }
};

int BuildFileAreas(const SystemDescription &d, const FileAreaPlaces &where, SystemBuild *out, std::string *error) {
  FileAreaBuilder b(d, where, out, error);
  return b.Run() ? 0 : -1;
}

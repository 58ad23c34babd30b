/*
** filebase_file.cpp -- the file base's records and name index on disk,
** under their writers' locks.  See filebase_file.h.
*/
#include "records/filebase_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/text.h"
#include "records/bytes.h"

static_assert(FILE_INDEX_CHUNK_BYTES == 15002, "a search reads 577 entries at a time");

static int64_t RecordOffset(int32_t n) { return static_cast<int64_t>(n) * static_cast<int64_t>(FILEBASE_RECORD_SIZE); }

int LockFileBaseFile(DosFile *f) { return FileLockRegionWaiting(f, FILEBASE_LOCK_OFFSET, 1, FILEBASE_LOCK_WAIT_MS); }

void UnlockFileBaseFile(DosFile *f) { FileUnlockRegion(f, FILEBASE_LOCK_OFFSET, 1); }

/* ------------------------------------------------------------ names */

static bool DosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos;
}

static std::string DosPart(const std::string &s, size_t width) {
  std::string out;
  for (char c : s) {
    if (out.size() == width) break;
    char u = AsciiUpper(c);
    out.push_back(DosNameChar(u) ? u : '_');
  }
  return out;
}

std::string SafeFileName(const std::string &sent) {
  size_t slash = sent.find_last_of("/\\");
  std::string name = slash == std::string::npos ? sent : sent.substr(slash + 1);
  name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (name.empty()) return "";
  size_t point = name.rfind('.');
  std::string base = DosPart(name.substr(0, point), 8);
  std::string ext = point == std::string::npos ? "" : DosPart(name.substr(point + 1), 3);
  if (base.empty()) return "";
  return ext.empty() ? base : base + "." + ext;
}

/* ---------------------------------------------------------- records */

int32_t FileBaseCount(DosFile *base) {
  int64_t count = WholeRecords(base, FILEBASE_RECORD_SIZE);
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int ReadFileBaseRecord(DosFile *base, int32_t n, FileBaseRecord *r) {
  uint8_t buf[FILEBASE_RECORD_SIZE];
  if (ReadRecordAt(base, n, buf, sizeof buf) == 0 && DecodeFileBaseRecord(buf, r) == 0) return 0;
  *r = FileBaseRecord();
  return -1;
}

/* Write the record at n, which is at most count: an append that the disk
** cut short is taken back, so no torn record is left at the end. */
static int WriteRecordAt(DosFile *base, int32_t n, int32_t count, const FileBaseRecord &r) {
  uint8_t buf[FILEBASE_RECORD_SIZE];
  EncodeFileBaseRecord(r, buf);
  int64_t length = FileLength(base);
  if (FileWriteAt(base, RecordOffset(n), buf, sizeof buf) == static_cast<long>(sizeof buf)) return 0;
  if (n == count && length >= 0) FileSetLength(base, length);
  return -1;
}

int WriteFileBaseRecord(DosFile *base, int32_t n, const FileBaseRecord &r) {
  int32_t count = FileBaseCount(base);
  if (n < 0 || n > count) return -1;
  return WriteRecordAt(base, n, count, r);
}

/* The next record, with the base's lock held. */
static int32_t AppendLocked(DosFile *base, const FileBaseRecord &r) {
  int32_t n = FileBaseCount(base);
  if (n == INT32_MAX || WriteRecordAt(base, n, n, r) != 0) return -1;
  return n;
}

int32_t AppendFileBaseRecord(DosFile *base, const FileBaseRecord &r) {
  if (LockFileBaseFile(base) != 0) return -1;
  int32_t n = AppendLocked(base, r);
  UnlockFileBaseFile(base);
  return n;
}

/* ----------------------------------------------------- index search */

/* Compare an entry's name field with name byte for byte, the field ending
** at its first NUL. */
static bool EntryNameEquals(const uint8_t *entry, const std::string &name) {
  if (name.size() >= FileIndexWidth::FileName) return false;
  return memcmp(entry + FileIndexOffset::FileName, name.data(), name.size()) == 0 &&
         entry[FileIndexOffset::FileName + name.size()] == 0;
}

/* The byte offset of the first entry at or after entry `from` whose name
** is name and that accept() takes, or -1 at the end of the index. */
template <typename Accept>
static int64_t SearchIndex(DosFile *index, uint8_t *chunk, int64_t from, const std::string &name, Accept accept) {
  int64_t n = ForEachRecord(
      index, FILE_INDEX_ENTRY_SIZE, chunk, FILE_INDEX_CHUNK_ENTRIES, from,
      [&](int64_t, const uint8_t *entry) { return !(EntryNameEquals(entry, name) && accept(entry)); });
  return n < 0 ? -1 : n * static_cast<int64_t>(FILE_INDEX_ENTRY_SIZE);
}

int32_t FindFileBaseRecord(DosFile *base, const std::string &stem, const std::string &name, int32_t firstEntry,
                           FileBaseRecord *r, uint8_t *chunk) {
  if (!FileNameIsSound(name) || firstEntry < 0) return -1;
  DosFile index;
  if (FileOpen(&index, FileIndexFileName(stem, name[0]), FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) !=
      0)
    return -1;
  FileBaseRecord found;
  int32_t number = -1;
  auto recordHoldsName = [&](const uint8_t *entry) {
    FileIndexEntry e;
    if (DecodeFileIndexEntry(entry, &e) != 0) return false;
    if (ReadFileBaseRecord(base, e.FileRecordNumber, &found) != 0 || found.FileName != name) return false;
    number = e.FileRecordNumber;
    return true;
  };
  SearchIndex(&index, chunk, firstEntry, name, recordHoldsName);
  FileClose(&index);
  if (number >= 0) *r = found;
  return number;
}

/* ----------------------------------------------------- index update */

int WriteFileIndexEntry(DosFile *index, int32_t a, const FileBaseRecord &r, uint8_t *chunk) {
  if (a < 1 || !FileNameIsSound(r.FileName)) return -1;
  int64_t length = FileLength(index);
  if (length < 0) return -1;
  int64_t place = SearchIndex(index, chunk, 0, r.FileName, [](const uint8_t *) { return true; });
  int64_t entrySize = static_cast<int64_t>(FILE_INDEX_ENTRY_SIZE);
  if (place < 0) place = length / entrySize * entrySize;
  uint8_t entry[FILE_INDEX_ENTRY_SIZE];
  EncodeFileIndexEntry(MakeFileIndexEntry(r, a - 1), entry);
  if (FileWriteAt(index, place, entry, sizeof entry) == static_cast<long>(sizeof entry)) return 0;
  if (place + entrySize > length) FileSetLength(index, length); /* no torn entry left for the next one */
  return -1;
}

/* Open, lock and write the index entry of record n. */
static int IndexNewRecord(const std::string &stem, int32_t n, const FileBaseRecord &r, uint8_t *chunk) {
  DosFile index;
  if (FileOpen(&index, FileIndexFileName(stem, r.FileName[0]), FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE) != 0)
    return -1;
  int result = -1;
  if (LockFileBaseFile(&index) == 0) {
    result = WriteFileIndexEntry(&index, n + 1, r, chunk);
    UnlockFileBaseFile(&index);
  }
  FileClose(&index);
  return result;
}

int32_t AddFileBaseRecord(DosFile *base, const std::string &stem, const FileBaseRecord &r) {
  if (!FileNameIsSound(r.FileName)) return FILEBASE_NOT_WRITTEN;
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[FILE_INDEX_CHUNK_BYTES]);
  if (!chunk) return FILEBASE_NOT_WRITTEN;
  if (LockFileBaseFile(base) != 0) return FILEBASE_NOT_WRITTEN;
  FileBaseRecord existing;
  int32_t n = FILEBASE_DUPLICATE;
  if (FindFileBaseRecord(base, stem, r.FileName, 0, &existing, chunk.get()) < 0) {
    n = AppendLocked(base, r);
    if (n >= 0 && IndexNewRecord(stem, n, r, chunk.get()) != 0) {
      FileBaseRecord gone = r;
      gone.DeleteFlag = 1; /* the record stays, never listed: the base has no holes */
      WriteFileBaseRecord(base, n, gone);
      n = FILEBASE_INDEX_NOT_WRITTEN;
    }
  }
  UnlockFileBaseFile(base);
  return n;
}

/* ----------------------------------------------------- index remade */

std::map<std::string, std::string> FileIndexOfRecords(const std::vector<FileBaseRecord> &records) {
  std::map<std::string, std::string> index;
  for (size_t n = 0; n < records.size(); n++) {
    const FileBaseRecord &r = records[n];
    if (r.FileName.empty() || !FileNameIsSound(r.FileName)) continue;
    uint8_t e[FILE_INDEX_ENTRY_SIZE];
    EncodeFileIndexEntry(MakeFileIndexEntry(r, static_cast<int32_t>(n)), e);
    index[IndexFileSuffix(r.FileName[0])].append(reinterpret_cast<const char *>(e), sizeof e);
  }
  return index;
}

/* Every record of the base in order, a damaged one as an empty record
** (which is never indexed). */
static std::vector<FileBaseRecord> AllRecords(DosFile *base) {
  static const size_t AT_ONCE = 256;
  std::vector<uint8_t> buf(AT_ONCE * FILEBASE_RECORD_SIZE);
  std::vector<FileBaseRecord> records;
  ForEachRecord(base, FILEBASE_RECORD_SIZE, buf.data(), AT_ONCE, 0, [&](int64_t, const uint8_t *raw) {
    FileBaseRecord r;
    if (DecodeFileBaseRecord(raw, &r) != 0) r = FileBaseRecord();
    records.push_back(r);
    return true;
  });
  return records;
}

/* The whole entries of index bytes, sorted: two files with the same
** entries in any order compare equal. */
static std::vector<std::string> SortedEntries(const std::string &bytes) {
  std::vector<std::string> entries;
  for (size_t at = 0; at + FILE_INDEX_ENTRY_SIZE <= bytes.size(); at += FILE_INDEX_ENTRY_SIZE)
    entries.push_back(bytes.substr(at, FILE_INDEX_ENTRY_SIZE));
  std::sort(entries.begin(), entries.end());
  return entries;
}

static bool ReadIndexFile(DosFile *index, std::string *bytes) {
  int64_t length = FileLength(index);
  if (length < 0) return false;
  bytes->assign(static_cast<size_t>(length), '\0');
  return length == 0 || FileReadAt(index, 0, bytes->data(), bytes->size()) == length;
}

/* Make the index file at path hold the entries want, under its lock: 1
** when it was written, 0 when it held them already, -1 when the lock was
** not had or the disk took less. */
static int RemakeIndexFile(const std::string &path, const std::string &want) {
  DosFile index;
  if (FileOpen(&index, path, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_AS_NAMED) != 0) return -1;
  int result = -1;
  if (LockFileBaseFile(&index) == 0) {
    std::string have;
    if (ReadIndexFile(&index, &have) && have.size() == want.size() && SortedEntries(have) == SortedEntries(want))
      result = 0;
    else if (FileWriteAt(&index, 0, want.data(), want.size()) == static_cast<long>(want.size()) &&
             FileSetLength(&index, static_cast<int64_t>(want.size())) == 0)
      result = 1;
    UnlockFileBaseFile(&index);
  }
  FileClose(&index);
  return result;
}

int RemakeFileIndex(DosFile *base, const std::string &stem, std::vector<std::string> *remade) {
  if (LockFileBaseFile(base) != 0) return -1;
  std::map<std::string, std::string> want = FileIndexOfRecords(AllRecords(base));
  /* An index file of no record's name is emptied when it holds entries. */
  for (int c = 1; c < 256; c++) {
    std::string first(1, static_cast<char>(c));
    unsigned mode = 0;
    int64_t size = 0;
    if (FileNameIsSound(first) && PathModeAndSize(stem + IndexFileSuffix(first[0]), &mode, &size))
      want.emplace(IndexFileSuffix(first[0]), "");
  }
  int result = 0;
  for (const auto &[suffix, entries] : want) {
    int written = RemakeIndexFile(stem + suffix, entries);
    if (written < 0) {
      result = -1;
      break;
    }
    if (written) remade->push_back(suffix);
  }
  UnlockFileBaseFile(base);
  return result;
}

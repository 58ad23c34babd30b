/*
** user_index.cpp -- index file names, FindUser and AppendUserIndex.  See
** user_index.h for the entry layout and the locking rule.
*/
#include "records/user_index.h"

#include "platform/files.h"
#include "records/bytes.h"
#include "records/user_record.h"

using namespace UserIndexOffset;

/* Entries are read this many at a time. */
static const size_t ENTRIES_PER_READ = 2048;

// The two fields fill the entry exactly, bytes 0-25 and 26-29, so out must have room for 30 bytes.
// The number is not checked here; AppendUserIndex refuses a bad one before it encodes.
void EncodeUserIndexEntry(const UserIndexEntry &e, uint8_t *out) {
  PutText(out, Name, USER_INDEX_NAME_WIDTH, e.Name);
  PutInt32(out, RecordNumber, e.RecordNumber);
}

// Takes the bytes as they are, damaged or not. A caller has to pass the result to
// UserIndexEntryValid before using the number.
void DecodeUserIndexEntry(const uint8_t *in, UserIndexEntry *e) {
  e->Name = GetText(in, Name, USER_INDEX_NAME_WIDTH);
  e->RecordNumber = GetInt32(in, RecordNumber);
}

bool UserIndexEntryValid(const UserIndexEntry &e) {
  return e.RecordNumber >= 0 && e.RecordNumber <= MAX_USER_RECORD_NUMBER;
}

/* ------------------------------------------------------------- names */

std::string UserIndexFileName(const std::string &userFileBase, char first) {
  return userFileBase + "." + IndexFileSuffix(first);
}

/* ------------------------------------------------------------ lookup */

/* Compare an entry's name field with name, byte for byte, the field ending
** at its first NUL or at its width. */
static bool NameFieldEquals(const uint8_t *entry, const std::string &name) {
  // Must come first: it keeps the memcmp below inside the 26-byte field.
  if (name.size() > USER_INDEX_NAME_WIDTH) return false;
  if (memcmp(entry + Name, name.data(), name.size()) != 0) return false;
  // Matching bytes alone would let JOHN find JOHN SMITH; the field must also end there. A name of
  // the full 26 bytes has no terminator to test, as the next byte belongs to RecordNumber.
  return name.size() == USER_INDEX_NAME_WIDTH || entry[Name + name.size()] == 0;
}

int32_t FindUser(const std::string &userFileBase, const std::string &name) {
  if (name.empty()) return -1;
  std::string path = UserIndexFileName(userFileBase, name[0]);
  if (!FileExists(path)) return -1;
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return -1;
  std::vector<uint8_t> buf(ENTRIES_PER_READ * USER_INDEX_ENTRY_SIZE);
  int32_t found = -1;
  int64_t at = 0;
  for (;;) {
    // One read asks for 2048 x 30 = 61440 bytes. No lock is taken, so other nodes can append
    // during a lookup.
    long got = FileReadAt(&f, at, buf.data(), buf.size());
    if (got <= 0) break;
    size_t whole = static_cast<size_t>(got) / USER_INDEX_ENTRY_SIZE;
    for (size_t i = 0; i < whole && found < 0; i++) {
      const uint8_t *entry = buf.data() + i * USER_INDEX_ENTRY_SIZE;
      int32_t n = GetInt32(entry, RecordNumber);
      if (n >= 0 && n <= MAX_USER_RECORD_NUMBER && NameFieldEquals(entry, name)) found = n;
    }
    // A read shorter than the buffer is taken as the end of the file. Going on only after a full
    // read also keeps at a multiple of 30, so entry boundaries hold in the next round.
    if (found >= 0 || static_cast<size_t>(got) < buf.size()) break;
    at += got;
  }
  FileClose(&f);
  return found;
}

int ReadUserIndexFile(const std::string &path, std::vector<UserIndexEntry> *entries) {
  entries->clear();
  if (!FileExists(path)) return -1;
  std::string data;
  if (!ReadWholeFile(path, &data)) return -1;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(data.data());
  // Testing the end of the entry, not its start, drops a short tail: 95 bytes give the entries at
  // 0, 30 and 60, and the last 5 bytes are left out.
  for (size_t off = 0; off + USER_INDEX_ENTRY_SIZE <= data.size(); off += USER_INDEX_ENTRY_SIZE) {
    UserIndexEntry e;
    DecodeUserIndexEntry(p + off, &e);
    if (UserIndexEntryValid(e)) entries->push_back(e);
  }
  return 0;
}

/* ------------------------------------------------------------ append */

int AppendUserIndex(const std::string &userFileBase, const std::string &name, int32_t n) {
  // Refused before the file is opened, since name[0] picks the file and FILE_CREATE could
  // otherwise leave a new one behind.
  if (name.empty() || n < 0 || n > MAX_USER_RECORD_NUMBER) return -1;
  UserIndexEntry e;
  e.Name = name;
  e.RecordNumber = n;
  uint8_t buf[USER_INDEX_ENTRY_SIZE];
  EncodeUserIndexEntry(e, buf);

  DosFile f;
  if (FileOpen(&f, UserIndexFileName(userFileBase, name[0]), FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) !=
      0)
    return -1;
  int result = -1;
  if (FileLockRegionWaiting(&f, USER_INDEX_LOCK_OFFSET, 1, USER_LOCK_WAIT_MS) == 0) {
    // The length has to be read while the lock is held; read earlier, two nodes could compute the
    // same place and one entry would replace the other.
    int64_t length = FileLength(&f);
    if (length >= 0) {
      // Rounds down to an entry boundary: a length of 95 gives 90, so the new entry covers the 5
      // torn bytes and the file ends at 120.
      int64_t at = length / static_cast<int64_t>(USER_INDEX_ENTRY_SIZE) * static_cast<int64_t>(USER_INDEX_ENTRY_SIZE);
      if (FileWriteAt(&f, at, buf, sizeof buf) == static_cast<long>(sizeof buf)) {
        result = 0;
      } else {
        FileSetLength(&f, length); /* no torn entry left for the next one */
      }
    }
    FileUnlockRegion(&f, USER_INDEX_LOCK_OFFSET, 1);
  }
  FileClose(&f);
  return result;
}

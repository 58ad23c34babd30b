/*
** user_index.h -- the user index files: from a caller's name to the number
** of his record in the user file.
**
** One index file per first character of a name, a flat array of 30-byte
** entries in order of registration, no header:
**
**   OFFSET WIDTH FIELD         TYPE
**        0    26 Name          text: FullName as registered, upper case
**       26     4 RecordNumber  int32: the record's number in the user file
**
** The file of a name is the user file base, a point and the name's first
** character: USERS.J for JOHN SMITH.  A first character that is not a
** letter or digit would let a name choose a path ("/", ".", "\", a blank,
** a control character, code page 437 graphics) and is written instead as
** an underscore and two upper-case hex digits: USERS._2F for a name
** beginning with '/', USERS._80 for one beginning with a C cedilla.
**
** Invariants:
**   1. An entry is appended whole under an exclusive lock of the index
**      file (USER_INDEX_LOCK_OFFSET), so entries of nodes registering at
**      the same moment never interleave or tear.  An append lands on the
**      next 30-byte boundary: the torn tail of a crashed writer is
**      overwritten rather than shifting every later entry.
**   2. Entries read from disk are untrusted: a record number outside
**      0 ... 999999 is a damaged entry and never matches; a short last
**      entry is ignored.
**   3. Names are compared byte for byte: the index holds them in upper
**      case, and the caller's name is upper-cased before it is looked up.
*/
#ifndef TARN_RECORDS_USER_INDEX_H
#define TARN_RECORDS_USER_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/user_record.h"

struct DosFile;

constexpr size_t USER_INDEX_ENTRY_SIZE = 30;
constexpr size_t USER_INDEX_NAME_WIDTH = 26;

namespace UserIndexOffset {
constexpr size_t Name = 0, RecordNumber = 26;
}
static_assert(UserIndexOffset::RecordNumber + 4 == USER_INDEX_ENTRY_SIZE, "entry is 30 bytes");

/* The append lock: one byte far past any index file's end, the byte the
** user file's claim lock takes in its own file. */
constexpr int64_t USER_INDEX_LOCK_OFFSET = USER_CLAIM_LOCK_OFFSET;

struct UserIndexEntry {
  std::string Name;
  int32_t RecordNumber = 0;
};

void EncodeUserIndexEntry(const UserIndexEntry &e, uint8_t out[USER_INDEX_ENTRY_SIZE]);
void DecodeUserIndexEntry(const uint8_t in[USER_INDEX_ENTRY_SIZE], UserIndexEntry *e);

/* True when the entry's record number can name a record (0 ... 999999). */
bool UserIndexEntryValid(const UserIndexEntry &e);

/* The index file of names beginning with first: base + "." + suffix, the
** suffix IndexFileSuffix (records/bytes.h). */
std::string UserIndexFileName(const std::string &userFileBase, char first);

/* Look name up in its index file.  Returns the record number of the first
** entry whose name equals name byte for byte, or -1 when the name is
** unknown (no such entry, no index file, an empty name). */
int32_t FindUser(const std::string &userFileBase, const std::string &name);

/* Append the entry (name, n) to the index file of the name's first
** character, creating the file readable and writable when missing.
** 0, or -1 when the name is empty, n is out of range, the file cannot be
** opened or locked, or the entry could not be written whole. */
int AppendUserIndex(const std::string &userFileBase, const std::string &name, int32_t n);

/* Every valid entry of one index file, in file order (the user list and
** tools).  Returns 0, or -1 when the file does not exist or cannot be read
** (entries is then empty). */
int ReadUserIndexFile(const std::string &path, std::vector<UserIndexEntry> *entries);

#endif

/*
** filebase_record.cpp -- encode and decode the FileBaseRecord and the
** FileIndexEntry at their offsets, the DateKey and the index file names
** (layouts and invariants in filebase_record.h).
*/
#include "records/filebase_record.h"

#include "records/bytes.h"

/* ------------------------------------------------------------ checks */

/* True when the text field at off holds its NUL inside its width. */
static bool Terminated(const uint8_t *p, size_t off, size_t width) { return memchr(p + off, 0, width) != nullptr; }

// Lower case, blanks and bytes from 128 up pass, so this accepts more than the names SafeFileName
// makes.
bool FileNameIsSound(const std::string &name) {
  if (name.empty() || name.size() > MAX_FILE_NAME) return false;
  for (char ch : name) {
    // Where plain char is signed, a byte from 128 up would be negative and wrongly fail the c < 32
    // test.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

/* ------------------------------------------------------- the record */

void EncodeFileBaseRecord(const FileBaseRecord &r, uint8_t *out) {
  using namespace FileBaseOffset;
  memset(out, 0, FILEBASE_RECORD_SIZE);
  PutText(out, FileName, FileBaseWidth::FileName, r.FileName);
  PutInt32(out, FileSize, r.FileSize);
  PutText(out, UploadedBy, FileBaseWidth::UploadedBy, r.UploadedBy);
  PutText(out, UploadDate, FileBaseWidth::UploadDate, r.UploadDate);
  PutInt16(out, FreeFile, r.FreeFile);
  PutText(out, DirId, FileBaseWidth::DirId, r.DirId);
  // Stored as a raw block filled up with blanks, because DescriptionLine finds its lines by
  // position and not by a NUL.
  PutRaw(out, Description, FileBaseWidth::Description, r.Description, ' ');
  PutInt16(out, DeleteFlag, r.DeleteFlag);
}

// Fills *r before judging it, so after -1 the fields hold the damaged values; ReadFileBaseRecord
// and AllRecords then put an empty record in their place.
int DecodeFileBaseRecord(const uint8_t *in, FileBaseRecord *r) {
  using namespace FileBaseOffset;
  r->FileName = GetText(in, FileName, FileBaseWidth::FileName);
  r->FileSize = GetInt32(in, FileSize);
  r->UploadedBy = GetText(in, UploadedBy, FileBaseWidth::UploadedBy);
  r->UploadDate = GetText(in, UploadDate, FileBaseWidth::UploadDate);
  r->FreeFile = GetInt16(in, FreeFile);
  r->DirId = GetText(in, DirId, FileBaseWidth::DirId);
  r->Description = GetRaw(in, Description, FileBaseWidth::Description);
  r->DeleteFlag = GetInt16(in, DeleteFlag);

  /* A never-used record has an empty name: sound, but never indexed. */
  bool nameSound = r->FileName.empty() || FileNameIsSound(r->FileName);
  // A size of 0 is accepted, only a negative one is refused.
  if (!nameSound || !Terminated(in, DirId, FileBaseWidth::DirId) ||
      !Terminated(in, UploadDate, FileBaseWidth::UploadDate) || r->FileSize < 0)
    return -1;
  return 0;
}

/* ------------------------------------------------------ the entries */

void EncodeFileIndexEntry(const FileIndexEntry &e, uint8_t *out) {
  using namespace FileIndexOffset;
  memset(out, 0, FILE_INDEX_ENTRY_SIZE);
  PutText(out, FileName, FileIndexWidth::FileName, e.FileName);
  PutText(out, DirId, FileIndexWidth::DirId, e.DirId);
  PutInt32(out, FileRecordNumber, e.FileRecordNumber);
  PutInt32(out, DateKey, e.DateKey);
}

// Stricter than the record's decoder: an empty name is refused here. Whether the record number
// lies inside the base cannot be told from the entry; FindFileBaseRecord finds out by reading that
// record.
int DecodeFileIndexEntry(const uint8_t *in, FileIndexEntry *e) {
  using namespace FileIndexOffset;
  e->FileName = GetText(in, FileName, FileIndexWidth::FileName);
  e->DirId = GetText(in, DirId, FileIndexWidth::DirId);
  e->FileRecordNumber = GetInt32(in, FileRecordNumber);
  e->DateKey = GetInt32(in, DateKey);
  if (!FileNameIsSound(e->FileName) || !Terminated(in, DirId, FileIndexWidth::DirId) || e->FileRecordNumber < 0)
    return -1;
  return 0;
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reorders a date written MM-DD-YY into the number YYMMDD, so that keys of one century compare in
// date order: "03-15-94" gives 940315. The separators at positions 2 and 5 are not looked at.
int32_t DateKeyOf(const std::string &date) {
  if (date.size() != 8) return 0;
  static const int DIGITS[] = {6, 7, 0, 1, 3, 4}; /* YY MM DD */
  int32_t key = 0;
  for (int at : DIGITS) {
    char c = date[static_cast<size_t>(at)];
    // One character that is no digit makes the whole key 0, never a partial number.
    if (!IsDigit(c)) return 0;
    key = key * 10 + (c - '0');
  }
  return key;
}

// n counts from 0, as the base's records do; WriteFileIndexEntry, whose a counts from 1, passes a
// - 1.
FileIndexEntry MakeFileIndexEntry(const FileBaseRecord &r, int32_t n) {
  FileIndexEntry e;
  e.FileName = r.FileName;
  e.DirId = r.DirId;
  e.FileRecordNumber = n;
  e.DateKey = DateKeyOf(r.UploadDate);
  return e;
}

/* ------------------------------------------------------------- names */

std::string FileIndexFileName(const std::string &stem, char first) { return stem + IndexFileSuffix(first); }

/* ------------------------------------------------------ description */

std::string DescriptionLine(const FileBaseRecord &r, int k) {
  // Lines count from 1. Refusing k < 1 also keeps k - 1 from turning into a huge offset in the
  // cast below.
  if (k < 1 || k > DESCRIPTION_LINE_COUNT) return "";
  size_t from = static_cast<size_t>(k - 1) * DESCRIPTION_LINE_WIDTH;
  // substr throws when its start lies past the end, so a description shorter than the full block
  // gives "" here.
  if (from >= r.Description.size()) return "";
  // Only the end is trimmed, blanks and NULs alike: leading and inner blanks stay, and a line of
  // nothing but blanks becomes "".
  std::string line = r.Description.substr(from, DESCRIPTION_LINE_WIDTH);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  return line;
}

// Any nonzero value counts as set, negative ones too.
const char *FlagText(int16_t flag) { return flag ? "Yes" : "No"; }

/*
** filebase_record.h -- the file base and its name index: one
** FileBaseRecord per file offered for download, and one FileIndexEntry
** per file name so that a file is found without reading the whole base.
**
** The file base is FileBasePrefix + ".DAT", a flat array of 338-byte
** records without a header; record n (from 0) lies at n * 338.
**
**   OFFSET WIDTH FIELD        TYPE
**        0    13 FileName     text: the file's name, upper case, DOS form,
**                             at most 12 characters
**       13     4 FileSize     int32: size in bytes
**       17    78 UploadedBy   text: the name of the user who uploaded it
**       95     9 UploadDate   text: MM/DD/YY
**      104     2 FreeFile     int16 flag, shown "  Free: " Yes or No
**      106     5 DirId        text: the file directory, at most 4
**      111   225 Description  five lines of 45 characters, padded with
**                             blanks, without terminators
**      336     2 DeleteFlag   int16 flag, shown "  Delete: " Yes or No
**
** The name index: one file per first character of a file name, the file
** base prefix, a point and that character (FILES.A holds ARC.ZIP), a flat
** array of 26-byte entries in no particular order, without a header:
**
**   OFFSET WIDTH FIELD             TYPE
**        0    13 FileName          text: copy of the record's FileName
**       13     5 DirId             text: copy of the record's DirId
**       18     4 FileRecordNumber  int32: the record's number in the base
**       22     4 DateKey           int32: UploadDate as the decimal number
**                                  YYMMDD (12/31/91 is 911231)
**
** A first character that is not a letter or digit would let a file name
** choose a path ('/', '.', '\', a blank, a control byte, code page 437
** graphics); its index file is named instead with an underscore and two
** upper-case hex digits, as the user index does: FILES._24 holds
** $PATCH.ZIP, FILES._2D holds -README.TXT.
**
** Invariants:
**   1. Records and entries read from disk are untrusted.  Decoding always
**      fills every field (texts cut at their width), and reports a damaged
**      record or entry: a FileName that is not a sound file name (below), a
**      DirId or UploadDate without its NUL inside its width, a negative
**      FileSize; in an entry a negative FileRecordNumber.
**   2. A sound file name is 1 to 12 bytes, none of them a control byte or
**      one of '/', '\', ':' (a file name never names a directory or a
**      drive).  The empty name of a never-used record decodes as sound but
**      is never indexed or found.
**   3. Names are compared whole and byte for byte: index names are upper
**      case, so a lower-case name finds nothing.
**   4. A malformed UploadDate has the DateKey 0, as "00/00/00" has.
**   5. UploadedBy is the uploader's name alone; the bytes behind its NUL
**      are zero in a record written here.
*/
#ifndef TARN_RECORDS_FILEBASE_RECORD_H
#define TARN_RECORDS_FILEBASE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FILEBASE_RECORD_SIZE = 338;
constexpr size_t FILE_INDEX_ENTRY_SIZE = 26;

constexpr int DESCRIPTION_LINE_COUNT = 5;
constexpr int DESCRIPTION_LINE_WIDTH = 45;

/* The longest file name (DOS 8.3 form). */
constexpr size_t MAX_FILE_NAME = 12;

namespace FileBaseOffset {
constexpr size_t FileName = 0, FileSize = 13, UploadedBy = 17, UploadDate = 95, FreeFile = 104, DirId = 106,
                 Description = 111, DeleteFlag = 336;
}
namespace FileBaseWidth {
constexpr size_t FileName = 13, FileSize = 4, UploadedBy = 78, UploadDate = 9, FreeFile = 2, DirId = 5,
                 Description = 225, DeleteFlag = 2;
}
static_assert(FileBaseOffset::FileSize == FileBaseOffset::FileName + FileBaseWidth::FileName);
static_assert(FileBaseOffset::UploadedBy == FileBaseOffset::FileSize + FileBaseWidth::FileSize);
static_assert(FileBaseOffset::UploadDate == FileBaseOffset::UploadedBy + FileBaseWidth::UploadedBy);
static_assert(FileBaseOffset::FreeFile == FileBaseOffset::UploadDate + FileBaseWidth::UploadDate);
static_assert(FileBaseOffset::DirId == FileBaseOffset::FreeFile + FileBaseWidth::FreeFile);
static_assert(FileBaseOffset::Description == FileBaseOffset::DirId + FileBaseWidth::DirId);
static_assert(FileBaseOffset::DeleteFlag == FileBaseOffset::Description + FileBaseWidth::Description);
static_assert(FileBaseOffset::DeleteFlag + FileBaseWidth::DeleteFlag == FILEBASE_RECORD_SIZE,
              "FileBaseRecord is 338 bytes");
static_assert(FileBaseWidth::Description == static_cast<size_t>(DESCRIPTION_LINE_COUNT) * DESCRIPTION_LINE_WIDTH);

namespace FileIndexOffset {
constexpr size_t FileName = 0, DirId = 13, FileRecordNumber = 18, DateKey = 22;
}
namespace FileIndexWidth {
constexpr size_t FileName = 13, DirId = 5, FileRecordNumber = 4, DateKey = 4;
}
static_assert(FileIndexOffset::DirId == FileIndexOffset::FileName + FileIndexWidth::FileName);
static_assert(FileIndexOffset::FileRecordNumber == FileIndexOffset::DirId + FileIndexWidth::DirId);
static_assert(FileIndexOffset::DateKey == FileIndexOffset::FileRecordNumber + FileIndexWidth::FileRecordNumber);
static_assert(FileIndexOffset::DateKey + FileIndexWidth::DateKey == FILE_INDEX_ENTRY_SIZE,
              "FileIndexEntry is 26 bytes");
static_assert(FileIndexWidth::FileName == FileBaseWidth::FileName && FileIndexWidth::DirId == FileBaseWidth::DirId,
              "an entry copies the record's name and directory whole");

struct FileBaseRecord {
  std::string FileName;
  int32_t FileSize = 0;
  std::string UploadedBy;
  std::string UploadDate;
  int16_t FreeFile = 0;
  std::string DirId;
  std::string Description = std::string(FileBaseWidth::Description, ' ');
  int16_t DeleteFlag = 0;
};

struct FileIndexEntry {
  std::string FileName;
  std::string DirId;
  int32_t FileRecordNumber = 0;
  int32_t DateKey = 0;
};

/* Encode every field at its offset; texts longer than their field are cut
** to width - 1, the Description is cut or padded with blanks to 225. */
void EncodeFileBaseRecord(const FileBaseRecord &r, uint8_t out[FILEBASE_RECORD_SIZE]);

/* Decode 338 bytes into *r.  0 for a sound record, -1 for a damaged one
** (invariant 1); *r holds what the bytes say either way. */
int DecodeFileBaseRecord(const uint8_t in[FILEBASE_RECORD_SIZE], FileBaseRecord *r);

void EncodeFileIndexEntry(const FileIndexEntry &e, uint8_t out[FILE_INDEX_ENTRY_SIZE]);

/* Decode 26 bytes into *e: 0, or -1 for a damaged entry. */
int DecodeFileIndexEntry(const uint8_t in[FILE_INDEX_ENTRY_SIZE], FileIndexEntry *e);

/* True for a sound file name (invariant 2). */
bool FileNameIsSound(const std::string &name);

/* The digits YY, MM, DD of a date "MM/DD/YY" as one decimal number:
** 911231 for "12/31/91", 0 for anything not of that form. */
int32_t DateKeyOf(const std::string &uploadDate);

/* The index entry of record n: its name and directory, n, its DateKey. */
FileIndexEntry MakeFileIndexEntry(const FileBaseRecord &r, int32_t n);

/* The index file of names beginning with first; stem is the file base
** prefix with its point ("FILES."), the extension IndexFileSuffix
** (records/bytes.h). */
std::string FileIndexFileName(const std::string &stem, char first);

/* Line k (1-5) of the Description, its padding blanks removed; "" for a k
** out of range. */
std::string DescriptionLine(const FileBaseRecord &r, int k);

/* "Yes" for a set flag, "No" for a clear one (FreeFile, DeleteFlag). */
const char *FlagText(int16_t flag);

#endif

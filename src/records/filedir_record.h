/*
** filedir_record.h -- the file directories of the conferences: where the
** files offered for download lie on disk, under which DirId their file
** base records are kept, who may download them, and which directory a
** conference's uploads land in.
**
** The file directory list is the file base prefix + ".DIR" (FILES.DIR
** beside FILES.DAT), a flat array of 160-byte records without a header,
** written by the setup tool.  A conference's directories are its records
** in file order, numbered from 1 for the caller (F 1, F 2).
**
**   OFFSET WIDTH FIELD          TYPE
**        0     2 Conference     int16: the conference the directory is in
**        2     5 DirId          text: the records' DirId, at most 4
**        7    41 Title          text: the directory's name in listings
**       48    81 Path           text: the directory on disk, at most 80
**      129     2 DownloadLevel  int16: the lowest level that may download
**      131     2 UploadHere     int16 flag: the conference's uploads land
**                               here (the first such directory counts)
**      133    27 Spare          zero bytes
**
** Invariants:
**   1. Records from disk are untrusted: decoding fills every field and
**      answers -1 for a damaged record (a text without its NUL, an empty
**      DirId or Path, a Conference outside 0-199), which is skipped.
**   2. A DirId is 1 to 4 characters, letters and digits only, upper case.
*/
#ifndef TARN_RECORDS_FILEDIR_RECORD_H
#define TARN_RECORDS_FILEDIR_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t FILEDIR_RECORD_SIZE = 160;

namespace FileDirOffset {
constexpr size_t Conference = 0, DirId = 2, Title = 7, Path = 48, DownloadLevel = 129, UploadHere = 131, Spare = 133;
}
namespace FileDirWidth {
constexpr size_t Conference = 2, DirId = 5, Title = 41, Path = 81, DownloadLevel = 2, UploadHere = 2, Spare = 27;
}
static_assert(FileDirOffset::DirId == FileDirOffset::Conference + FileDirWidth::Conference);
static_assert(FileDirOffset::Title == FileDirOffset::DirId + FileDirWidth::DirId);
static_assert(FileDirOffset::Path == FileDirOffset::Title + FileDirWidth::Title);
static_assert(FileDirOffset::DownloadLevel == FileDirOffset::Path + FileDirWidth::Path);
static_assert(FileDirOffset::UploadHere == FileDirOffset::DownloadLevel + FileDirWidth::DownloadLevel);
static_assert(FileDirOffset::Spare == FileDirOffset::UploadHere + FileDirWidth::UploadHere);
static_assert(FileDirOffset::Spare + FileDirWidth::Spare == FILEDIR_RECORD_SIZE, "FileDirRecord is 160 bytes");

struct FileDirRecord {
  int16_t Conference = 0;
  std::string DirId;
  std::string Title;
  std::string Path;
  int16_t DownloadLevel = 0;
  int16_t UploadHere = 0;
};

void EncodeFileDirRecord(const FileDirRecord &d, uint8_t out[FILEDIR_RECORD_SIZE]);

/* 0 for a sound record, -1 for a damaged one (invariant 1). */
int DecodeFileDirRecord(const uint8_t in[FILEDIR_RECORD_SIZE], FileDirRecord *d);

/* True for a sound DirId (invariant 2). */
bool DirIdIsSound(const std::string &id);

/* The name of the file directory list: the file base prefix and ".DIR". */
std::string FileDirListName(const std::string &fileBasePrefix);

#endif

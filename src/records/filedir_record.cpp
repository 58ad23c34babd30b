/*
** filedir_record.cpp -- encode and decode the FileDirRecord (layout in
** filedir_record.h).
*/
#include "records/filedir_record.h"

#include "records/bytes.h"

// The bound is the field width less one, which leaves a byte for the NUL: "ARC1" passes, "FILES"
// with its five characters does not. An empty id must be refused here, as the loop would accept
// it.
bool DirIdIsSound(const std::string &id) {
  if (id.empty() || id.size() > FileDirWidth::DirId - 1) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void EncodeFileDirRecord(const FileDirRecord &d, uint8_t *out) {
  using namespace FileDirOffset;
  // No Put call below covers Spare, so its 27 bytes are zero only because of this.
  memset(out, 0, FILEDIR_RECORD_SIZE);
  PutInt16(out, Conference, d.Conference);
  PutText(out, DirId, FileDirWidth::DirId, d.DirId);
  PutText(out, Title, FileDirWidth::Title, d.Title);
  PutText(out, Path, FileDirWidth::Path, d.Path);
  PutInt16(out, DownloadLevel, d.DownloadLevel);
  PutInt16(out, UploadHere, d.UploadHere);
}

static bool Terminated(const uint8_t *p, size_t off, size_t width) { return memchr(p + off, 0, width) != nullptr; }

int DecodeFileDirRecord(const uint8_t *in, FileDirRecord *d) {
  using namespace FileDirOffset;
  d->Conference = GetInt16(in, Conference);
  d->DirId = GetText(in, DirId, FileDirWidth::DirId);
  d->Title = GetText(in, Title, FileDirWidth::Title);
  d->Path = GetText(in, Path, FileDirWidth::Path);
  d->DownloadLevel = GetInt16(in, DownloadLevel);
  d->UploadHere = GetInt16(in, UploadHere);
  // Tested on the raw bytes and after every field is filled, so *d is complete even when -1 is
  // returned.
  if (!Terminated(in, DirId, FileDirWidth::DirId) || !Terminated(in, Title, FileDirWidth::Title) ||
      !Terminated(in, Path, FileDirWidth::Path))
    return -1;
  // Conference 199 passes and 200 does not; an empty Title and any DownloadLevel are accepted.
  if (!DirIdIsSound(d->DirId) || d->Path.empty() || d->Conference < 0 || d->Conference > 199) return -1;
  return 0;
}

std::string FileDirListName(const std::string &fileBasePrefix) { return fileBasePrefix + ".DIR"; }

/*
** filebase.cpp -- records of the open file base, the name index search
** and update, and the description entry.  See filebase.h.
*/
#include "info/filebase.h"

#include <cstring>
#include <memory>
#include <new>

#include "call/datafiles.h"
#include "call/fatal.h"
#include "call/state.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "records/filebase_file.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* ---------------------------------------------------------- records */

int32_t FileRecordCount() { return FileBaseCount(&DataFiles.FileBase); }

int ReadFileRecord(int32_t n, FileBaseRecord *r) { return ReadFileBaseRecord(&DataFiles.FileBase, n, r); }

int WriteFileRecord(int32_t n, const FileBaseRecord &r) { return WriteFileBaseRecord(&DataFiles.FileBase, n, r); }

int32_t AppendFileRecord(const FileBaseRecord &r) { return AppendFileBaseRecord(&DataFiles.FileBase, r); }

int32_t AddFileRecord(const FileBaseRecord &r) {
  return AddFileBaseRecord(&DataFiles.FileBase, DataFiles.FileBaseStem, r);
}

/* Carry the fields in which edited differs from before into *stored. */
static void CarryFileChanges(const FileBaseRecord &before, const FileBaseRecord &edited, FileBaseRecord *stored) {
  if (edited.FileSize != before.FileSize) stored->FileSize = edited.FileSize;
  if (edited.UploadedBy != before.UploadedBy) stored->UploadedBy = edited.UploadedBy;
  if (edited.UploadDate != before.UploadDate) stored->UploadDate = edited.UploadDate;
  if (edited.FreeFile != before.FreeFile) stored->FreeFile = edited.FreeFile;
  if (edited.DirId != before.DirId) stored->DirId = edited.DirId;
  if (edited.Description != before.Description) stored->Description = edited.Description;
  if (edited.DeleteFlag != before.DeleteFlag) stored->DeleteFlag = edited.DeleteFlag;
}

int UpdateFileRecord(int32_t n, const FileBaseRecord &before, FileBaseRecord *edited) {
  if (LockFileBaseFile(&DataFiles.FileBase) != 0) return FILE_RECORD_BUSY;
  FileBaseRecord stored;
  int result = FILE_RECORD_UPDATED;
  if (ReadFileRecord(n, &stored) != 0 || stored.FileName != before.FileName) {
    result = FILE_RECORD_GONE;
  } else {
    CarryFileChanges(before, *edited, &stored);
    if (WriteFileRecord(n, stored) != 0)
      result = FILE_RECORD_BUSY;
    else
      *edited = stored;
  }
  UnlockFileBaseFile(&DataFiles.FileBase);
  return result;
}

/* ------------------------------------------------------ the index */

/* The search buffer, or the fatal error with the caller's text.  The index
** (when one is open) is closed first: the run ends, and nothing else would
** close it. */
static std::unique_ptr<uint8_t[]> SearchBuffer(DosFile *index, const char *failure) {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[FILE_INDEX_CHUNK_BYTES]);
  if (!buf) {
    if (index) FileClose(index);
    FatalError(failure);
  }
  return buf;
}

int32_t FindFileRecord(const std::string &name, int32_t firstEntry, FileBaseRecord *r) {
  if (!FileNameIsSound(name) || firstEntry < 0) return -1;
  std::unique_ptr<uint8_t[]> buf = SearchBuffer(nullptr, "Unable to Allocate Search Buffer");
  return FindFileBaseRecord(&DataFiles.FileBase, DataFiles.FileBaseStem, name, firstEntry, r, buf.get());
}

int UpdateFileIndex(int32_t a, const FileBaseRecord &r) {
  if (a < 1 || !FileNameIsSound(r.FileName)) return -1;
  DosFile index;
  if (FileOpen(&index, FileIndexFileName(DataFiles.FileBaseStem, r.FileName[0]), FileAccess::ReadWrite,
               FileShare::DenyNone, FILE_CREATE) != 0)
    FatalError("Cannot Open FileBase Index File");
  if (LockFileBaseFile(&index) != 0) {
    FileClose(&index);
    FatalError("Cannot Open FileBase Index File");
  }
  std::unique_ptr<uint8_t[]> buf = SearchBuffer(&index, "Unable to Allocate Index Search Buffer");
  int result = WriteFileIndexEntry(&index, a, r, buf.get());
  UnlockFileBaseFile(&index);
  FileClose(&index);
  return result;
}

/* ------------------------------------------------------ description */

/* DescriptionMode and LastTextLine as they were, however the entry ends
** (the call may end while the caller types). */
struct DescriptionModeScope {
  int mode = Editor.DescriptionMode;
  int last = Editor.LastTextLine;
  DescriptionModeScope() { Editor.DescriptionMode = 1; }
  ~DescriptionModeScope() {
    Editor.DescriptionMode = mode;
    Editor.LastTextLine = last;
  }
};

/* The heading of the entry.  The file name is printed as it is: a '$' in
** it is not a macro. */
static void ShowDescriptionHeading(const FileBaseRecord &r) {
  SetColor(COLOR_YELLOW);
  PrintPassingControls(1, "   Enter Description of " + r.FileName + ".  (Enter) alone to end.  (5 lines).");
  SetColor(COLOR_CYAN);
  Print(1, "  (" + std::string(DESCRIPTION_LINE_WIDTH, '-') + ")");
}

/* Edit description line i; false when it was left empty, which ends the
** entry.  A line that word wrap emptied (its only blank was its first
** character) carried its word on and does not end the entry. */
static bool EnterDescriptionLine(int i) {
  std::string &line = Editor.MessageLines[static_cast<size_t>(i)];
  SetColor(COLOR_CYAN);
  Print(0, std::to_string(i) + ": ");
  if (!line.empty()) {
    SetColor(COLOR_WHITE);
    PrintPassingControls(0, line); /* the caller's own text: no macros */
  }
  Editor.LastTextLine = i == DESCRIPTION_LINE_COUNT;
  InputTextLine(i);
  if (!line.empty()) return true;
  return i < DESCRIPTION_LINE_COUNT && !Editor.MessageLines[static_cast<size_t>(i) + 1].empty();
}

void EnterDescription(FileBaseRecord *r) {
  DescriptionModeScope scope;
  ShowDescriptionHeading(*r);
  for (int k = 1; k <= DESCRIPTION_LINE_COUNT; k++) Editor.MessageLines[static_cast<size_t>(k)].clear();
  int lines = 0;
  while (lines < DESCRIPTION_LINE_COUNT && EnterDescriptionLine(lines + 1)) lines++;
  PrintNewlines(1);

  r->Description.assign(FileBaseWidth::Description, ' ');
  for (int k = 1; k <= lines; k++) {
    std::string text = Editor.MessageLines[static_cast<size_t>(k)].substr(0, DESCRIPTION_LINE_WIDTH);
    r->Description.replace(static_cast<size_t>(k - 1) * DESCRIPTION_LINE_WIDTH, text.size(), text);
  }
}

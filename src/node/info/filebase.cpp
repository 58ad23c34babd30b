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
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static const size_t CHUNK_BYTES = FILE_INDEX_CHUNK_ENTRIES * FILE_INDEX_ENTRY_SIZE;
static_assert(CHUNK_BYTES == 15002, "a search reads 577 entries at a time");

static int64_t RecordOffset(int32_t n) {
  return static_cast<int64_t>(n) * static_cast<int64_t>(FILEBASE_RECORD_SIZE);
}

/* Take the writers' lock of a file, waiting for another node for up to
** FILEBASE_LOCK_WAIT_MS.  0 when held, -1 when not. */
static int LockForWriting(DosFile *f) { return FileLockRegionWaiting(f, FILEBASE_LOCK_OFFSET, 1, FILEBASE_LOCK_WAIT_MS); }

static void Unlock(DosFile *f) { FileUnlockRegion(f, FILEBASE_LOCK_OFFSET, 1); }

/* ---------------------------------------------------------- records */

int32_t FileRecordCount() {
  int64_t count = WholeRecords(&DataFiles.FileBase, FILEBASE_RECORD_SIZE);
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int ReadFileRecord(int32_t n, FileBaseRecord *r) {
  uint8_t buf[FILEBASE_RECORD_SIZE];
  if (ReadRecordAt(&DataFiles.FileBase, n, buf, sizeof buf) == 0 && DecodeFileBaseRecord(buf, r) == 0) return 0;
  *r = FileBaseRecord();
  return -1;
}

/* Write the record at n, which is at most count: an append that the disk
** cut short is taken back, so no torn record is left at the end. */
static int WriteRecordAt(int32_t n, int32_t count, const FileBaseRecord &r) {
  uint8_t buf[FILEBASE_RECORD_SIZE];
  EncodeFileBaseRecord(r, buf);
  int64_t length = FileLength(&DataFiles.FileBase);
  if (FileWriteAt(&DataFiles.FileBase, RecordOffset(n), buf, sizeof buf) == static_cast<long>(sizeof buf)) return 0;
  if (n == count && length >= 0) FileSetLength(&DataFiles.FileBase, length);
  return -1;
}

int WriteFileRecord(int32_t n, const FileBaseRecord &r) {
  int32_t count = FileRecordCount();
  if (n < 0 || n > count) return -1;
  return WriteRecordAt(n, count, r);
}

int32_t AppendFileRecord(const FileBaseRecord &r) {
  if (LockForWriting(&DataFiles.FileBase) != 0) return -1;
  int32_t n = FileRecordCount();
  if (n == INT32_MAX || WriteRecordAt(n, n, r) != 0) n = -1;
  Unlock(&DataFiles.FileBase);
  return n;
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
  if (LockForWriting(&DataFiles.FileBase) != 0) return FILE_RECORD_BUSY;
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
  Unlock(&DataFiles.FileBase);
  return result;
}

/* ----------------------------------------------------- index search */

/* Compare an entry's name field with name byte for byte, the field ending
** at its first NUL. */
static bool EntryNameEquals(const uint8_t *entry, const std::string &name) {
  if (name.size() >= FileIndexWidth::FileName) return false;
  return memcmp(entry + FileIndexOffset::FileName, name.data(), name.size()) == 0 &&
         entry[FileIndexOffset::FileName + name.size()] == 0;
}

/* The search buffer, or the fatal error with the caller's text.  The index
** is closed first: the run ends, and nothing else would close it. */
static std::unique_ptr<uint8_t[]> SearchBuffer(DosFile *index, const char *failure) {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[CHUNK_BYTES]);
  if (!buf) {
    FileClose(index);
    FatalError(failure);
  }
  return buf;
}

/* The byte offset of the first entry at or after entry `from` whose name
** is name, or -1 at the end of the index.  For FindFileRecord an entry
** counts only when accept() takes it. */
template <typename Accept>
static int64_t SearchIndex(DosFile *index, uint8_t *buf, int64_t from, const std::string &name, Accept accept) {
  int64_t n = ForEachRecord(index, FILE_INDEX_ENTRY_SIZE, buf, FILE_INDEX_CHUNK_ENTRIES, from,
                            [&](int64_t, const uint8_t *entry) { return !(EntryNameEquals(entry, name) && accept(entry)); });
  return n < 0 ? -1 : n * static_cast<int64_t>(FILE_INDEX_ENTRY_SIZE);
}

int32_t FindFileRecord(const std::string &name, int32_t firstEntry, FileBaseRecord *r) {
  if (!FileNameIsSound(name) || firstEntry < 0) return -1;
  DosFile index;
  if (FileOpen(&index, FileIndexFileName(DataFiles.FileBaseStem, name[0]), FileAccess::Read, FileShare::DenyNone,
               FILE_OPEN_EXISTING) != 0)
    return -1;
  std::unique_ptr<uint8_t[]> buf = SearchBuffer(&index, "Unable to Allocate Search Buffer");

  /* An entry leads to its record only when the record is there, sound and
  ** still holds this name. */
  FileBaseRecord found;
  int32_t number = -1;
  auto recordHoldsName = [&](const uint8_t *entry) {
    FileIndexEntry e;
    if (DecodeFileIndexEntry(entry, &e) != 0) return false;
    if (ReadFileRecord(e.FileRecordNumber, &found) != 0 || found.FileName != name) return false;
    number = e.FileRecordNumber;
    return true;
  };
  SearchIndex(&index, buf.get(), firstEntry, name, recordHoldsName);
  buf.reset();
  FileClose(&index);
  if (number >= 0) *r = found;
  return number;
}

/* ----------------------------------------------------- index update */

int UpdateFileIndex(int32_t a, const FileBaseRecord &r) {
  if (a < 1 || !FileNameIsSound(r.FileName)) return -1;
  DosFile index;
  if (FileOpen(&index, FileIndexFileName(DataFiles.FileBaseStem, r.FileName[0]), FileAccess::ReadWrite,
               FileShare::DenyNone, FILE_CREATE) != 0)
    FatalError("Cannot Open FileBase Index File");
  if (LockForWriting(&index) != 0) {
    FileClose(&index);
    FatalError("Cannot Open FileBase Index File");
  }
  std::unique_ptr<uint8_t[]> buf = SearchBuffer(&index, "Unable to Allocate Index Search Buffer");

  int result = -1;
  int64_t length = FileLength(&index);
  if (length >= 0) {
    int64_t place = SearchIndex(&index, buf.get(), 0, r.FileName, [](const uint8_t *) { return true; });
    int64_t entrySize = static_cast<int64_t>(FILE_INDEX_ENTRY_SIZE);
    if (place < 0) place = length / entrySize * entrySize;
    uint8_t entry[FILE_INDEX_ENTRY_SIZE];
    EncodeFileIndexEntry(MakeFileIndexEntry(r, a - 1), entry);
    if (FileWriteAt(&index, place, entry, sizeof entry) == static_cast<long>(sizeof entry)) {
      result = 0;
    } else if (place + static_cast<int64_t>(sizeof entry) > length) {
      FileSetLength(&index, length); /* no torn entry left for the next one */
    }
  }
  Unlock(&index);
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

/*
** fileedit.cpp -- ED, the sysop's edit of a file record (its description,
** the free and delete flags, a move to another directory), and BI, the
** bidirectional transfer no installed protocol offers.
**
** A move takes the file on disk along (never over a file of the same
** name there) and rewrites the record and its index entry, so that the
** listing, the index and the disk agree afterwards.  A save carries only
** the fields the sysop changed into the record as it is by then, under
** the file base's lock (UpdateFileRecord).  The sysop's quick file editor
** (6) works with the same steps; see fileedit.h.
*/
#include <cstdio>

#include "call/callerlog.h"
#include "call/state.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "files/fileedit.h"
#include "files/transfer.h"
#include "info/filebase.h"
#include "info/infotext.h"
#include "platform/files.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

std::vector<FileDirRecord> AllFileDirs() {
  std::vector<FileDirRecord> all;
  for (int c = 0; c < 200; c++) {
    std::vector<FileDirRecord> d = ConferenceFileDirs(c);
    all.insert(all.end(), d.begin(), d.end());
  }
  return all;
}

void ShowFileRecord(const FileBaseRecord &r) {
  PrintNewlines(1);
  Say(COLOR_YELLOW, 0, "File: " + r.FileName);
  Say(COLOR_GREEN, 1, "  Size: " + std::to_string(r.FileSize) + "  Date: " + r.UploadDate + "  Dir: " + r.DirId);
  Say(COLOR_CYAN, 0, "Uploaded By: " + r.UploadedBy);
  Say(COLOR_CYAN, 0, std::string("  Free: ") + FlagText(r.FreeFile));
  Say(COLOR_CYAN, 1, std::string("  Delete: ") + FlagText(r.DeleteFlag));
  for (int k = 1; k <= DESCRIPTION_LINE_COUNT; k++)
    Say(COLOR_WHITE, 1, std::to_string(k) + ": " + DescriptionLine(r, k));
}

int MoveFileToDir(FileBaseRecord *r, const std::vector<FileDirRecord> &all, const std::string &to) {
  int from = FindFileDir(all, r->DirId), target = FindFileDir(all, to);
  std::string source = from < 0 ? "" : FileOnDisk(all[static_cast<size_t>(from)], r->FileName);
  std::string dir = RealDirectory(all[static_cast<size_t>(target)]);
  if (!source.empty() && !dir.empty()) {
    std::string dest = dir + "/" + r->FileName;
    if (FileExists(dest) || rename(source.c_str(), dest.c_str()) != 0) {
      Say(COLOR_RED, 1, "Cannot Move " + r->FileName + " to " + to + ".");
      return -1;
    }
  }
  r->DirId = to;
  return 0;
}

int SaveFileEdit(int32_t n, const FileBaseRecord &before, FileBaseRecord *r) {
  int result = UpdateFileRecord(n, before, r);
  if (result == FILE_RECORD_UPDATED && UpdateFileIndex(n + 1, *r) == 0) {
    Say(COLOR_GREEN, 1, r->FileName + " Saved.");
    return 0;
  }
  if (result == FILE_RECORD_GONE)
    Say(COLOR_RED, 1, "The File Record has Changed Meanwhile, Nothing Saved!");
  else
    Say(COLOR_RED, 1, "Sorry, the File Base cannot be Written!");
  return -1;
}

int CommandEditFile() {
  std::string name = Term.WordCount > 1 ? Term.InputWords[1] : "";
  if (name.empty()) {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(12, 12, 0, "File Name to Edit, (Enter)=none", nullptr);
    name = Term.InputBuffer;
  }
  if (name.empty()) return 1;
  name = UpperText(name);
  FileBaseRecord r;
  int32_t n = FindFileRecord(name, 0, &r);
  if (n < 0) {
    PrintNewlines(1);
    Say(COLOR_RED, 2, "File Name Not Found!");
    return 1;
  }
  std::vector<FileDirRecord> all = AllFileDirs();
  const FileBaseRecord before = r;
  std::string moveTo; /* the directory the file goes to when saved */
  for (;;) {
    ShowFileRecord(r);
    if (!moveTo.empty()) Say(COLOR_YELLOW, 1, "Moves to: " + moveTo);
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(5, 5, 0, "(D)escription, (F)ree, (X) Delete, (M)ove to DirId, (S)ave, (Q)uit", nullptr);
    char c = Term.InputBuffer.empty() ? 'Q' : AsciiUpper(Term.InputBuffer[0]);
    if (c == 'D') {
      PrintNewlines(1);
      EnterDescription(&r);
    } else if (c == 'F') {
      r.FreeFile = r.FreeFile ? 0 : 1;
    } else if (c == 'X') {
      r.DeleteFlag = r.DeleteFlag ? 0 : 1;
    } else if (c == 'M') {
      SetColor(COLOR_YELLOW);
      InputLine(4, 4, 0, "Move to DirId", nullptr);
      std::string to = UpperText(Term.InputBuffer);
      if (FindFileDir(all, to) < 0)
        Say(COLOR_RED, 1, "No Directory " + to + ".");
      else
        moveTo = to;
    } else if (c == 'S') {
      if (!moveTo.empty() && moveTo != r.DirId && MoveFileToDir(&r, all, moveTo) != 0) return 1;
      if (SaveFileEdit(n, before, &r) == 0) LogCaller(0, "Edited File Record: " + r.FileName);
      return 1;
    } else {
      return 1;
    }
  }
}

int CommandBidirectional() {
  TransferStatus status;
  PrintNewlines(1);
  Say(COLOR_RED, 2, "Sorry, no Bidirectional Transfer Protocol is Available.");
  return 1;
}

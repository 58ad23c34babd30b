/*
** quickfile.cpp -- 6, the sysop's quick file editor.  See quickfile.h.
**
** The editor keeps the record as it found it (before) and the sysop's
** changes (edited) apart until the save, which carries only the changed
** fields into the record as it is by then, under the file base's lock
** (SaveFileEdit): another node may be listing the directory or sending
** the file meanwhile.  A file on disk is moved or removed only by name
** inside its directory (MoveFileToDir, FileOnDisk); a download already
** under way keeps the file it opened.
*/
#include "sysop/quickfile.h"

#include <string>
#include <vector>

#include "call/callerlog.h"
#include "files/filearea.h"
#include "files/fileedit.h"
#include "info/filebase.h"
#include "platform/files.h"
#include "platform/text.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* Word w of the command line (6 DIR1 FILE.ZIP), or the answer to the
** question. */
static std::string WordOrAnswer(int w, int maxlen, const char *prompt) {
  if (Term.WordCount > w) return UpperText(Term.InputWords[static_cast<size_t>(w)]);
  SetColor(COLOR_YELLOW);
  InputLine(maxlen, maxlen, 0, prompt, nullptr);
  return UpperText(Term.InputBuffer);
}

/* The listed (not deleted) file of that name in directory dirId: its
** record number with the record in *r, or -1. */
static int32_t FindFileInDir(const std::string &name, const std::string &dirId, FileBaseRecord *r) {
  FileBaseRecord found;
  int32_t n = FindFileRecord(name, 0, &found);
  if (n < 0 || found.DirId != dirId || found.DeleteFlag) return -1;
  *r = found;
  return n;
}

/* ------------------------------------------------------------ changes */

/* Each description line asked again with its text as the answer: Enter
** keeps it, a lone '.' blanks it. */
static void EditDescriptionLines(FileBaseRecord *r) {
  PrintNewlines(1);
  Say(COLOR_CYAN, 1, "Enter Keeps a Line, a Single '.' Blanks it.");
  std::string description;
  for (int k = 1; k <= DESCRIPTION_LINE_COUNT; k++) {
    std::string line = DescriptionLine(*r, k);
    SetColor(COLOR_YELLOW);
    InputLine(DESCRIPTION_LINE_WIDTH, DESCRIPTION_LINE_WIDTH, 0, "Line " + std::to_string(k), line);
    if (Term.InputBuffer == ".")
      line.clear();
    else if (Term.WordCount > 0)
      line = ControlsAsBlanks(Term.InputBuffer);
    description += PaddedTo(line, DESCRIPTION_LINE_WIDTH);
  }
  r->Description = description;
}

/* The directory the file is to go to: "" when none or the same. */
static std::string AskMoveTarget(const std::vector<FileDirRecord> &all, const FileBaseRecord &r) {
  SetColor(COLOR_YELLOW);
  InputLine(4, 4, 0, "Move to DirId", nullptr);
  std::string to = UpperText(Term.InputBuffer);
  if (to.empty() || to == r.DirId) return "";
  if (FindFileDir(all, to) < 0) {
    Say(COLOR_RED, 1, "No Directory " + to + ".");
    return "";
  }
  return to;
}

/* Delete: the record leaves the listings (the file base keeps its place,
** it has no holes); the file on disk goes only when asked for as well. */
static void DeleteFile(int32_t n, const std::vector<FileDirRecord> &all, const FileBaseRecord &before) {
  SetColor(COLOR_RED);
  AskYesNo("Delete " + before.FileName + " from the File Base", "N");
  if (!Term.AnsweredYes) return;
  SetColor(COLOR_RED);
  AskYesNo("Also Delete " + before.FileName + " from the Disk", "N");
  bool fromDisk = Term.AnsweredYes;
  FileBaseRecord r = before;
  r.DeleteFlag = 1;
  if (SaveFileEdit(n, before, &r) != 0) return;
  LogCaller(0, "Deleted File Record: " + r.FileName);
  if (!fromDisk) return;
  int d = FindFileDir(all, r.DirId);
  std::string path = d < 0 ? "" : FileOnDisk(all[static_cast<size_t>(d)], r.FileName);
  if (!path.empty() && FileDelete(path) == 0)
    Say(COLOR_GREEN, 1, r.FileName + " Deleted from the Disk.");
  else
    Say(COLOR_RED, 1, r.FileName + " is Not on the Disk.");
}

/* ------------------------------------------------------------ command */

int QuickFileEditor() {
  std::vector<FileDirRecord> all = AllFileDirs();
  PrintNewlines(1);
  std::string dirId = WordOrAnswer(1, 4, "Directory (DirId), (Enter)=none");
  if (dirId.empty()) return 1;
  if (FindFileDir(all, dirId) < 0) {
    Say(COLOR_RED, 2, "No Directory " + dirId + ".");
    return 1;
  }
  std::string name = WordOrAnswer(2, 12, "File Name, (Enter)=none");
  if (name.empty()) return 1;
  FileBaseRecord r;
  int32_t n = FindFileInDir(name, dirId, &r);
  if (n < 0) {
    Say(COLOR_RED, 2, name + " is Not in " + dirId + ".");
    return 1;
  }
  const FileBaseRecord before = r;
  std::string moveTo;
  for (;;) {
    ShowFileRecord(r);
    if (!moveTo.empty()) Say(COLOR_YELLOW, 1, "Moves to: " + moveTo);
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(1, 1, 0, "(D)escription, (M)ove, (K)ill, (S)ave, (Q)uit", nullptr);
    char c = Term.InputBuffer.empty() ? 'Q' : AsciiUpper(Term.InputBuffer[0]);
    if (c == 'D') {
      EditDescriptionLines(&r);
    } else if (c == 'M') {
      std::string to = AskMoveTarget(all, r);
      if (!to.empty()) moveTo = to;
    } else if (c == 'K') {
      DeleteFile(n, all, before);
      return 1;
    } else if (c == 'S') {
      if (!moveTo.empty() && MoveFileToDir(&r, all, moveTo) != 0) return 1;
      if (SaveFileEdit(n, before, &r) == 0) LogCaller(0, "Quick File Edit: " + r.FileName);
      return 1;
    } else {
      Say(COLOR_GREEN, 1, "Nothing Saved.");
      return 1;
    }
  }
}

/*
** view.cpp -- VI and the More prompt's (V)iew File: what an archive in
** the file area holds, or the text of a text file, through the More
** prompt.  Both are bounded (archive.h; TEXT_VIEW_MAX bytes of a text).
*/
#include <cstdio>
#include <ctime>

#include "call/state.h"
#include "display/more.h"
#include "files/archive.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "files/view.h"
#include "info/filebase.h"
#include "info/infotext.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

// Looks up a file by name in the current conference's directories and shows its archive members
// or, failing that, its text. Both entry points, the command and the dialogue, end in
// ViewNamedFile, which picks the display by what ListArchive reports. Output is paged through the
// shared Term.LineCount, so each entry point sets it to 0 before the view starts.
static const size_t TEXT_VIEW_MAX = 65536;

// Call after each line printed; nonzero means the caller stopped, and the display loop must return
// at once.
static int CountLine() {
  Term.LineCount++;
  if (CheckAbort() == 1) return 1;
  return MorePrompt();
}

static std::string MemberDate(int64_t t) {
  // Eight blanks, as wide as MM/DD/YY, keep the name column aligned when there is no usable time.
  if (t <= 0) return "        ";
  time_t tt = static_cast<time_t>(t);
  struct tm tmv;
  gmtime_r(&tt, &tmv);
  char buf[32];
  // The remainders hold each field to two digits: tm_year counts from 1900, so 2024 is 124 and
  // prints as 24.
  snprintf(buf, sizeof buf, "%02d/%02d/%02d", (tmv.tm_mon + 1) % 100, tmv.tm_mday % 100, tmv.tm_year % 100);
  return buf;
}

static void ShowMembers(const std::string &name, const std::vector<ArchiveMember> &members, bool more) {
  SetColor(COLOR_WHITE);
  PrintBlankingControls(2, "Contents of " + name + ":");
  SetColor(COLOR_GREEN);
  Print(1, "     Size  Date      Name");
  // The title ends with two newlines and the heading with one: three lines of the page are used.
  Term.LineCount += 3;
  for (const ArchiveMember &m : members) {
    SetColor(COLOR_YELLOW);
    PrintBlankingControls(0, SizeText(m.size, 9) + "  " + MemberDate(m.modified) + "  ");
    SetColor(COLOR_CYAN);
    PrintBlankingControls(1, m.name);
    if (CountLine()) return;
  }
  if (more) {
    SetColor(COLOR_RED);
    Print(1, "... and more.");
  }
}

/* A text file, line by line, at most TEXT_VIEW_MAX bytes of it. */
static void ShowText(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return;
  std::string text(TEXT_VIEW_MAX, '\0');
  text.resize(fread(&text[0], 1, TEXT_VIEW_MAX, f));
  fclose(f);
  SetColor(COLOR_WHITE);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then becomes size + 1, which
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    PrintBlankingControls(1, line);
    if (CountLine()) return;
    at = end + 1;
  }
}

/* True when the bytes look like text: no NUL in the first block. */
static bool LooksLikeText(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  // An empty file passes, since there is no byte to reject.
  for (size_t i = 0; i < n; i++)
    if (buf[i] == 0) return false;
  return true;
}

void ViewNamedFile(const std::string &word) {
  std::string name = UpperText(word);
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(Caller.CurrentConference);
  FileBaseRecord r;
  const FileDirRecord *dir = nullptr;
  // dir stays null for an unknown name or a record marked for deletion, so both get the same "Not
  // Found" answer below.
  if (FindFileRecord(name, 0, &r) >= 0 && !r.DeleteFlag) dir = DirOfRecord(dirs, r);
  std::string path = dir ? FileOnDisk(*dir, r.FileName) : "";
  PrintNewlines(1);
  if (path.empty()) {
    SetColor(COLOR_RED);
    Print(2, "File Name Not Found!");
    return;
  }
  std::vector<ArchiveMember> members;
  bool more = false;
  ArchiveStatus s = ListArchive(path, &members, &more);
  if (s == ArchiveStatus::Sound) {
    ShowMembers(r.FileName, members, more);
  } else if (s == ArchiveStatus::NotArchive && LooksLikeText(path)) {
    ShowText(path);
  } else {
    SetColor(COLOR_RED);
    PrintBlankingControls(
        1, r.FileName + ": " + (s == ArchiveStatus::NotArchive ? "Cannot be Viewed." : ArchiveStatusText(s)));
  }
  PrintNewlines(1);
}

void ViewFileDialogue() {
  SetColor(COLOR_YELLOW);
  InputLine(12, 12, 0, "File Name to View, (Enter)=none", nullptr);
  if (Term.WordCount == 0) return;
  int lines = Term.LineCount;
  Term.LineCount = 0;
  ViewNamedFile(Term.InputWords[0]);
  Term.LineCount = lines;
}

int CommandViewFile() {
  if (Term.WordCount > 1) {
    Term.LineCount = 0;
    ViewNamedFile(Term.InputWords[1]);
  } else {
    PrintNewlines(1);
    ViewFileDialogue();
  }
  ResetPaging();
  return 1;
}

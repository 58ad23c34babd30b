/*
** batch.cpp -- FL, the More prompt's flagging dialogue and the batch
** list.  See batch.h.
*/
#include "files/batch.h"

#include "call/state.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "files/listing.h"
#include "info/infotext.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

// The text may hold a stored file name or a pattern the caller typed, so it goes through
// PrintBlankingControls, not Print.
static void Tell(TextColor colour, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(1, text);
}

/* Flag one listed file: the caller is told why when it cannot be. */
static void FlagOne(const std::vector<FileDirRecord> &dirs, int32_t n, const FileBaseRecord &r) {
  // Duplicates are caught by record number and before the limit, so a file already in a full batch
  // is still reported as flagged.
  if (BatchHolds(n)) {
    Tell(COLOR_RED, r.FileName + " is Already Flagged.");
    return;
  }
  if (FileArea.batch.size() >= MAX_BATCH_FILES) {
    Tell(COLOR_RED, "Sorry, only " + std::to_string(MAX_BATCH_FILES) + " Files may be Flagged!");
    return;
  }
  // DirOfRecord can give null; FlagNamedFiles passes on only records it has found a directory for,
  // and any new caller must do the same.
  const FileDirRecord *dir = DirOfRecord(dirs, r);
  if (FileOnDisk(*dir, r.FileName).empty()) {
    Tell(COLOR_RED, r.FileName + " is Not Available Right Now.");
    return;
  }
  FlaggedFile f;
  // CommandDownload finds the entry by this number when it takes a sent file out of the batch.
  f.record = n;
  f.file = r;
  FileArea.batch.push_back(f);
  Tell(COLOR_GREEN, r.FileName + " (" + std::to_string(r.FileSize) + " bytes) Flagged.");
}

void FlagNamedFiles(const std::vector<std::string> &words) {
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(Caller.CurrentConference);
  for (const std::string &w : words) {
    std::string pattern = UpperText(w);
    int found = 0;
    LocateInIndex(pattern, [&](int32_t n, const FileBaseRecord &r) {
      // A match outside the current conference's directories is not counted, so the caller hears
      // "Not Found" for it.
      if (!DirOfRecord(dirs, r)) return 0;
      // Counted before FlagOne, so a file that is refused gets its own message and not "Not Found"
      // as well.
      found++;
      FlagOne(dirs, n, r);
      return 0;
    });
    if (!found) Tell(COLOR_RED, "File Name Not Found: " + pattern);
  }
}

void ShowBatch() {
  PrintNewlines(1);
  if (FileArea.batch.empty()) {
    Tell(COLOR_CYAN, "No Files Flagged.");
    return;
  }
  SetColor(COLOR_WHITE);
  Print(1, "Flagged for Download:");
  for (const FlaggedFile &f : FileArea.batch) {
    SetColor(COLOR_YELLOW);
    PrintBlankingControls(0, "  " + PaddedTo(f.file.FileName, 13));
    SetColor(COLOR_GREEN);
    PrintBlankingControls(1, SizeText(f.file.FileSize, 9) + " bytes");
  }
  int64_t bytes = BatchBytes();
  SetColor(COLOR_CYAN);
  Print(1, std::to_string(FileArea.batch.size()) + " File(s), " + std::to_string(bytes) + " bytes, Estimated Time " +
               DurationText(TransferSeconds(bytes)) + ".");
}

void FlagFilesDialogue(int fromMore) {
  std::vector<std::string> words;
  // Word 0 is the command itself: "FL A.ZIP B.ZIP" gives A.ZIP and B.ZIP.
  if (!fromMore)
    for (int i = 1; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  if (words.empty()) {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(60, 0, 0, "File Name(s) to Flag, (Enter)=none", nullptr);
    // The answer has no command word, so it is taken from word 0; a bare Enter flags nothing and
    // the batch is still shown.
    for (int i = 0; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  }
  FlagNamedFiles(words);
  ShowBatch();
}

int CommandFlagFiles() {
  FlagFilesDialogue(0);
  return 1;
}

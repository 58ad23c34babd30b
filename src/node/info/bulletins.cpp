/*
** bulletins.cpp -- ViewBulletins and the bulletin password.  See
** bulletins.h.
**
** The words to handle come from the command line first ("B 2 L 5" shows
** bulletin 2, the list, bulletin 5) and then from the question, which is
** asked again after each answer until the caller answers with Enter.
*/
#include "info/bulletins.h"

#include <vector>

#include "call/callerlog.h"
#include "call/fatal.h"
#include "call/state.h"
#include "display/activeconference.h"
#include "display/displayfile.h"
#include "info/infotext.h"
#include "platform/files.h"
#include "records/bulletin_record.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* Longest answer to the bulletin question. */
static const int BULLETIN_ANSWER_LENGTH = 60;

long BulletinCount(const std::string &dataFile) {
  DosFile f;
  if (dataFile.empty() || FileOpen(&f, dataFile, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return 0;
  long count = static_cast<long>(WholeRecords(&f, BULLETIN_RECORD_SIZE));
  FileClose(&f);
  return count;
}

/* -------------------------------------------------------- bulletins */

/* Record n (from 1) of the data file; 0 when the file held it whole, 1
** when it has grown shorter since it was counted.  A file that cannot be
** opened any more is fatal. */
static int ReadBulletin(const std::string &dataFile, long n, BulletinRecord *r) {
  DosFile f;
  if (FileOpen(&f, dataFile, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    FatalError("Cannot Open Bulletin Data File");
  uint8_t raw[BULLETIN_RECORD_SIZE];
  int got = ReadRecordAt(&f, n - 1, raw, sizeof raw);
  FileClose(&f);
  if (got != 0) return 1;
  DecodeBulletinRecord(raw, r);
  return 0;
}

static void InvalidBulletinNumber() {
  SetColor(COLOR_RED);
  Print(1, "Invalid Bulletin Number!");
}

/* Bulletin n, after its security and password checks. */
static void ShowBulletin(const std::string &dataFile, long n) {
  PrintNewlines(1);
  BulletinRecord r;
  if (ReadBulletin(dataFile, n, &r) != 0) {
    InvalidBulletinNumber();
    return;
  }
  std::string number = std::to_string(n);
  bool allowed = Caller.User.SecurityLevel >= r.BulletinSecurity &&
                 (r.BulletinPassword.empty() || AskClearPassword(r.BulletinPassword) == 1);
  r.BulletinPassword.assign(r.BulletinPassword.size(), ' ');
  if (!allowed) {
    std::string denial = "Insufficient Security to View Bulletin # " + number + "!";
    SetColor(COLOR_RED);
    LogCaller(0, denial);
    Print(1, denial);
    return;
  }
  LogCaller(0, "Viewed Bulletin # " + number);
  DisplayFile(r.BulletinFile);
}

/* One word of the numbers to handle: L the list, else a bulletin. */
static void HandleBulletinWord(const std::string &word, long count, const std::string &menu,
                               const std::string &dataFile) {
  if (!word.empty() && (word[0] == 'L' || word[0] == 'l')) {
    PrintNewlines(1);
    DisplayFile(menu);
    return;
  }
  long n = LeadingNumber(word);
  if (n < 1 || n > count) {
    InvalidBulletinNumber();
    return;
  }
  ShowBulletin(dataFile, n);
}

/* The words of the last answer (or command line) from word first on. */
static std::vector<std::string> WordsFrom(int first) {
  std::vector<std::string> words;
  for (int i = first; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  return words;
}

void ViewBulletins() {
  const std::string menu = ActiveConference().BulletinMenuFile;
  const std::string dataFile = ActiveConference().BulletinDataFile;
  std::vector<std::string> words = WordsFrom(1);
  if (words.empty()) {
    PrintNewlines(1);
    DisplayFile(menu);
  }
  long count = BulletinCount(dataFile);
  if (count < 1) {
    SetColor(COLOR_RED);
    Print(2, "Sorry, no Bulletins are Available!");
    return;
  }
  for (;;) {
    if (words.empty()) {
      PrintNewlines(1);
      SetColor(COLOR_GREEN);
      InputLine(BULLETIN_ANSWER_LENGTH, 0, 0, "View Bulletins: (1-" + std::to_string(count) + "), (L)ist, (Enter)=quit",
                nullptr);
      if (Term.WordCount == 0) {
        PrintNewlines(1);
        return;
      }
      words = WordsFrom(0);
    }
    for (const std::string &word : words) HandleBulletinWord(word, count, menu, dataFile);
    words.clear();
  }
}

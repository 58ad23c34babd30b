/*
** listing.cpp -- the file listings: F (directories), N (new files), Z
** (description search) and L (names by wildcard through the index).
** See listing.h and filecommands.h.
**
** Every text of a record (name, uploader, description) came from a
** caller or another tool and is shown through PrintBlankingControls.
*/
#include "files/listing.h"

#include <fnmatch.h>

#include <memory>

#include "call/datafiles.h"
#include "call/state.h"
#include "display/more.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "info/boolsearch.h"
#include "info/filebase.h"
#include "info/infotext.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* The columns of an entry: name, size, date, then the description. */
static const size_t NAME_COLUMNS = 13;
static const int SIZE_COLUMNS = 9;
// The sum of what ShowFileEntry prints before the description: 13 for the name, 9 for the size, 1
// space and 10 for the date. Change it together with those widths, or the further description
// lines no longer stand under the first.
static const size_t DESCRIPTION_COLUMN = 33;

// Limits both the typed answer and the text taken from the command line in RestOrAsk, so both ways
// in obey the same length.
static const size_t EXPRESSION_MAX = 150;

/* ------------------------------------------------------------ entries */

/* Count a line and ask More when the page is full: 1 to stop. */
static int CountLine() {
  Term.LineCount++;
  // An abort is looked for first, so that a caller who has already stopped the listing is not
  // asked More as well.
  if (CheckAbort() == 1) return 1;
  return MorePrompt();
}

void ShowListingHeading() {
  SetColor(COLOR_GREEN);
  Print(1, "File Name       Size  Date      Description");
  Print(1, "------------ --------- -------- ---------------------------------------------");
  Term.LineCount += 2;
}

// Returns 1 as soon as CountLine reports a stop, even in the middle of an entry. Callers pass that
// value on to end their walk over the files.
int ShowFileEntry(const FileBaseRecord &r) {
  SetColor(COLOR_YELLOW);
  PrintBlankingControls(0, PaddedTo(r.FileName, NAME_COLUMNS));
  SetColor(COLOR_GREEN);
  PrintBlankingControls(0, SizeText(r.FileSize, SIZE_COLUMNS) + " ");
  SetColor(COLOR_MAGENTA);
  PrintBlankingControls(0, PaddedTo(r.UploadDate, 10));
  SetColor(COLOR_CYAN);
  PrintBlankingControls(1, DescriptionLine(r, 1));
  if (CountLine()) return 1;
  for (int k = 2; k <= DESCRIPTION_LINE_COUNT; k++) {
    std::string line = DescriptionLine(r, k);
    // Empty description lines are neither printed nor counted, so an entry takes from one line up
    // to DESCRIPTION_LINE_COUNT lines of the page.
    if (line.empty()) continue;
    PrintBlankingControls(1, std::string(DESCRIPTION_COLUMN, ' ') + line);
    if (CountLine()) return 1;
  }
  return 0;
}

// Walks the whole file base in record order and calls visit for records that can be read, have a
// name, are not flagged deleted and belong to one of dirs. A nonzero answer from visit ends the
// walk and makes the result 1. The same record variable is refilled on each round, so a visitor
// must copy what it wants to keep.
int ForEachListedFile(const std::vector<FileDirRecord> &dirs,
                      const std::function<int(int32_t, const FileBaseRecord &)> &visit) {
  int32_t count = FileRecordCount();
  FileBaseRecord r;
  for (int32_t n = 0; n < count; n++) {
    if (ReadFileRecord(n, &r) != 0 || r.FileName.empty() || r.DeleteFlag) continue;
    if (!DirOfRecord(dirs, r)) continue;
    if (visit(n, r)) return 1;
  }
  return 0;
}

/* -------------------------------------------------------- arguments */

/* The words after the command word, or when there are none the words of
** the answer to prompt (none when the caller only pressed Enter). */
static std::vector<std::string> ArgumentsOrAsk(int maxlen, const std::string &prompt) {
  std::vector<std::string> words;
  // Starts at 1 to leave out the command word. The words of an answer, further down, are taken
  // from 0 because no command stands before them.
  for (int i = 1; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  if (!words.empty()) return words;
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(maxlen, 0, 0, prompt, nullptr);
  for (int i = 0; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  return words;
}

/* The rest of the command line after its first word, or the answer to
** prompt when there is none. */
static std::string RestOrAsk(const std::string &prompt) {
  // Works on the raw line instead of the split words, so that the spaces and operators of a search
  // expression survive. "Z  CAT & DOG" is cut after the first space, the second is stripped, and
  // "CAT & DOG" remains.
  const std::string &line = Term.CommandLine;
  size_t at = line.find_first_of(" ;");
  if (Term.WordCount > 1 && at != std::string::npos) {
    std::string rest = line.substr(at + 1);
    // When only separators are left the whole rest is erased, and the caller is asked as if
    // nothing had been typed.
    rest.erase(0, rest.find_first_not_of(" ;") == std::string::npos ? rest.size() : rest.find_first_not_of(" ;"));
    if (!rest.empty()) return rest.substr(0, EXPRESSION_MAX);
  }
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(static_cast<int>(EXPRESSION_MAX), 0, 0, prompt, nullptr);
  return Term.InputBuffer;
}

// Prints through plain Print, so it is for the program's own texts. Text that comes from a record
// or the caller goes through PrintBlankingControls instead.
static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  Print(newlines, text);
}

/* The directories of the current conference; "no directories" said when
** there are none. */
static std::vector<FileDirRecord> DirsOrSay() {
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(Caller.CurrentConference);
  if (dirs.empty()) {
    PrintNewlines(1);
    Say(COLOR_RED, 2, "No File Directories in this Conference!");
  }
  return dirs;
}

/* ----------------------------------------------------------------- F */

static void ShowDirectoryList(const std::vector<FileDirRecord> &dirs) {
  PrintNewlines(1);
  Say(COLOR_GREEN, 2, "File Directories:");
  for (size_t i = 0; i < dirs.size(); i++) {
    SetColor(COLOR_YELLOW);
    // The number shown is the index plus one; CommandListFiles takes one off again when the caller
    // picks a directory.
    Print(0, SizeText(static_cast<int64_t>(i + 1), 3) + "  ");
    SetColor(COLOR_CYAN);
    PrintBlankingControls(1, dirs[i].Title);
  }
}

/* List directory i (from 0): 1 when the caller stopped. */
static int ListDirectory(const std::vector<FileDirRecord> &dirs, size_t i) {
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  PrintBlankingControls(2, "Directory " + std::to_string(i + 1) + ": " + dirs[i].Title);
  // Counts the three line ends just printed, one before the title and two after it. The heading
  // adds its own two.
  Term.LineCount += 3;
  ShowListingHeading();
  // A list holding just this directory makes ForEachListedFile pass over the files of all the
  // others.
  std::vector<FileDirRecord> one = {dirs[i]};
  int shown = 0;
  int stopped = ForEachListedFile(one, [&](int32_t, const FileBaseRecord &r) {
    shown++;
    return ShowFileEntry(r);
  });
  if (!stopped && shown == 0) Say(COLOR_RED, 1, "No Files in this Directory.");
  return stopped;
}

int CommandListFiles() {
  std::vector<FileDirRecord> dirs = DirsOrSay();
  if (dirs.empty()) return 1;
  // The list is shown only when no number came with the command, and before ArgumentsOrAsk puts
  // its question.
  if (Term.WordCount <= 1) ShowDirectoryList(dirs);
  std::vector<std::string> words = ArgumentsOrAsk(60, "Directory Number(s) to List, (A)ll, (Enter)=none");
  std::vector<size_t> chosen;
  // Directories are listed in the order given, and a number given twice is listed twice. With
  // three directories, "2 9 1" yields the indexes 1 and 0 and a complaint about 9.
  for (const std::string &w : words) {
    bool digits = false;
    long n = LeadingNumber(w, &digits);
    if (w == "A" || w == "a") {
      // "A" replaces whatever was chosen before it and ends the parsing, so "2 A" lists each
      // directory once.
      chosen.clear();
      for (size_t i = 0; i < dirs.size(); i++) chosen.push_back(i);
      break;
    }
    if (!digits || n < 1 || n > static_cast<long>(dirs.size())) {
      PrintNewlines(1);
      SetColor(COLOR_RED);
      PrintBlankingControls(1, "Invalid Directory Number: " + w);
      continue;
    }
    chosen.push_back(static_cast<size_t>(n - 1));
  }
  // Starts the page count afresh after the question and any complaints, so the first page of the
  // listing is a full one.
  Term.LineCount = 0;
  for (size_t i : chosen)
    if (ListDirectory(dirs, i)) break;
  ResetPaging();
  return 1;
}

/* ----------------------------------------------------------------- N */

int32_t DateOrder(const std::string &date) {
  if (date.size() != 8 || date[2] != '/' || date[5] != '/') return -1;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (date[i] < '0' || date[i] > '9') return -1;
  int mm = (date[0] - '0') * 10 + (date[1] - '0');
  int dd = (date[3] - '0') * 10 + (date[4] - '0');
  int yy = (date[6] - '0') * 10 + (date[7] - '0');
  if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return -1;
  return (yy < 80 ? 2000 + yy : 1900 + yy) * 10000 + mm * 100 + dd;
}

static void ListNewFiles() {
  std::vector<FileDirRecord> dirs = DirsOrSay();
  if (dirs.empty()) return;
  std::string since = Caller.User.LastFileScan;
  if (Term.WordCount > 1) {
    since = Term.InputWords[1];
  } else {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(8, 8, 0, "Date to Search From (MM/DD/YY), (Enter)=" + since, since);
    // An empty answer keeps the date of the last scan.
    if (!Term.InputBuffer.empty()) since = Term.InputBuffer;
  }
  // Checks the date whichever way it came, from the command line, the answer or the caller's
  // record.
  int32_t from = DateOrder(since);
  if (from < 0) {
    PrintNewlines(1);
    SetColor(COLOR_RED);
    PrintBlankingControls(2, "Invalid Date: " + since);
    return;
  }
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  PrintBlankingControls(2, "Files Uploaded Since " + since + ":");
  Term.LineCount = 2;
  ShowListingHeading();
  int shown = 0;
  int stopped = ForEachListedFile(dirs, [&](int32_t, const FileBaseRecord &r) {
    // The starting day itself is included. An upload date that cannot be read gives -1, which lies
    // below any valid start, so such a file is left out.
    if (DateOrder(r.UploadDate) < from) return 0;
    shown++;
    return ShowFileEntry(r);
  });
  if (!stopped && shown == 0) Say(COLOR_RED, 1, "No New Files Found.");
  // Reached only after a valid date; the early returns above leave the last scan as it was. As the
  // comparison includes the starting day, files uploaded later today still appear in the next
  // scan.
  Caller.User.LastFileScan = CallTime.Today;
  ResetPaging();
}

// The work sits in ListNewFiles so that each of its early returns still comes back to the one
// closing line end here.
int CommandNewFiles() {
  ListNewFiles();
  PrintNewlines(1);
  return 1;
}

/* ----------------------------------------------------------------- Z */

/* The text a search looks at: the name and the five lines, upper case. */
static std::string SearchedText(const FileBaseRecord &r) {
  std::string text = r.FileName;
  // The line ends keep the name and the description lines apart, so the end of one and the start
  // of the next do not run together into a word that is in neither.
  for (int k = 1; k <= DESCRIPTION_LINE_COUNT; k++) text += "\n" + DescriptionLine(r, k);
  return UpperText(text);
}

static void SearchFileDescriptions() {
  std::vector<FileDirRecord> dirs = DirsOrSay();
  if (dirs.empty()) return;
  // Upper-cased like the text from SearchedText, which makes the search ignore case.
  std::string expression = UpperText(RestOrAsk("Text to Search for, (&, (), | Allowed), (Enter)=abort"));
  if (expression.find_first_not_of(' ') == std::string::npos) return;
  // Parsed once for the whole walk. For each record MatchParsedTerms must run before
  // EvaluateTerms, which decides from the parsed expression and the state handed to both.
  SearchExpression parsed = ParseExpression(expression);
  TermState state;
  PrintNewlines(1);
  Term.LineCount = 0;
  ShowListingHeading();
  int shown = 0;
  int stopped = ForEachListedFile(dirs, [&](int32_t, const FileBaseRecord &r) {
    MatchParsedTerms(MATCH_PLAIN_TEXT, &state, parsed, SearchedText(r));
    if (!EvaluateTerms(parsed, &state)) return 0;
    shown++;
    return ShowFileEntry(r);
  });
  if (!stopped && shown == 0) Say(COLOR_RED, 1, "No Files Found.");
  ResetPaging();
}

int CommandSearchFiles() {
  SearchFileDescriptions();
  PrintNewlines(1);
  return 1;
}

/* ----------------------------------------------------------------- L */

bool WildcardMatches(const std::string &pattern, const std::string &name) {
  // The match respects case, so LocateFileNames upper-cases the pattern first. FNM_NOESCAPE makes
  // a backslash an ordinary character, and besides * and ? a set in brackets works too.
  return fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
}

/* The index files to search for pattern: the one of its first character,
** or when it starts with a wildcard every index file there is. */
static std::vector<std::string> IndexFilesFor(const std::string &pattern) {
  const std::string &stem = DataFiles.FileBaseStem;
  std::vector<std::string> files;
  // Reads the first character, so the pattern must not be empty; LocateInIndex returns before that
  // can happen. "READ*" needs only the index file for R, while "*.ZIP" or "[AB]*" may match names
  // with various first characters.
  if (pattern[0] != '*' && pattern[0] != '?' && pattern[0] != '[') {
    files.push_back(FileIndexFileName(stem, pattern[0]));
    return files;
  }
  size_t slash = stem.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "." : stem.substr(0, slash);
  std::string base = UpperText(slash == std::string::npos ? stem : stem.substr(slash + 1));
  std::vector<std::string> names;
  // The argument types select the function that reads a directory's names, not the listing
  // function above that shares its name. When it fails there are no index files to search.
  if (::ListDirectory(dir, &names) != 0) return files;
  for (const std::string &name : names) {
    std::string up = UpperText(name);
    if (up.size() <= base.size() || up.compare(0, base.size(), base) != 0) continue;
    std::string suffix = up.substr(base.size());
    // An index file's name is the stem plus one character, or plus an underscore and two hex
    // digits. With the stem "BASE", "BASEA" and "BASE_2D" are taken, while "BASE.DAT" and "BASE_"
    // are not.
    bool single = suffix.size() == 1 && suffix != "_";
    bool hex = suffix.size() == 3 && suffix[0] == '_' && isxdigit(static_cast<unsigned char>(suffix[1])) &&
               isxdigit(static_cast<unsigned char>(suffix[2]));
    // The comparison was made in upper case, but the path keeps the name as spelled on disk, where
    // case can matter.
    if (single || hex) files.push_back(slash == std::string::npos ? name : dir + "/" + name);
  }
  return files;
}

int32_t LocateInIndex(const std::string &pattern, const std::function<int(int32_t, const FileBaseRecord &)> &visit) {
  int32_t matched = 0;
  if (pattern.empty()) return 0;
  // One buffer of a full chunk serves all the index files in turn.
  std::unique_ptr<uint8_t[]> buf(new uint8_t[FILE_INDEX_CHUNK_ENTRIES * FILE_INDEX_ENTRY_SIZE]);
  bool stopped = false;
  for (const std::string &path : IndexFilesFor(pattern)) {
    DosFile index;
    // An index file that cannot be opened is passed over and the search goes on with the next.
    if (FileOpen(&index, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) continue;
    ForEachRecord(&index, FILE_INDEX_ENTRY_SIZE, buf.get(), FILE_INDEX_CHUNK_ENTRIES, 0,
                  [&](int64_t, const uint8_t *raw) {
                    FileIndexEntry e;
                    // Returning true moves on to the next entry, so damaged entries and names that
                    // do not match are merely skipped.
                    if (DecodeFileIndexEntry(raw, &e) != 0 || !WildcardMatches(pattern, e.FileName)) return true;
                    FileBaseRecord r;
                    /* An entry counts only when its record still holds the name. */
                    if (ReadFileRecord(e.FileRecordNumber, &r) != 0 || r.FileName != e.FileName || r.DeleteFlag)
                      return true;
                    // Counted before visit has its say, so the result includes files the visitor
                    // turns down. LocateFileNames therefore keeps its own count of what it has
                    // shown.
                    matched++;
                    if (visit(e.FileRecordNumber, r)) stopped = true;
                    // Ends the walk through this index file only; the flag is tested again after
                    // the file is closed, to leave the loop over the others.
                    return !stopped;
                  });
    FileClose(&index);
    if (stopped) break;
  }
  return matched;
}

static void LocateFileNames() {
  std::vector<FileDirRecord> dirs = DirsOrSay();
  if (dirs.empty()) return;
  std::vector<std::string> words = ArgumentsOrAsk(60,
                                                  "File Name to Locate, (Wildcards * and ? Allowed), (Enter)=abort");
  if (words.empty()) return;
  PrintNewlines(1);
  Term.LineCount = 0;
  ShowListingHeading();
  int shown = 0;
  for (const std::string &w : words) {
    std::string pattern = UpperText(w);
    bool stopped = false;
    LocateInIndex(pattern, [&](int32_t, const FileBaseRecord &r) {
      // The index covers the whole file base, so files that belong to other conferences are
      // dropped here.
      if (!DirOfRecord(dirs, r)) return 0;
      shown++;
      // LocateInIndex returns a count, not whether the caller stopped, so the stop is kept in this
      // flag to end the loop over the words as well.
      stopped = ShowFileEntry(r) == 1;
      return stopped ? 1 : 0;
    });
    if (stopped) break;
  }
  // Said once after all the words, and only if none of them showed a file.
  if (shown == 0) Say(COLOR_RED, 1, "File Name Not Found!");
  ResetPaging();
}

int CommandLocateFiles() {
  LocateFileNames();
  PrintNewlines(1);
  return 1;
}

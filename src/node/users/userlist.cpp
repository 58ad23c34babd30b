/*
** userlist.cpp -- ListUsers.  See userlist.h.
*/
#include "users/userlist.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/displayfile.h"
#include "display/more.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

/* Longest search string: a whole name. */
static const int SEARCH_LENGTH = 25;

/* Columns of the name and the city; the date follows.  They are as wide
** as the record's fields (26 and 21), so padding never cuts a name or a
** city. */
static const size_t NAME_COLUMNS = 26;
static const size_t CITY_COLUMNS = 21;

/* Lines the heading takes on the caller's page. */
static const int HEADING_LINES = 2;

enum ListEnd { LIST_GOES_ON = 0, LIST_STOPPED = 1 };

/* True for the first characters whose index files the list walks: every
** character a name can begin with, except the lower-case letters (names
** are indexed in capitals). */
static bool WalkedCharacter(int c) {
  if (c >= 'a' && c <= 'z') return false;
  return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0xFF);
}

/* --------------------------------------------------------- one entry */

/* The user of an entry, when he belongs in the list: his name holds the
** search string and he is registered in the current conference. */
static bool Listed(const UserIndexEntry &e, const std::string &search, UserRecord *u) {
  if (!search.empty() && e.Name.find(search) == std::string::npos) return false;
  if (ReadUser(e.RecordNumber, u) != 0) return false; /* the entry names no record */
  return ConferenceMapBitSet(u->RegisteredMap, Caller.CurrentConference);
}

/* Show one user, his texts as the user file holds them (no macros), and
** count the line: LIST_STOPPED when the caller answered No at the More
** prompt or pressed Ctrl-X. */
static int ShowListedUser(const UserRecord &u) {
  SetColor(COLOR_YELLOW);
  PrintPassingControls(0, PaddedTo(u.FullName, NAME_COLUMNS));
  SetColor(COLOR_RED);
  PrintPassingControls(0, PaddedTo(u.CityState, CITY_COLUMNS));
  SetColor(COLOR_MAGENTA);
  PrintPassingControls(1, u.LastDateOn);
  Term.LineCount++;
  if (MorePrompt() == 1) return LIST_STOPPED;
  if (CheckAbort()) return LIST_STOPPED;
  return LIST_GOES_ON;
}

/* ------------------------------------------------------ one index file */

/* The users of the index file at path, in file order, read 500 entries
** at a time.  A file that cannot be opened lists nobody. */
static int ListIndexFile(const std::string &path, const std::string &search) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return LIST_GOES_ON;
  std::array<uint8_t, USER_LIST_CHUNK_ENTRIES * USER_INDEX_ENTRY_SIZE> chunk;
  int result = LIST_GOES_ON;
  ForEachRecord(&f, USER_INDEX_ENTRY_SIZE, chunk.data(), USER_LIST_CHUNK_ENTRIES, 0, [&](int64_t, const uint8_t *raw) {
    UserIndexEntry e;
    DecodeUserIndexEntry(raw, &e);
    UserRecord u;
    if (UserIndexEntryValid(e) && Listed(e, search, &u)) result = ShowListedUser(u);
    return result == LIST_GOES_ON;
  });
  FileClose(&f);
  return result;
}

/* ------------------------------------------------- the index files */

/* The user file's index files as the directory holds them: one look at
** the directory instead of a search for each of the ~220 names the list
** walks, most of which do not exist. */
namespace {
struct IndexFiles {
  std::string dir;                                    /* UserFileBase up to its last separator */
  std::unordered_set<std::string> names;              /* the directory's names */
  std::unordered_map<std::string, std::string> upper; /* upper-cased name: the first such name */
};
}  // namespace

static void ReadIndexDirectory(IndexFiles *files) {
  const std::string &base = SystemConfig.UserFileBase;
  size_t cut = base.find_last_of("\\/");
  if (cut == std::string::npos && base.size() >= 2 && base[1] == ':' && IsAsciiLetter(base[0])) cut = 1;
  files->dir = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
  std::vector<std::string> names;
  if (ListDirectory(files->dir, &names) != 0) return; /* no directory, no index files */
  for (const std::string &name : names) {
    files->names.insert(name);
    files->upper.emplace(UpperText(name), name);
  }
}

/* The path of the index file of names beginning with first, found as the
** name is written or else in any letter case (as every file name a sysop
** writes is found); empty when there is none. */
static std::string IndexFileOf(const IndexFiles &files, char first) {
  std::string leaf = UserIndexFileName(SystemConfig.UserFileBase, first).substr(files.dir.size());
  if (files.names.count(leaf)) return files.dir + leaf;
  auto other = files.upper.find(UpperText(leaf));
  return other == files.upper.end() ? std::string() : files.dir + other->second;
}

/* ------------------------------------------------------------ the list */

/* The search string, upper-cased; empty for all users. */
static std::string AskSearchString() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, "Search Limited to Users with Access to the " + Conference.CurrentConferenceRecord.Name + " Conference.");
  SetColor(COLOR_GREEN);
  InputLine(SEARCH_LENGTH, SEARCH_LENGTH, 0, "Enter Search String for User List, (Enter)=all users", nullptr);
  std::string search = UpperText(Term.InputBuffer);
  PrintNewlines(1);
  return search;
}

void ListUsers() {
  std::string search = AskSearchString();
  LogCaller(0, search.empty() ? std::string("User List (Full)") : "User List (Search String: " + search + ")");
  SetColor(COLOR_CYAN);
  Print(1, "User Name                 City/State           Last Date On");
  Print(1, "------------------------- -------------------- ------------");
  Term.LineCount = HEADING_LINES;
  SaveUser();
  IndexFiles files;
  ReadIndexDirectory(&files);
  for (int c = 0; c <= 0xFF; c++) {
    if (!WalkedCharacter(c)) continue;
    std::string path = IndexFileOf(files, static_cast<char>(c));
    if (!path.empty() && ListIndexFile(path, search) == LIST_STOPPED) break;
  }
  ResetDisplayFlags();
  Term.LineCount = 0;
  PrintNewlines(1);
}

/*
** userlist.cpp -- ListUsers.  See userlist.h.
*/
#include "users/userlist.h"

#include <array>
#include <cstdint>
#include <string>

#include "display/displayfile.h"
#include "display/more.h"
#include "platform/files.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "session/callerlog.h"
#include "session/state.h"
#include "startup/config.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "users/userfile.h"

/* Longest search string: a whole name. */
static const int SEARCH_LENGTH = 25;

/* Columns of the name and the city; the date follows. */
static const size_t NAME_COLUMNS = 26;
static const size_t CITY_COLUMNS = 21;

/* Lines the heading takes on the caller's page. */
static const int HEADING_LINES = 2;

enum ListEnd { LIST_GOES_ON = 0, LIST_STOPPED = 1 };

static std::string UpperCase(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

static std::string PaddedTo(const std::string &text, size_t columns) {
  return text.size() >= columns ? text : text + std::string(columns - text.size(), ' ');
}

/* Texts from the user file are shown as they are. */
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
  std::string registered;
  UnpackFlags(u->RegisteredMap, &registered);
  size_t conference = static_cast<size_t>(SessionState.CurrentConference);
  return conference < registered.size() && registered[conference] == 'X';
}

/* Show one user and count the line: LIST_STOPPED when the caller answered
** No at the More prompt or pressed Ctrl-X. */
static int ShowListedUser(const UserRecord &u) {
  SetColor(COLOR_YELLOW);
  PrintRaw(0, PaddedTo(u.FullName, NAME_COLUMNS));
  SetColor(COLOR_RED);
  PrintRaw(0, PaddedTo(u.CityState, CITY_COLUMNS));
  SetColor(COLOR_MAGENTA);
  PrintRaw(1, u.LastDateOn);
  SessionState.LineCount++;
  if (MorePrompt() == 1) return LIST_STOPPED;
  if (CheckAbort()) return LIST_STOPPED;
  return LIST_GOES_ON;
}

/* ------------------------------------------------------ one index file */

/* The users of the index file of names beginning with first, in file
** order, read 500 entries at a time.  A missing file, or one that cannot
** be opened, lists nobody. */
static int ListIndexFile(char first, const std::string &search) {
  std::string path = UserIndexFileName(SystemConfig.UserFileBase, first);
  if (!FileExists(path)) return LIST_GOES_ON;
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return LIST_GOES_ON;
  std::array<uint8_t, USER_LIST_CHUNK_ENTRIES * USER_INDEX_ENTRY_SIZE> chunk;
  int result = LIST_GOES_ON;
  int64_t at = 0;
  while (result == LIST_GOES_ON) {
    long got = FileReadAt(&f, at, chunk.data(), chunk.size());
    if (got <= 0) break;
    size_t whole = static_cast<size_t>(got) / USER_INDEX_ENTRY_SIZE;
    for (size_t i = 0; i < whole && result == LIST_GOES_ON; i++) {
      UserIndexEntry e;
      DecodeUserIndexEntry(chunk.data() + i * USER_INDEX_ENTRY_SIZE, &e);
      UserRecord u;
      if (UserIndexEntryValid(e) && Listed(e, search, &u)) result = ShowListedUser(u);
    }
    if (static_cast<size_t>(got) < chunk.size()) break;
    at += got;
  }
  FileClose(&f);
  return result;
}

/* ------------------------------------------------------------ the list */

/* The search string, upper-cased; empty for all users. */
static std::string AskSearchString() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, "Search Limited to Users with Access to the " + SessionState.CurrentConferenceRecord.Name + " Conference.");
  SetColor(COLOR_GREEN);
  InputLine(SEARCH_LENGTH, SEARCH_LENGTH, 0, "Enter Search String for User List, (Enter)=all users", nullptr);
  std::string search = UpperCase(SessionState.InputBuffer);
  PrintNewlines(1);
  return search;
}

void ListUsers() {
  std::string search = AskSearchString();
  LogCaller(0, search.empty() ? std::string("User List (Full)") : "User List (Search String: " + search + ")");
  SetColor(COLOR_CYAN);
  Print(1, "User Name                 City/State           Last Date On");
  Print(1, "------------------------- -------------------- ------------");
  SessionState.LineCount = HEADING_LINES;
  SaveUser();
  for (int c = 0; c <= 0xFF; c++) {
    if (!WalkedCharacter(c)) continue;
    if (ListIndexFile(static_cast<char>(c), search) == LIST_STOPPED) break;
  }
  ResetDisplayFlags();
  SessionState.LineCount = 0;
  PrintNewlines(1);
}

/*
** userlist.h -- the user list: name, city and last call date of the users
** who may use the current conference, optionally only those whose name
** holds a search string.
**
** The list walks the user index files in the order of their first
** characters (blank, digits and punctuation, A-Z, the rest up to tilde,
** then the code page 437 characters above it) and reads each listed
** user's record from the user file, so it comes out sorted by the first
** character of the name and, within one character, in order of
** registration.
**
** Invariants:
**   1. Index files are named only through UserIndexFileName, so no name
**      read from a file can choose a path: the one look at the directory
**      (instead of a search for each name) only tells which of those names
**      exist, and in which letter case.  Lower-case letters are never
**      walked: names are indexed in capitals, and a lower-case name could
**      find the capital file again on a case-insensitive lookup.
**   2. Every entry and record is read into buffers of the list's own: the
**      caller's record in Caller is not touched (it is saved first,
**      so the list shows his latest changes).
**   3. Names and cities are shown as they are, never read as macros.
**   4. A damaged entry (a record number out of range, a record the user
**      file does not hold) is skipped; a short index file ends at its last
**      whole entry.
*/
#ifndef TARN_NODE_USERS_USERLIST_H
#define TARN_NODE_USERS_USERLIST_H

/* Index entries read at a time (15,000 bytes). */
constexpr int USER_LIST_CHUNK_ENTRIES = 500;

/* The US command: the search question, the caller log line, the heading
** and the list with its More prompts; a stop answer or Ctrl-X ends it. */
void ListUsers();

#endif

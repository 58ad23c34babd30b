/*
** conference.h -- the current conference of the node: making a conference
** current (OpenConference), the caller's join command, and finding a
** conference by name or an entry of the current one.
**
** A node always works inside one conference of 0-199 (0 is the main
** board).  Invariants:
**   1. CurrentConference, CurrentConferenceRecord and the open message base
**      (Conference.ConferenceBase) change only through OpenConference,
**      and together: the record is the one read from the conference data
**      file at the last successful open, the base is its MessageBasePrefix.
**   2. OpenConference re-reads the record every time, so an edited
**      conference data file takes effect at the next join.
**   3. A failed OpenConference (no such conference) leaves the current
**      conference as it was; the only failure after the record has been
**      taken is fatal.
**   4. The name search neither checks registration nor skips records: the
**      join's checks do that.
*/
#ifndef TARN_NODE_CONFERENCE_CONFERENCE_H
#define TARN_NODE_CONFERENCE_CONFERENCE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "records/conference_record.h"
#include "records/msgbase.h"

/* The current conference: changed only by OpenConference.  Its message
** base stays open until the next successful OpenConference. */
struct ConferenceState {
  ConferenceRecord CurrentConferenceRecord; /* read whole when opened */
  MessageBase ConferenceBase;               /* its .DAT and .NDX, open when Opened */
  bool ConferenceOpened = false;            /* a conference has been opened this run */
  int32_t MessagePosition = 0;              /* the reader's place, 0 at every open */
};

extern ConferenceState Conference;

/* Highest conference number. */
constexpr int MAX_CONFERENCE = 199;

/* Records read at a time by the name search (38,038 bytes). */
constexpr int NAME_SEARCH_RECORDS = 14;

/* Make conference n current: read its record and open (creating when
** missing) its message base.  0 on success, 1 when the conference data
** file holds no record n.  A conference data file that cannot be opened, or
** a message base that can neither be opened nor created, is fatal. */
int OpenConference(int n);

/* Close the message base of the current conference (end of run, tests). */
void CloseConference();

/* The first conference, in file order, whose name holds text (any case)
** as a substring; -1 when none does. */
int FindConferenceByName(const std::string &text);

/* The name search of conferences and doors: the 0-based number of the
** first record of f, from its start, whose text field at nameOffset
** (nameWidth bytes) holds text, both in upper case; -1 when none does.
** Reads bufferRecords records at a time into the caller's buffer. */
int64_t FindRecordByName(DosFile *f, size_t recordSize, size_t nameOffset, size_t nameWidth, uint8_t *buffer,
                         size_t bufferRecords, const std::string &text);

/* The 1-based position of the first entry of the current conference's
** EntryTable that equals text exactly (case-sensitive), or 0. */
int FindConferenceEntry(const std::string &text);

/* The caller's join command.  With mainBoard set it joins conference 0
** without asking (the A command); otherwise the target comes from the
** command line (J 5, J SUPPORT, J +) or from the question. */
void JoinConference(int mainBoard);

/* J: the join, its target from the command line or asked; A: back to the
** main board, further words ignored. */
void JoinCommand();
void MainBoardCommand();

/* What a join argument names: "+" and "-" the next and previous number, an
** argument whose first or second character is a letter a conference name
** (FindConferenceByName, -1 when none), anything else the decimal number at
** its start (0 without digits).  *byName tells which it was. */
int JoinTarget(const std::string &argument, int current, int *byName);

/* The argument of a join typed on the command line: the text after the
** first blank or ';' of the line, separators at its start skipped; empty
** when the line has no argument. */
std::string JoinArgumentOf(const std::string &commandLine);

/* Note that the news file of the current conference has been shown in
** this call, so that a later join does not show it again. */
void MarkConferenceNewsShown();

#endif

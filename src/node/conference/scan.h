/*
** scan.h -- the caller's conference scan marks: showing them next to his
** registrations, and the two ways of changing them (the grid editor and
** the conference-by-conference yes/no walk).
**
** The marks are Caller.ScanFlags, one character per conference
** 0-199, 'X' for scanned; the registrations are RegisteredFlags.  For the
** screen both are cut into four rows of 50 conferences (row 1 is 0-49,
** row 4 is 150-199) and shown under a ruler whose digit k stands above
** column k of a row.
**
** Invariants:
**   1. Only ScanFlags change here, and only in memory: they reach the user
**      file with the next SaveUser (the settings command saves when it
**      ends).  After any change ScanFlags holds 200 characters.
**   2. The yes/no walk opens each offered conference in turn and always
**      re-opens the one the caller was in before it returns, also when it
**      ends early.
**   3. A flag array shorter than 200 characters (no record loaded yet)
**      reads as blanks past its end; nothing is read outside it.
*/
#ifndef TARN_NODE_CONFERENCE_SCAN_H
#define TARN_NODE_CONFERENCE_SCAN_H

#include <string>

/* Conferences in one row of the flag screens, and the rows. */
constexpr int FLAG_ROW_WIDTH = 50;
constexpr int FLAG_ROWS = 4;

/* "(0123...789)" under 14 blanks: the digit of each column of a row. */
extern const char *const FLAG_RULER;

/* The label of row 1-4: "Confs 000-049" ... "Confs 150-199". */
std::string FlagRowLabel(int row);

/* The 50 characters of row 1-4 of a flag array, blanks past its end. */
std::string FlagRowOf(const std::string &flags, int row);

/* Both flag sets, four labelled rows each under the ruler ("Display
** Conference (I)nfo" of the settings). */
void ShowConferenceFlags();

/* The ruler and row 1-4 of flags, one column to the right for ANSI
** callers (whose input field opens with a bracket). */
void ShowFlagRow(int row, const std::string &flags);

/* The grid editor: each row shown and asked for again, pre-filled with its
** current marks; what is typed (every mark entered as 'X') becomes the
** row, padded with blanks. */
void EditScanGrid();

/* The registrations' form of the grid (the sysop's edits): each row shown
** and asked for again; an empty answer keeps the row, any other becomes
** it, padded with blanks.  flags is made 200 long first. */
void EditRegistrationRows(std::string *flags);

/* The yes/no walk over the conferences the caller is registered in; Q
** ends it.  Ends early at a registered conference that does not exist. */
void AskScanConferences();

/* The method question "Use 'Yes/No' Update Method" (default Y): N runs the
** grid editor, anything else the yes/no walk. */
void ChooseScanMethod();

#endif

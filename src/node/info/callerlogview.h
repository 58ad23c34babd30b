/*
** callerlogview.h -- reading the caller log of any node: the listing,
** newest line first (command 1), and the search for a Boolean expression
** that shows every call whose lines satisfy it (command 10).
**
** Node n's log is CallerLogBase followed by n in decimal; it is a run of
** 79-byte lines (77 characters of text padded with blanks, CR, LF) that
** only node n writes.  The message text of a line starts at position 9,
** after the time and the indent; a line with '*' at position 6 is the
** separator a node writes when a call ends.  A separator and the lines
** that follow it up to the next separator are one entry: one call.
**
** Invariants:
**   1. Logs are opened read-only and deny-none, so the node that writes a
**      log is never disturbed, and only whole lines are read.
**   2. A search judges the lines that were in the log when it began: the
**      searching node's own "Searched Callers Log" line, written as the
**      search starts, never takes part.
**   3. Every line is shown through PrintBlankingControls: what callers
**      typed and what other nodes wrote cannot act on the viewer's screen.
*/
#ifndef TARN_NODE_INFO_CALLERLOGVIEW_H
#define TARN_NODE_INFO_CALLERLOGVIEW_H

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "terminal/output.h"

/* Where the message text of a log line begins, and the separator mark. */
constexpr size_t LOG_TEXT_POSITION = 9;
constexpr size_t LOG_SEPARATOR_POSITION = 6;
/* Characters of text in a line (the line without its CR LF). */
constexpr size_t LOG_LINE_TEXT = 77;
/* Lines the search reads at a time (39,500 bytes), and the lines between
** two abort checks. */
constexpr int64_t SEARCH_CHUNK_LINES = 500;
constexpr int64_t SEARCH_ABORT_LINES = 350;

/* The path of node n's caller log. */
std::string CallerLogPathOf(int node);

/* The colour of a log line by what it reports (the line's first 77
** characters, with or without the blanks at its end). */
TextColor LogLineColour(const std::string &line);

/* Set the colour of a log line. */
void ColourLogLine(const std::string &line);

/* Command 1: list a node's log, newest line first. */
void ViewCallerLog();

/* Command 10: search a node's log with a Boolean expression. */
void SearchCallerLog();

/* Show the entry whose separator is line s (0-based) of an open log of
** lineCount lines, newest line first and the separator last: 1 when the
** caller stopped (the search ends), 0 otherwise. */
int ShowLogEntry(DosFile *log, int64_t s, int64_t lineCount);

#endif

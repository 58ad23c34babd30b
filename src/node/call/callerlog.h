/*
** callerlog.h -- the node's caller log: fixed 79-byte entries.
**
**   OFFSET WIDTH CONTENT
**        0     5 time of writing "HH:MM"
**        5     1 a blank
**        6    71 text: a main line at once, a detail line after three
**                blanks; cut at 71, padded with blanks
**       77     1 CR
**       78     1 LF
**
** LogEntryCount counts whole entries from the file length at start-up; a
** partial last entry is overwritten by the next one.  Only this node writes
** its log (held deny-write); other nodes read it.
*/
#ifndef TARN_NODE_CALL_CALLERLOG_H
#define TARN_NODE_CALL_CALLERLOG_H

#include <cstdint>
#include <string>

constexpr int CALLER_LOG_ENTRY_SIZE = 79;

extern int32_t LogEntryCount;

/* Build the 79 bytes of an entry written at time "HH:MM". */
std::string BuildCallerLogEntry(const std::string &timeText, int mainLine,
                                const std::string &text);

/* Append one entry: mainLine 1 a main line, 0 an indented detail line.
** With BriefCallerLog only main lines and detail lines that begin "Event"
** are written. */
void LogCaller(int mainLine, const std::string &text);

/* The main line of a logon, followed, for a call that a front end handed
** over, by the detail line with the caller's address. */
void LogLogonLine(const std::string &line);

#endif

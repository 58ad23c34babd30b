/*
** callerlog.h -- the node's caller log: fixed 79-byte entries
** (records/callerlog_entry.h).
**
** LogEntryCount counts whole entries from the file length at start-up; a
** partial last entry is overwritten by the next one.  Only this node writes
** its log (held deny-write); other nodes read it.
*/
#ifndef TARN_NODE_CALL_CALLERLOG_H
#define TARN_NODE_CALL_CALLERLOG_H

#include <cstdint>
#include <string>

#include "records/callerlog_entry.h"

extern int32_t LogEntryCount;

/* Append one entry: mainLine 1 a main line, 0 an indented detail line.
** With BriefCallerLog only main lines and detail lines that begin "Event"
** are written. */
void LogCaller(int mainLine, const std::string &text);

/* The main line of a logon, followed, for a call that a front end handed
** over, by the detail line with the caller's address. */
void LogLogonLine(const std::string &line);

#endif

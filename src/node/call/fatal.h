/*
** fatal.h -- the one way out for conditions the node cannot continue from.
*/
#ifndef TARN_NODE_CALL_FATAL_H
#define TARN_NODE_CALL_FATAL_H

#include <string>

/* Tell the caller, append "Fatal Error (date, time): text" to TARN.ERR,
** tell the sysop, count down 10 seconds (any local key ends it) and leave
** with exit code 3.  Never returns. */
[[noreturn]] void FatalError(const std::string &text);

/* The error log's name, in the node's directory. */
extern const char *const ERROR_LOG_NAME;

/* Append "Fatal Error (date, time): text" to the error log, unchecked (a
** log that cannot be written loses the line, nothing else). */
void AppendErrorLog(const std::string &text);

/* Seconds of the countdown; tests shorten nothing, they use the fake clock. */
constexpr int FATAL_COUNTDOWN_SECONDS = 10;

#endif

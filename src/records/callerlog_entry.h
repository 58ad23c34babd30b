/*
** callerlog_entry.h -- an entry of a node's caller log: fixed 79 bytes.
**
**   OFFSET WIDTH CONTENT
**        0     5 time of writing "HH:MM"
**        5     1 a blank
**        6    71 text: a main line at once, a detail line after three
**                blanks; cut at 71, padded with blanks
**       77     1 CR
**       78     1 LF
*/
#ifndef TARN_RECORDS_CALLERLOG_ENTRY_H
#define TARN_RECORDS_CALLERLOG_ENTRY_H

#include <string>

constexpr int CALLER_LOG_ENTRY_SIZE = 79;

/* Build the 79 bytes of an entry written at time "HH:MM". */
inline std::string BuildCallerLogEntry(const std::string &timeText, int mainLine, const std::string &text) {
  std::string body = mainLine ? text : "   " + text;
  body = timeText.substr(0, 5) + " " + body;
  body.resize(77, ' ');
  return body + "\r\n";
}

#endif

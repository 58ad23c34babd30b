/*
** callerlog.cpp -- LogCaller and the caller log entry format.
*/
#include "call/callerlog.h"

#include <cerrno>

#include "call/datafiles.h"
#include "call/fatal.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/config.h"

// Formats each line as a fixed-size entry and writes it at the offset given by the running entry
// count.
int32_t LogEntryCount = 0;

void LogCaller(int mainLine, const std::string &text) {
  if (SystemConfig.BriefCallerLog && !mainLine && text.compare(0, 5, "Event") != 0) return;
  if (!FileIsOpen(&DataFiles.CallerLog)) return;
  std::string entry = BuildCallerLogEntry(TimeText(), mainLine, text);
  // Widened before multiplying so the offset cannot overflow 32 bits; after 3 entries the next
  // starts at byte 237.
  int64_t at = static_cast<int64_t>(LogEntryCount) * CALLER_LOG_ENTRY_SIZE;
  // Cleared so that a stale error is not blamed for a short write; 0 afterwards counts as a full
  // disk.
  errno = 0;
  long n = FileWriteAt(&DataFiles.CallerLog, at, entry.data(), entry.size());
  if (n != static_cast<long>(entry.size())) {
    /* A full disk is fatal; other write failures lose the entry quietly. */
    if (errno == ENOSPC || errno == EDQUOT || (n >= 0 && errno == 0)) FatalError("Caller Log Disk Full");
    return;
  }
  // Reached only after a complete write, so a lost entry's slot is reused.
  LogEntryCount++;
}

void LogLogonLine(const std::string &line) {
  LogCaller(1, line);
  if (!Connection.CallerAddress.empty()) LogCaller(0, "Caller Address: " + CallerAddressText());
}

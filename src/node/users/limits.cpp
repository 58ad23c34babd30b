/*
** limits.cpp -- LookupLimits over the limits file and IsAliasName over the
** aliases file.  See limits.h.
*/
#include "users/limits.h"

#include <memory>
#include <new>

#include "call/callerlog.h"
#include "call/fatal.h"
#include "call/state.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/output.h"

/* ------------------------------------------------------------- limits */

/* Apply a limits record to the session. */
static void ApplyLimits(const LimitsRecord &r) {
  CallTime.AllowedSeconds = static_cast<int32_t>(r.MinutesPerDay) * 60;
  Caller.DownloadKRatio = r.DownloadKRatio;
  Caller.DownloadFileRatio = r.DownloadFileRatio;
  Caller.LogonDoorNumber = r.LogonDoor;
  Caller.DailyDownloadK = r.DailyDownloadK;
}

void LookupLimits() {
  int level = Caller.User.SecurityLevel;
  LimitsRecord r;
  if (level == 0) {
    ApplyLimits(DefaultLimits());
    return;
  }
  if (FindLimitsRecord(SystemConfig.LimitsPath, level, &r)) {
    ApplyLimits(r);
    return;
  }
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, "Security Level not found in Limits File, Using Default Time/Ratio Settings.");
  LogCaller(0, "Security Level " + std::to_string(level) + " not in Limits File!");
  ApplyLimits(DefaultLimits());
}

/* ------------------------------------------------------------ aliases */

/* The aliases file is read through a buffer of this size. */
static const size_t ALIAS_BUFFER_SIZE = 25000;

/* Longest line that can hold a name; longer lines never match. */
static const size_t ALIAS_LINE_MAX = 500;

static std::string AliasForm(const std::string &text) {
  std::string s = text;
  for (char &c : s) {
    if (c == ';') c = ' ';
    c = AsciiUpper(c);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

/* One line of the file, without its LF. */
static bool LineMatches(const std::string &line, bool tooLong, const std::string &want) {
  if (tooLong || want.empty()) return false;
  return AliasForm(line) == want;
}

bool IsAliasName(const std::string &name) {
  DosFile f;
  if (FileOpen(&f, SystemConfig.AliasesPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return false;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[ALIAS_BUFFER_SIZE]);
  if (!buf) {
    FileClose(&f);
    FatalError("Cannot Allocate Aliases File Buffer");
  }
  std::string want = AliasForm(name);
  std::string line;
  bool tooLong = false, match = false, ended = false;
  long got;
  while (!match && !ended && (got = FileRead(&f, buf.get(), ALIAS_BUFFER_SIZE)) > 0) {
    for (long i = 0; i < got && !match; i++) {
      char c = buf[static_cast<size_t>(i)];
      if (c == '\x1a') { /* DOS end of text */
        ended = true;
        break;
      }
      if (c == '\n') {
        match = LineMatches(line, tooLong, want);
        line.clear();
        tooLong = false;
      } else if (line.size() < ALIAS_LINE_MAX) {
        line += c;
      } else {
        tooLong = true;
      }
    }
  }
  if (!match) match = LineMatches(line, tooLong, want); /* a last line without line end */
  FileClose(&f);
  return match;
}

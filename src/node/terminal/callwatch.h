/*
** callwatch.h -- what Print, GetKey and InputLine watch between keys and
** lines, carried out by the layers above the terminal: the time check, the
** node notices, the macros of a text, the sysop's keys and the ring watch,
** the tune of ANSI music, the modem's characters at the waiting screen,
** and the end of the call when the carrier drops or the caller idles.
**
** Start-up installs every entry (InstallHooks, startup/startup.h) before
** the terminal runs; until then each does nothing, and an EndCall that
** returns leaves the run as an ended call.
*/
#ifndef TARN_NODE_TERMINAL_CALLWATCH_H
#define TARN_NODE_TERMINAL_CALLWATCH_H

#include <cstdint>
#include <string>

/* Reasons of EndCall. */
enum EndReason {
  END_FORCED_OFF = 0,
  END_GOODBYE = 1,
  END_CARRIER_LOST = 2,
  END_TIME_EXPIRED = 3,
  END_IDLE = 4,
  END_GOODBYE_EXIT = 5,
};

/* Each entry is named for the operation it stands for. */
struct CallWatchTable {
  int (*CheckTimeLeft)() = [] { return 0; };
  int (*MinutesLeftQuietly)() = [] { return 0; };
  int64_t (*SecondsUntilTimeLeftChanges)() = [] { return INT64_C(60); };
  void (*CloseOutCall)() = [] {};
  void (*EndCall)(int reason) = [](int) {};
  bool (*CheckNodeNotices)() = [] { return false; };
  void (*RunSubstitutionPasses)(std::string *work) = [](std::string *) {};
  int (*PerformSysopKey)(int scan) = [](int) { return 0; };
  void (*WatchModemForRing)() = [] {};
  int64_t (*TunePlayer)(const std::string &line) = [](const std::string &) { return INT64_C(0); };
  void (*ShowModemChar)(char ch) = [](char) {};
};

extern CallWatchTable CallWatch;

/* CallWatch.EndCall, which never returns. */
[[noreturn]] void WatchedEndCall(int reason);

/* CallWatch.CloseOutCall, then WatchedEndCall: the caller's record is
** known and keeps the minutes of the call. */
[[noreturn]] void WatchedCloseOutAndEnd(int reason);

#endif

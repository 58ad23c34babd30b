/*
** state.h -- SessionState: the values of the one call of a run.
**
** A run of the node serves one caller; everything about that caller lives
** here from ResetSession to ExitNode, and nothing survives the run except
** through files.  Each field names the operation that owns it; fields are
** grouped by the subsystem that defines them.  Tests reset the whole state
** with ClearSessionState().
**
** Invariants:
**   1. RecordNumber is -1 while no user record belongs to the call; SaveUser
**      writes nothing then.
**   2. The node record buffer (NodeBuffer) holds this node's own record at
**      rest: whatever reads another node's record reads the own one back.
**   3. EndingCall is set once EndCall has begun; the checks that would end
**      the call a second time (carrier, idle, time) stand down from then on.
*/
#ifndef TARN_NODE_SESSION_STATE_H
#define TARN_NODE_SESSION_STATE_H

#include <cstdint>
#include <string>

#include "multinode/noderecord.h"
#include "records/user_record.h"

struct SessionValues {
  /* ---- Connection ---------------------------------------------------- */
  int LocalLogon = 0;        /* caller at the node's own keyboard */
  int WatchRings = 0;        /* local session with the modem left ready */
  int EightBitLine = 1;      /* 8N1 when set, 7E1 when clear */
  int32_t ConnectBps = 0;    /* connection speed, ModemPortSpeed for local */
  int32_t PortBps = 0;       /* speed programmed into the port */
  std::string ConnectText;   /* ConnectBps as text, or "Local" */
  int WaitingForCall = 0;    /* the node waits at the waiting screen */
  std::string ModemResponse; /* result line being read from the modem */
  int RemoteSuspended = 0;   /* nothing sent, nothing received (sysop) */
  int RemoteKeyboardOff = 0; /* caller's keys left in the driver (Alt-K) */

  /* ---- Identity and user --------------------------------------------- */
  std::string UserName;       /* upper case as typed */
  std::string UserNameMixed;  /* first letters upper case ($USERNAMEM$) */
  std::string FirstNameMixed; /* first word of the mixed form */
  int32_t RecordNumber = -1;  /* caller's record in the user file */
  UserRecord User;            /* the caller's record, read at logon */
  std::string RegisteredFlags;        /* 200 x 'X'/blank */
  std::string ScanFlags;              /* 200 x 'X'/blank */
  std::string ExpiredRegisteredFlags; /* 200 x 'X'/blank */
  std::string NewsShownFlags;         /* 200 x 'X'/blank: news seen this call */
  int CurrentConference = 0;
  int TerminalType = 0;       /* 0 non-ANSI, 1 black-and-white ANSI, 2 colour */
  std::string PreviousDateOn; /* LastDateOn before this call, "None" for new */
  std::string PreviousTimeOn;
  int LoggedOn = 0;           /* a name has been entered */
  int Identified = 0;         /* the logon sequence has started */
  int NodePasswordPassed = 0; /* logged on through the node password */

  /* ---- Dates and times of the call ------------------------------------ */
  std::string Today;         /* "MM/DD/YY" at the start of the call */
  std::string LogonTimeText; /* "HH:MM" at the start of the call */

  /* ---- Time accounting ----------------------------------------------- */
  int64_t LogonTime = 0;         /* clock seconds; moved by grants */
  int32_t AllowedSeconds = 0;    /* the day's allowance */
  int32_t CarriedSeconds = 0;    /* used today in earlier calls */
  int32_t ElapsedSeconds = 0;    /* counted against today */
  int MinutesLeft = 0;           /* as of the last CheckTimeLeft */
  int32_t EventCut = 0;          /* seconds withheld for the daily event */
  int64_t BankOfferDeadline = 0; /* when the time-bank offer lapses */
  int LastWarnedMinutes = 0;     /* minutes of the last "Time Up" warning */
  int TimeCheckSuspended = 0;    /* a display must not be cut by time */
  int EventsEnabled = 0;         /* any daily event on */
  int NextEventNumber = 0;       /* 1-3 */
  int32_t NextEventSeconds = 0;  /* seconds after midnight */
  std::string NextEventTime;     /* "HH:MM" */
  std::string NextEventDate;     /* "MM/DD/YY" */

  /* ---- Limits of the caller's level ---------------------------------- */
  int DownloadKRatio = 0;    /* download-to-upload K ratio */
  int DownloadFileRatio = 0; /* download-to-upload file ratio */
  int LogonDoorNumber = 0;   /* door run at logon, 0 = none */
  int32_t DailyDownloadK = 0;/* daily download K allowed */

  /* ---- Node values ---------------------------------------------------- */
  NodeRecord NodeBuffer;     /* at rest the own record */
  int ChatAvailable = 1;
  int PageBell = 1;
  int BeepsOn = 0;
  int LeavingForDoor = 0;    /* exit mode door: ExitNode keeps the record */

  /* ---- Input and output (keyboard, line input, display) --------------- */
  std::string TypeAheadBuffer; /* keys typed during output, oldest first */
  int64_t IdleDeadline = 0;    /* monotonic ms at which the wait ends */
  int IdleWarned = 0;
  int Paused = 0;              /* Ctrl-S during output */
  int KeyFromCaller = 0;       /* CheckAbort's key came from the line */
  int PageTuneRunning = 0;
  int LastExtendedKey = 0;
  int StatusPage = 0;          /* 0-6, F1-F7 */
  int64_t StatusPageUntil = 0; /* monotonic ms at which page 0 returns */
  int EndingCall = 0;          /* EndCall has begun */
  int InNodeChat = 0;          /* in node chat (the chat file gets a record) */
  int ChatChannel = 0;
};

extern SessionValues SessionState;

/* Put SessionState back to its start-of-run values (tests, start-up). */
void ClearSessionState();

#endif

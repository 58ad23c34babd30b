/*
** state.h -- the values of the one call of a run that every layer of the
** node reads: the connection, the caller, the call's time and the own
** node.
**
** A run of the node serves one caller; everything about that caller lives
** in these structs (and in the few each subsystem owns itself: Term and
** Editor in terminal/termstate.h, Conference, Chat, Doors, Modem) from
** ResetSession to ExitNode, and nothing survives the run except through
** files.  Tests reset every one of them with ClearSessionState().
**
** Invariants:
**   1. Caller.RecordNumber is -1 while no user record belongs to the call;
**      SaveUser writes nothing then.
**   2. The node record buffer (Node.NodeBuffer) holds this node's own
**      record at rest: whatever reads another node's record reads the own
**      one back.
**   3. Connection.EndingCall is set once EndCall has begun; the checks that
**      would end the call a second time (carrier, idle, time) stand down
**      from then on.
*/
#ifndef TARN_NODE_CALL_STATE_H
#define TARN_NODE_CALL_STATE_H

#include <cstdint>
#include <string>

#include "records/node_record.h"
#include "records/user_record.h"

/* The line to the caller, or the node's own keyboard. */
struct ConnectionState {
  bool LocalLogon = false;        /* caller at the node's own keyboard */
  bool WatchRings = false;        /* local session with the modem left ready */
  bool EightBitLine = true;       /* 8N1 when set, 7E1 when clear */
  int32_t ConnectBps = 0;         /* connection speed, ModemPortSpeed for local */
  int32_t PortBps = 0;            /* speed programmed into the port */
  std::string ConnectText;        /* ConnectBps as text, or "Local" */
  bool WaitingForCall = false;    /* the node waits at the waiting screen */
  std::string CallerAddress;      /* where a handed-over call comes from, or "" */
  std::string CallerVia;          /* how it came: "telnet", "ssh", "web", or "" */
  std::string OfferedName;        /* the name the caller's SSH client gave, or "" */
  bool RemoteSuspended = false;   /* nothing sent, nothing received (sysop) */
  bool RemoteKeyboardOff = false; /* caller's keys left in the driver (Alt-K) */
  std::string RingWatchBuffer;    /* modem text seen in a ring-watching logon */
  bool EndingCall = false;        /* EndCall has begun */
};

/* What the caller's terminal shows: plain text, ANSI without colour, or
** ANSI in colour.  The values are those of TARN.SYS's TerminalType. */
enum class TerminalKind { NonAnsi = 0, AnsiMono = 1, AnsiColour = 2 };

/* Who is on line: the name, the user record and what the logon found. */
struct CallerState {
  std::string UserName;               /* upper case as typed */
  std::string UserNameMixed;          /* first letters upper case ($USERNAMEM$) */
  std::string FirstNameMixed;         /* first word of the mixed form */
  int32_t RecordNumber = -1;          /* caller's record in the user file */
  UserRecord User;                    /* the caller's record, read at logon */
  UserRecord UserAsStored;            /* User as last read from or written to */
  int32_t UserAsStoredNumber = -1;    /* ... this record; -1: not known */
  std::string RegisteredFlags;        /* 200 x 'X'/blank */
  std::string ScanFlags;              /* 200 x 'X'/blank */
  std::string ExpiredRegisteredFlags; /* 200 x 'X'/blank */
  std::string NewsShownFlags;         /* 200 x 'X'/blank: news seen this call */
  int CurrentConference = 0;
  TerminalKind TerminalType = TerminalKind::NonAnsi;
  std::string PreviousDateOn; /* LastDateOn before this call, "None" for new */
  std::string PreviousTimeOn;
  bool LoggedOn = false;           /* a name has been entered */
  bool Identified = false;         /* the logon sequence has started */
  bool FullyLoggedOn = false;      /* the call has reached the main menu */
  bool NodePasswordPassed = false; /* logged on through the node password */
  bool QuickLogon = false;         /* the terminal answer carried a Q */
  int NameAttempts = 0;            /* name prompts of this logon (at most 6) */
  std::string LogonLine;           /* the caller log's main line of the logon */
  std::string LogonLastFileScan;   /* LastFileScan as the call found it */

  /* Limits of the caller's level */
  int DownloadKRatio = 0;     /* download-to-upload K ratio */
  int DownloadFileRatio = 0;  /* download-to-upload file ratio */
  int LogonDoorNumber = 0;    /* door run at logon, 0 = none */
  int32_t DailyDownloadK = 0; /* daily download K allowed */
};

/* The dates, the time accounting of the call and the next daily event. */
struct TimeState {
  std::string Today;               /* "MM/DD/YY" at the start of the call */
  std::string LogonTimeText;       /* "HH:MM" at the start of the call */
  int64_t LogonTime = 0;           /* clock seconds; moved by grants */
  int32_t AllowedSeconds = 0;      /* the day's allowance */
  int32_t CarriedSeconds = 0;      /* used today in earlier calls */
  int32_t ElapsedSeconds = 0;      /* counted against today */
  int MinutesLeft = 0;             /* as of the last CheckTimeLeft */
  int32_t EventCut = 0;            /* seconds withheld for the daily event */
  int64_t BankOfferDeadline = 0;   /* when the time-bank offer lapses */
  int LastWarnedMinutes = 0;       /* minutes of the last "Time Up" warning */
  bool TimeCheckSuspended = false; /* a display must not be cut by time */
  bool EventsEnabled = false;      /* any daily event on */
  int NextEventNumber = 0;         /* 1-3 */
  int32_t NextEventSeconds = 0;    /* seconds after midnight */
  std::string NextEventTime;       /* "HH:MM" */
  std::string NextEventDate;       /* "MM/DD/YY" */
};

/* The own node: its record and the sysop's switches for it. */
struct NodeState {
  NodeRecord NodeBuffer; /* at rest the own record */
  bool ChatAvailable = true;
  bool PageBell = true;
  bool BeepsOn = false;
  bool LeavingForDoor = false; /* exit mode door: ExitNode keeps the record */
  int32_t DropPending = 0;     /* copy of the own DropToDos */
  int64_t LastNodeCheck = 0;   /* second of the last notice check */
};

extern ConnectionState Connection;

/* Where a handed-over call comes from, with how it came: "10.0.0.5 (ssh)". */
std::string CallerAddressText();
extern CallerState Caller;
extern TimeState CallTime;
extern NodeState Node;

#endif

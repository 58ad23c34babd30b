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

#include <array>
#include <cstdint>
#include <string>

#include "multinode/noderecord.h"
#include "records/conference_record.h"
#include "records/msgbase.h"
#include "records/user_record.h"
#include "terminal/console.h"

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
  int RingCount = 0;         /* RING lines let pass this run (modem answer) */
  int InitAttempts = 0;      /* failed modem initialisations this run */
  int ModemWindowRow = WAIT_MODEM_TOP;     /* the modem window's own cursor, */
  int ModemWindowColumn = WAIT_MODEM_LEFT; /* kept for the whole run */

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
  int FullyLoggedOn = 0;      /* the call has reached the main menu */
  int NodePasswordPassed = 0; /* logged on through the node password */
  int QuickLogon = 0;         /* the terminal answer carried a Q */
  int NameAttempts = 0;       /* name prompts of this logon (at most 6) */
  std::string LogonLine;      /* the caller log's main line of the logon */
  std::string LogonLastFileScan; /* LastFileScan as the call found it */

  /* ---- Current conference (conference/conference.cpp) ----------------
  ** Changed only by OpenConference.  The message base of the current
  ** conference stays open until the next successful OpenConference. */
  ConferenceRecord CurrentConferenceRecord; /* read whole when opened */
  MessageBase ConferenceBase;   /* its .DAT and .NDX, open when Opened */
  int ConferenceOpened = 0;     /* a conference has been opened this run */
  int32_t MessagePosition = 0;  /* the reader's place, 0 at every open */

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

  /* ---- Doors and remote DOS (doors/) --------------------------------- */
  int32_t DoorNumber = 0;       /* number of the door being opened */
  std::string DoorCarried;      /* TARN.SYS bytes no feature uses (marks,
                                ** session block and byte), as the file
                                ** the call was restored from held them */

  /* ---- Input and output (keyboard, line input, display) --------------- */
  std::string TypeAheadBuffer; /* keys typed during output, oldest first */
  int64_t IdleDeadline = 0;    /* monotonic ms at which the wait ends */
  int IdleWarned = 0;
  int Paused = 0;              /* Ctrl-S during output */
  int KeyFromCaller = 0;       /* CheckAbort's key came from the line */
  int PageTuneRunning = 0;
  int PageState = 0;           /* page mode 0-3; 10 aborted, 11 answered */
  int KeyBlock = 0;            /* extended local keys are read and ignored */
  std::string RingWatchBuffer; /* modem text seen in a ring-watching logon */
  int LastExtendedKey = 0;
  int StatusPage = 0;          /* 0-6, F1-F7 */
  int64_t StatusPageUntil = 0; /* monotonic ms at which page 0 returns */
  int EndingCall = 0;          /* EndCall has begun */
  int InNodeChat = 0;          /* in node chat (the chat file gets a record) */
  int ChatChannel = 0;
  int PreviousChannel = 0;     /* node chat: the channel before the last change */
  int SpeakerColour = 0;       /* node chat: colour group shown last, 0 none */
  int SpeakerNode = 0;         /* node chat: node whose " (N%d) " was shown last */
  int64_t ChatPosition = 0;    /* node chat: next byte of the chat file to read */
  int EditorActive = 0;        /* the full-screen message editor runs */

  /* ---- Output options, line input and display flags -------------------
  ** Print (terminal/output.cpp), InputLine and InputTextLine
  ** (terminal/lineinput.cpp) and the display files read and set these. */
  std::string InputBuffer;                 /* the last answer */
  std::array<std::string, 15> InputWords;  /* its words, each at most 60 */
  int WordCount = 0;                       /* words stored, 0-15 */
  int AnsweredYes = 0;                     /* the answer begins Y or y */
  int AnsweredNo = 0;                      /* the answer begins N or n */
  std::string StackedInput;                /* answers queued after a '~' */
  int HideInput = 0;                       /* echo '*' (one answer) */
  int DateEntryMode = 0;                   /* MM/DD/YY entry, slashes typed */
  int MarkWithX = 0;                       /* echo and enter 'X' */
  int KeepLeadingSpace = 0;                /* one answer: spaces kept */
  int Check7E1 = 0;                        /* watch for a 7E1 caller */
  int NoNewlineAfterInput = 0;             /* no line end after the answer */
  int RawNextPrint = 0;                    /* next Print substitutes nothing */
  int SubstitutionsOff = 0;                /* Print substitutes nothing */
  int MoreOff = 0;                         /* no More prompts */
  int ForceMore = 0;                       /* a More prompt at once */
  int BreakAllowed = 1;                    /* Ctrl-X may stop a display */
  int NoGraphicsVariant = 0;               /* one display: no G variant */
  int NoSecurityVariant = 0;               /* one display: no level variant */
  int OfferRedisplay = 0;                  /* the More prompt offers (R) */
  int RedisplayRequested = 0;              /* start the file again */
  int LineCount = 0;                       /* lines since the last More */
  std::string LastDisplayedFile;           /* resolved name DisplayFile showed last */
  std::string CommandLine;                 /* the command line as typed */
  int64_t LastStatusRefresh = 0;           /* second of Print's last redraw */
  int64_t LastNodeCheck = 0;               /* second of the last notice check */
  int32_t DropPending = 0;                 /* copy of the own DropToDos */
  int InsertCursor = 0;                    /* the cursor shows insert mode */
  int DescriptionMode = 0;                 /* text lines of 45 (descriptions) */
  int LastTextLine = 0;                    /* this text line never wraps */
  int SysopChatActive = 0;                 /* the sysop chat window is open */
  int AllowEscInMessages = 0;              /* the conference takes ESC in text */
  std::array<std::string, 151> MessageLines; /* text-entry lines 1-150 */
};

extern SessionValues SessionState;

/* Put SessionState back to its start-of-run values (tests, start-up). */
void ClearSessionState();

#endif

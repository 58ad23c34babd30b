/*
** termstate.h -- what the caller's terminal is doing: the keys typed, the
** last answer and its words, the output options that Print, the line
** input and the display files read and set, and the text-entry lines.
*/
#ifndef TARN_NODE_TERMINAL_TERMSTATE_H
#define TARN_NODE_TERMINAL_TERMSTATE_H

#include <array>
#include <cstdint>
#include <string>

/* Keyboard, line input and display (terminal/, display/). */
struct TerminalState {
  std::string TypeAheadBuffer; /* keys typed during output, oldest first */
  int64_t IdleDeadline = 0;    /* monotonic ms at which the wait ends */
  bool IdleWarned = false;
  bool Paused = false;        /* Ctrl-S during output */
  bool KeyFromCaller = false; /* CheckAbort's key came from the line */
  bool PageTuneRunning = false;
  int PageState = 0;     /* page mode 0-3; 10 aborted, 11 answered */
  bool KeyBlock = false; /* extended local keys are read and ignored */
  int LastExtendedKey = 0;
  int StatusPage = 0;            /* 0-6, F1-F7 */
  int64_t StatusPageUntil = 0;   /* monotonic ms at which page 0 returns */
  int64_t LastStatusRefresh = 0; /* second of Print's last redraw */
  bool SysopChatActive = false;  /* the sysop chat window is open */

  std::string InputBuffer;                /* the last answer */
  std::array<std::string, 15> InputWords; /* its words, each at most 60 */
  int WordCount = 0;                      /* words stored, 0-15 */
  bool AnsweredYes = false;               /* the answer begins Y or y */
  bool AnsweredNo = false;                /* the answer begins N or n */
  std::string StackedInput;               /* answers queued after a '~' */
  std::string EmptyStackedPrompt;         /* the prompt the last empty ones answered */
  int EmptyStackedRounds = 0;             /* empty queued answers to it in a row */
  bool HideInput = false;                 /* echo '*' (one answer) */
  bool DateEntryMode = false;             /* MM/DD/YY entry, slashes typed */
  bool MarkWithX = false;                 /* echo and enter 'X' */
  bool KeepLeadingSpace = false;          /* one answer: spaces kept */
  bool Check7E1 = false;                  /* watch for a 7E1 caller */
  bool NoNewlineAfterInput = false;       /* no line end after the answer */
  bool RawNextPrint = false;              /* next Print substitutes nothing */
  bool SubstitutionsOff = false;          /* Print substitutes nothing */
  bool MoreOff = false;                   /* no More prompts */
  bool ForceMore = false;                 /* a More prompt at once */
  bool BreakAllowed = true;               /* Ctrl-X may stop a display */
  bool NoGraphicsVariant = false;         /* one display: no G variant */
  bool NoSecurityVariant = false;         /* one display: no level variant */
  bool OfferRedisplay = false;            /* the More prompt offers (R) */
  bool RedisplayRequested = false;        /* start the file again */
  int LineCount = 0;                      /* lines since the last More */
  std::string LastDisplayedFile;          /* resolved name DisplayFile showed last */
  std::string CommandLine;                /* the command line as typed */
};

/* The text-entry lines of the message editor and of descriptions. */
struct EditorState {
  bool EditorActive = false;                 /* the full-screen message editor runs */
  bool InsertCursor = false;                 /* the cursor shows insert mode */
  bool DescriptionMode = false;              /* text lines of 45 (descriptions) */
  bool LastTextLine = false;                 /* this text line never wraps */
  bool AllowEscInMessages = false;           /* the conference takes ESC in text */
  std::array<std::string, 151> MessageLines; /* text-entry lines 1-150 */
};

extern TerminalState Term;
extern EditorState Editor;

#endif

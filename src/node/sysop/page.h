/*
** page.h -- the caller's page to the sysop: the P command, the automatic
** page at logon and the questionnaire's page ring the page tune on the
** node's speaker while the caller waits; the sysop answers with the space
** bar, the caller gives up with Ctrl-X.
**
** The page tune file (PageTunePath) is a text file: line 1 the number of
** repetitions in decimal, every following line one line of a tune for
** TunePlayer.  Lines are read as a DOS program reads text, at most 200
** characters for line 1 and 510 for a tune line (a longer line goes on as
** the next one), CR dropped, a Ctrl-Z ending the file.
**
** Invariants:
**   1. SysopPaged in the own node record is set from the moment the tune
**      may start until the page ends in any way, and only then; it is
**      written with the owner's partial write.
**   2. PageTuneRunning is clear whenever PageSysop has returned: the
**      caller's keys are dropped only while a tune plays.
**   3. An invisible automatic page sends the caller nothing at all.
**   4. A normal page refused for the sysop's hours rings nothing and marks
**      nothing.
*/
#ifndef TARN_NODE_SYSOP_PAGE_H
#define TARN_NODE_SYSOP_PAGE_H

#include <cstddef>

/* Modes of a page, and what PageState becomes while it runs. */
enum PageMode {
  PAGE_MODE_NORMAL = 0,         /* the P command */
  PAGE_MODE_INVISIBLE_AUTO = 1, /* at logon: the caller sees nothing */
  PAGE_MODE_VISIBLE_AUTO = 2,   /* at logon, announced */
  PAGE_MODE_QUESTIONNAIRE = 3,
};
constexpr int PAGE_ABORTED = 10;  /* the caller pressed Ctrl-X */
constexpr int PAGE_ANSWERED = 11; /* the sysop pressed the space bar */

constexpr size_t TUNE_FIRST_LINE_MAX = 200;
constexpr size_t TUNE_LINE_MAX = 510;
/* The repetition count is a 16-bit number. */
constexpr int TUNE_MAX_REPETITIONS = 32767;

/* Page the sysop in a mode; returns when the page is answered, given up,
** refused or played out.  PageState keeps how it ended. */
void PageSysop(int mode);

/* For the tune player while a page's tune plays: look once at the sysop's
** keyboard and the caller's line.  The space bar answers the page
** (PageState 11), Ctrl-X gives it up (10); 1 when the page has ended. */
int CheckPageKeys();

/* P: a normal page, for remote callers only; a page that found no sysop
** ("Try Leaving a Message") offers a comment to him. */
void PageSysopCommand();

/* 5: the node's page bell on or off, kept in the own node record across
** runs. */
void PageBellCommand();

#endif

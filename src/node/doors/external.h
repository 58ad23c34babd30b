/*
** external.h -- what doors and remote DOS share: the batch file
** RUNDOOR.BAT, the own node record while the caller is away, and the two
** ways of running the batch file (shell mode and exit mode).
**
** Invariants:
**   1. RUNDOOR.BAT holds the sysop's lines exactly, each ending in CR LF;
**      nothing a caller typed ever goes into it.
**   2. In shell mode the node stays loaded and relays the batch file's
**      programs to the caller (relay.h); afterwards it is back in its home
**      directory, TARN.SYS has been taken back and is gone.
**   3. Exit mode ends the run with exit code 2 and leaves TARN.SYS,
**      RUNDOOR.BAT and the own node record as they are, for the batch
**      procedure and the next run.  A line that cannot outlive the program
**      (the virtual modem's telnet call closes with it) runs in shell mode
**      instead: leaving would drop the caller.
**   4. The carrier watchdog a door record (Watchdog) or RemoteDosWatchdog
**      asks for has no driver function here to set: in shell mode the
**      relay watches the carrier for every program and hangs it up when
**      the caller is gone, which is what the watchdog was for; in exit
**      mode the node is not running, and the program watches for itself.
*/
#ifndef TARN_NODE_DOORS_EXTERNAL_H
#define TARN_NODE_DOORS_EXTERNAL_H

#include <cstdint>
#include <string>

/* The batch file in the node's directory that runs the external program. */
extern const char *const RUN_DOOR_FILE_NAME; /* "RUNDOOR.BAT" */

/* The local screen is kept in this save slot while a program runs. */
constexpr int EXTERNAL_SCREEN_SLOT = 3;

/* Write RUNDOOR.BAT in text mode: each "\n" of text becomes CR LF.
** 0, or -1 when it cannot be created or written (nothing is left then). */
int WriteRunDoorBatch(const std::string &text);

/* The own node record while the caller is away: status ('g' door, 'h'
** remote DOS), the page bell and beeps, the caller's name and, for a door,
** its name; written whole, with other nodes' requests read back first so
** that none is lost. */
void MarkNodeAway(uint8_t status, const std::string &doorName);

/* True when the caller's line outlives the node program (exit mode can
** keep the call). */
bool CallSurvivesExit();

/* Run RUNDOOR.BAT: in shell mode (shellMode set, or a line that cannot
** outlive the program) and return when it has ended; otherwise leave the
** program with exit code 2 (no return). */
void RunDoorBatch(int shellMode);

/* A program whose file (TARN.SYS or RUNDOOR.BAT) could not be written
** is not started: the caller is told, the log says which file. */
void ReportNotStarted(const std::string &file);

/* Back from the program: "Returned from Door" in the caller log, the idle
** status, the own record written (partial). */
void ReturnFromExternal();

#endif

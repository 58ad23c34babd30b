/*
** external.h -- what doors and remote DOS share: the batch file
** RUNDOOR.BAT, the own node record while the caller is away, and the two
** ways of running the batch file (shell mode and exit mode).
**
** Invariants:
**   1. RUNDOOR.BAT holds the sysop's lines exactly, each ending in LF, as
**      sh (this platform's command interpreter) reads them; nothing a
**      caller typed ever goes into it.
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

/* True when the caller's line outlives the node program (exit mode can
** keep the call). */
bool CallSurvivesExit();

/* The first half of starting a door or remote DOS: TARN.SYS for the call
** as it stands, then RUNDOOR.BAT with batch as it is (LF line ends).  0, or -1 when either cannot be written: the
*caller is
** told "Sorry, the Program cannot be Started!", the log says which file,
** and neither file is left behind. */
int PrepareExternal(const std::string &batch);

/* The second half: the caller's record saved; the own node record marked
** away (status 'g' door or 'h' remote DOS, the page bell and beeps, the
** caller's name and, for a door, its name; written whole, other nodes'
** requests kept); RUNDOOR.BAT run in shell mode (shellMode set, or a line
** that cannot outlive the program), or the program left with exit code 2
** (no return).  Back from shell mode: "Returned from Door" in the caller
** log and the idle status written. */
void RunExternal(uint8_t status, const std::string &doorName, int shellMode);

#endif

/*
** sysopkeys.h -- the sysop's function and Alt keys, performed from inside
** every poll of the local keyboard (PollLocalKey), in the middle of
** whatever the caller was doing, and the watch for a ring while the sysop
** is logged on locally with the modem kept ready.
**
**   key    scan  when                          effect
**   Alt-=   83h  a caller on line              give 1 minute (under 16 left) or 5
**   Alt--   82h  a caller on line              take 1 minute (under 16 left) or 5
**   F1-F7  3Bh-  always                        status page 0-6 for 30 seconds
**   Alt-L   26h  caller at the main menu       lock out and hang up
**   Alt-P   19h  always                        page bell on/off
**   Alt-J   24h  always                        the sysop's shell
**   Alt-B   30h  always                        beeps on/off
**   Alt-H   23h  a caller on line              hang up
**   Alt-C   2Eh  a caller on line, no chat     the sysop chat window
**   Alt-X   2Dh  a caller on line              stop the node after this call
**   Alt-K   25h  always                        the caller's keyboard off/on
**   Alt-N   31h  a caller on line              line noise and hang up
**   Alt-U   16h  caller at the main menu, ...  on-line user edit
**
** Invariants:
**   1. A key whose condition does not hold does nothing, and still counts
**      as a sysop key (it never reaches LastExtendedKey).  While the
**      key-block switch is set every extended key is read and ignored.
**   2. The keys that end the call do nothing once the call is ending.
**   3. The shell and the user edit leave the interrupted input as they
**      found it: the screen, the caller's half-typed answer and the input
**      options, and the caller's time and idle period are not charged for
**      the shell.
*/
#ifndef TARN_NODE_SYSOP_SYSOPKEYS_H
#define TARN_NODE_SYSOP_SYSOPKEYS_H

#include <string>

/* Perform the extended key with this scan code: 1 when it is a sysop key
** (it has been carried out; it may not return), 0 when it is not. */
int PerformSysopKey(int scan);

/* A local log-on that keeps the modem ready: look for a ring. */
void WatchModemForRing();

/* The sysop's shell (Alt-J): the command interpreter on the sysop's
** terminal while the caller waits; works while waiting for calls too. */
void SysopShell();

/* What runs the interpreter on the sysop's terminal:
** RunInterpreterOnTerminal unless a test installs its own (null puts it
** back). */
using ShellRunner = int (*)();
void InstallShellRunner(ShellRunner runner);

/* The ring notice of rows 24 and 25, 80 characters each. */
extern const char RING_NOTICE_LINE1[];
extern const char RING_NOTICE_LINE2[];

#endif

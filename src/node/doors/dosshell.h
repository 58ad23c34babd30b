/*
** dosshell.h -- the ways to the operating system that a caller's command
** opens: remote DOS for the caller (command 7) and one DOS command run on
** the node's machine (command 2).  The sysop's own shell on the local
** terminal is the Alt-J key's (sysop/sysopkeys.h).
**
** Invariants:
**   1. Commands 2 and 7 run what a caller typed or what RemoteDosCommand
**      says through the command interpreter, by design: they are the
**      sysop's commands, reached only through the dispatcher, which checks
**      the caller's level against CommandLevels "2" and "7" before either
**      runs; nothing else calls them.
**   2. Remote DOS is a door in all but its name: TARN.SYS, RUNDOOR.BAT
**      (the one line RemoteDosCommand), node status 'h', shell mode or
**      exit mode by ShellToRemoteDos.
**   3. The DOS command's output goes to the local screen and to the
**      caller (the sysop at a remote terminal), and stays on both screens.
**      While it runs the carrier is watched.
**   4. Neither runs anything on a node that runs as the superuser, and
**      remote DOS is off while RemoteDosCommand is empty (the default).
*/
#ifndef TARN_NODE_DOORS_DOSSHELL_H
#define TARN_NODE_DOORS_DOSSHELL_H

/* Command 7: the caller's remote DOS session. */
void RemoteDos();

/* Command 2: one command, from the command line ("2 DIR") or asked for. */
void ExecuteDosCommand();

/* The main-menu commands 2 (the rest of the line is the command) and 7
** (remote DOS, for remote callers only); 1 when the end-of-command pause
** follows. */
int CommandDos();
int CommandRemoteDos();

#endif

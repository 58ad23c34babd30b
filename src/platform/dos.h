/*
** dos.h -- the process services the node asks of its operating system:
** the version check, the console break handler, the home directory, the
** command interpreter and whether the node runs as the superuser.
**
** Invariants:
**   1. The break handler is replaced at most once per run and put back by
**      every way out of the program (ExitNode, FatalError).
**   2. The DOS version is a fixed value of this platform (5.0, comfortably
**      above what the node requires); tests present other versions.
**   3. No signal handler does more than set a flag and write a byte to
**      the signals' pipe, which wakes a wait that has begun (wait.h).
**   4. SIGPIPE never ends the node: a write to a pipe or line whose
**      reader is gone (a transfer program that ended, a caller who hung
**      up) goes through WriteHoldingSigpipe and fails with EPIPE.
*/
#ifndef TARN_PLATFORM_DOS_H
#define TARN_PLATFORM_DOS_H

#include <cstddef>
#include <string>

/* The version this platform reports, as DOS would: major and minor. */
void DosVersion(int *major, int *minor);

/* Tests present another version; a negative major goes back to the real. */
void SetFakeDosVersion(int major, int minor);

/* The node's signals while it runs, keeping the previous dispositions.
** Each handler only sets a flag that the node's waits look at:
**   SIGINT (the sysop's break)  read as an ESC from the local keyboard;
**   SIGQUIT                     ignored;
**   SIGTERM, SIGHUP             the line is to be dropped: the call ends
**                               as for a lost carrier.  Once that is seen
**                               (EndSignalReceived) both go back to their
**                               default, so a second one ends at once. */
void ReplaceBreakHandler();

/* Put the previous dispositions back; nothing when not replaced. */
void RestoreBreakHandler();

/* 1 once for each break (SIGINT) since the last call, else 0. */
int TakeBreakSignal();

/* 1 from the first SIGTERM or SIGHUP on, for the rest of the run. */
int EndSignalReceived();

/* The read end of the pipe a handled signal writes to, for the waits to
** watch; -1 before ReplaceBreakHandler. */
int SignalWakeDescriptor();

/* Empty that pipe (the flags keep what the signals said). */
void DrainSignalWakes();

/* write(2) of n bytes to fd with SIGPIPE held back and swallowed: the
** count, or -1 with errno (EPIPE when the reader is gone). */
long WriteHoldingSigpipe(int fd, const void *data, size_t n);

/* Tests: forget the signals received. */
void ResetSignalFlags();

/* The current working directory, or empty. */
std::string CurrentDirectory();

/* Change directory; 0 or -1. */
int ChangeDirectory(const std::string &dir);

/* The command interpreter: $COMSPEC when set, else /bin/sh. */
std::string CommandInterpreter();

/* True when the node runs with the superuser's rights (effective user 0),
** so that a command it runs for a caller could do anything at all. */
bool RunningAsSuperuser();

/* Tests present either answer (1 or 0); a negative one goes back to the
** real. */
void SetFakeSuperuser(int answer);

#endif

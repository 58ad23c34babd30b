/*
** dos.h -- the process services the node asks of its operating system:
** the version check, the console break handler, the home directory, and
** the command interpreter.
**
** Invariants:
**   1. The break handler is replaced at most once per run and put back by
**      every way out of the program (ExitNode, FatalError).
**   2. The DOS version is a fixed value of this platform (5.0, comfortably
**      above what the node requires); tests present other versions.
*/
#ifndef TARN_PLATFORM_DOS_H
#define TARN_PLATFORM_DOS_H

#include <string>

/* The version this platform reports, as DOS would: major and minor. */
void DosVersion(int *major, int *minor);

/* Tests present another version; a negative major goes back to the real. */
void SetFakeDosVersion(int major, int minor);

/* Ignore SIGINT and SIGQUIT (Ctrl-C, Ctrl-\) while the node runs, keeping
** the previous dispositions. */
void ReplaceBreakHandler();

/* Put the previous dispositions back; nothing when not replaced. */
void RestoreBreakHandler();

/* The current working directory, or empty. */
std::string CurrentDirectory();

/* Change directory; 0 or -1. */
int ChangeDirectory(const std::string &dir);

/* The command interpreter: $COMSPEC when set, else /bin/sh. */
std::string CommandInterpreter();

#endif

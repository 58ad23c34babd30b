/*
** startup.h -- the node program's entry: the checks made before anything
** else, the argument table, and the order of start-up.
*/
#ifndef TARN_NODE_STARTUP_STARTUP_H
#define TARN_NODE_STARTUP_STARTUP_H

#include <string>

/* What the command line asks for. */
enum class StartMode { WaitForCall, Local, LocalWatchRings, Connected, Event };

struct StartRequest {
  StartMode mode = StartMode::WaitForCall;
  long connectBps = 0;
};

/* Read the argument table: only the first argument counts, and of a
** letter argument only its first character, in either case. */
StartRequest ParseArguments(int argc, char **argv);

/* The SCRATCH.FIL check and the DOS version; failure ends the run. */
void CheckDosAndShare();

/* A caller already connected at ConnectBps. */
void StartWithConnectSpeed();

/* Put every part of the call's state back to its start-of-run values
** (tests, start-up). */
void ClearSessionState();

/* Give ExitNode and FatalError the node record's, the local console's and
** the serial line's steps (call/exit.h), and the terminal the watch of
** the call (terminal/callwatch.h), and the settings the file feature's
** protocol menu (users/settings.h). */
void InstallHooks();

/* The whole run: start-up, the call, and the exit code. */
int TarnMain(int argc, char **argv);

#endif

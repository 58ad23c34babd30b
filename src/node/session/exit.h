/*
** exit.h -- ExitNode, the single way out of a run, and ResetSession.
**
** ExitNode carries the exit code to main by throwing a NodeExit, so that
** the stack unwinds and files close; main catches it and returns the code.
** Nothing else throws across subsystems.  Tests catch NodeExit to check
** exit codes.
*/
#ifndef TARN_NODE_SESSION_EXIT_H
#define TARN_NODE_SESSION_EXIT_H

struct NodeExit {
  int code;
};

/* Exit codes of a run. */
enum ExitCode {
  EXIT_CALL_ENDED = 0,
  EXIT_EVENT1 = 1,
  EXIT_RUN_DOOR = 2,
  EXIT_FATAL = 3,
  EXIT_STOP_NODE = 4,
  EXIT_EVENT2 = 5,
  EXIT_EVENT3 = 6,
};

/* Close the caller log, reset the own node record (unless leaving for a
** door), restore the break handler, put the local screen back, drain and
** release the line for a remote session, and leave with the code. */
[[noreturn]] void ExitNode(int code);

/* The start of a call: the values of SessionState that a call starts with. */
void ResetSession();

#endif

/*
** exit.h -- ExitNode, the single way out of a run.
**
** ExitNode carries the exit code to main by throwing a NodeExit, so that
** the stack unwinds and files close; main catches it and returns the code.
** Nothing else throws across subsystems.  Tests catch NodeExit to check
** exit codes.
**
** The way out releases the own node record, the local screen and the
** line, which belong to layers above this one: start-up installs those
** steps in ExitSteps (InstallExitSteps), and until it has, each is a no-op.
*/
#ifndef TARN_NODE_CALL_EXIT_H
#define TARN_NODE_CALL_EXIT_H

#include <string>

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

/* The steps of ExitNode and FatalError that the node record, the local
** console and the serial line carry out, each named for the operation it
** stands for. */
struct ExitStepTable {
  void (*ResetOwnNodeRecord)() = [] {};
  void (*LocalCursorShape)(int on) = [](int) {};
  void (*LocalClearScreen)() = [] {};
  void (*LocalPlainWrite)(const std::string &text) = [](const std::string &) {};
  bool (*LocalKeyWaiting)() = [] { return false; };
  int (*ReadLocalRawKey)() = [] { return 0; };
  void (*VideoShutdown)() = [] {};
  void (*SendRemote)(const std::string &text) = [](const std::string &) {};
  void (*HangUp)() = [] {};
  void (*DrainOutput)() = [] {};
  void (*FossilDeinit)() = [] {};
};

extern ExitStepTable ExitSteps;

/* Close the caller log, reset the own node record (unless leaving for a
** door), restore the break handler, put the local screen back, drain and
** release the line for a remote session, and leave with the code. */
[[noreturn]] void ExitNode(int code);

#endif

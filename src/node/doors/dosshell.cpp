/*
** dosshell.cpp -- RemoteDos and ExecuteDosCommand.  See dosshell.h.
*/
#include "doors/dosshell.h"

#include <string>

#include "call/callerlog.h"
#include "call/home.h"
#include "call/state.h"
#include "doors/external.h"
#include "doors/relay.h"
#include "platform/dos.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

/* -------------------------------------------------------- remote DOS */

/* Commands 2 and 7 hand the caller the node's own rights on its machine:
** a node that runs as the superuser (as a demo started by root does)
** would hand him the whole machine, so it refuses them.  The sysop runs
** his board as a user of its own. */
static bool RefusedAsSuperuser() {
  if (!RunningAsSuperuser()) return false;
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, "Sorry, this Node Runs as Root: it Runs no DOS Commands!");
  LogCaller(0, "DOS Refused: the Node Runs as Root");
  return true;
}

void RemoteDos() {
  if (SystemConfig.RemoteDosCommand.empty()) {
    PrintNewlines(1);
    SetColor(COLOR_RED);
    Print(2, "Remote DOS is not Set Up on this Node!");
    return;
  }
  if (RefusedAsSuperuser()) return;
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(0, "Loading Remote DOS ...");
  SetColor(COLOR_WHITE);
  LogCaller(0, "Remote DOS Entered");
  if (PrepareExternal(SystemConfig.RemoteDosCommand + "\n") != 0) return;
  RunExternal('h', "", SystemConfig.ShellToRemoteDos);
}

/* ------------------------------------------------------- DOS command */

static bool Blank(const std::string &s) { return s.find_first_not_of(' ') == std::string::npos; }

void ExecuteDosCommand() {
  if (RefusedAsSuperuser()) return;
  /* The line as typed: the menu's copy is in capitals, and this system's
  ** commands and file names are not. */
  std::string command;
  size_t space = Term.CommandLine.find(' ');
  if (space != std::string::npos) command = Term.CommandLine.substr(space + 1);
  if (Blank(command)) {
    PrintNewlines(1);
    SetColor(COLOR_GREEN);
    InputLine(0, 0, 0, "Enter DOS Command to Execute, (Enter)=quit", nullptr);
    if (Term.InputBuffer.empty()) {
      PrintNewlines(1);
      return;
    }
    command = Term.InputBuffer;
  }
  /* The command's output reaches the sysop where he typed it: a remote
  ** sysop sees it on his own screen, as the local one does, and it stays
  ** there (the screen is not put back over it).  The line stays the
  ** node's, so that a caller who leaves meanwhile ends the command rather
  ** than leaving it to run on. */
  PrintNewlines(1);
  DrainOutput();
  RunRelayed(command, !Connection.LocalLogon, !Connection.LocalLogon);
  ReturnHome();
  std::string done = "(" + command + ") Executed ...";
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  PrintPassingControls(1, done); /* the command is the caller's text, not a macro */
  LogCaller(0, done);
  PrintNewlines(1);
}

/* --------------------------------------------------- the hooks served */

int CommandDos() {
  ExecuteDosCommand();
  return 1;
}

int CommandRemoteDos() {
  if (Connection.LocalLogon) {
    SetColor(COLOR_RED);
    Print(2, "Remote DOS is for Remote Users Only!");
    return 1;
  }
  RemoteDos();
  return 1;
}

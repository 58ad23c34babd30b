/*
** external.cpp -- RUNDOOR.BAT, the node record while the caller is away,
** shell mode and exit mode.  See external.h.
*/
#include "doors/external.h"

#include <cstring>

#include "call/callerlog.h"
#include "call/exit.h"
#include "call/home.h"
#include "call/state.h"
#include "doors/doorfile.h"
#include "doors/relay.h"
#include "multinode/noderecord.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "terminal/console.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "users/userfile.h"

const char *const RUN_DOOR_FILE_NAME = "RUNDOOR.BAT";

/* Write RUNDOOR.BAT with its lines ended as the command interpreter, sh,
** reads them: LF alone (a CR would end up in the last word of each
** command, so that a sysop's own batch procedure running "sh RUNDOOR.BAT"
** would look for "./door.sh\r").  0, or -1 when it cannot be created or
** written (nothing is left then). */
static int WriteRunDoorBatch(const std::string &text) {
  DosFile f;
  if (FileOpen(&f, RUN_DOOR_FILE_NAME, FileAccess::Write, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0)
    return -1;
  bool written = FileWrite(&f, text.data(), text.size()) == static_cast<long>(text.size());
  FileClose(&f);
  if (written) return 0;
  FileDelete(RUN_DOOR_FILE_NAME); /* half a command line must not run */
  return -1;
}

/* The own node record while the caller is away. */
static void MarkNodeAway(uint8_t status, const std::string &doorName) {
  NodeRecord &n = Node.NodeBuffer;
  n.Status = status;
  n.PageBell = static_cast<uint8_t>(Node.PageBell ? 1 : 0);
  n.BeepsOn = static_cast<uint8_t>(Node.BeepsOn ? 1 : 0);
  n.UserName = Caller.UserName;
  if (!doorName.empty()) n.DoorName = doorName;
  WriteOwnNodeRecordKeepingRequests();
}

bool CallSurvivesExit() {
  if (Connection.LocalLogon) return true;
  return strcmp(CurrentSerialDriver()->name, "vmodem") != 0;
}

/* The lines of RUNDOOR.BAT as the interpreter takes them: CRs dropped, as
** the node loop does, should a sysop have written the file with CR LF. */
static std::string BatchCommands() {
  std::string text, commands;
  if (!ReadWholeFile(RUN_DOOR_FILE_NAME, &text)) return commands;
  for (char c : text)
    if (c != '\r') commands += c;
  return commands;
}

/* Shell mode: the node waits for the batch file, relaying its programs.
** The line stays the node's: it is what carries the programs' terminal. */
static void RunInShell() {
  int remote = !Connection.LocalLogon;
  std::string commands = BatchCommands();
  SaveScreen(EXTERNAL_SCREEN_SLOT);
  LocalClearScreen();
  DrainOutput();
  RunRelayed(commands, remote, remote);
  ReturnHome();
  if (remote) FossilInit();
  RestoreScreen(EXTERNAL_SCREEN_SLOT);
  TakeBackDoorInfoFile();
}

/* Shell mode, or exit mode with exit code 2 (no return). */
static void RunDoorBatch(int shellMode) {
  if (shellMode || !CallSurvivesExit()) {
    RunInShell();
    return;
  }
  Node.LeavingForDoor = 1;
  KeepRunningLockWhileAway();
  ExitNode(EXIT_RUN_DOOR);
}

/* A program whose file could not be written is not started. */
static void ReportNotStarted(const std::string &file) {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, "Sorry, the Program cannot be Started!");
  LogCaller(0, "Not Started: Cannot Write " + file);
}

int PrepareExternal(const std::string &batch) {
  if (WriteDoorInfoFile() != 0) {
    ReportNotStarted(DOOR_FILE_NAME);
    return -1;
  }
  if (WriteRunDoorBatch(batch) != 0) {
    FileDelete(DOOR_FILE_NAME);
    ReportNotStarted(RUN_DOOR_FILE_NAME);
    return -1;
  }
  return 0;
}

void RunExternal(uint8_t status, const std::string &doorName, int shellMode) {
  SaveUser();
  MarkNodeAway(status, doorName);
  RunDoorBatch(shellMode);
  LogCaller(0, "Returned from Door");
  WriteOwnStatus(IdleStatus());
}

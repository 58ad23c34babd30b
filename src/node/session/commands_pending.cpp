/*
** commands_pending.cpp -- the commands of commands_pending.h whose
** features are not installed yet.  Each answers as an unknown command
** does.  A feature that lands gives its command a real body (here, or
** next to the feature, deleting the line here).
*/
#include "session/commands_pending.h"

#include "session/dispatcher.h"

/* Not installed: the caller hears what an unknown command gets. */
static int NotInstalled() {
  ShowInvalidCommand();
  return 0;
}

int CommandBulletins() { return NotInstalled(); }
int CommandBbsList() { return NotInstalled(); }
int CommandNodeChat() { return NotInstalled(); }
int CommandDoors() { return NotInstalled(); }
int CommandWelcomeNews() { return NotInstalled(); }
int CommandScanSelection() { return NotInstalled(); }
int CommandPageSysop() { return NotInstalled(); }
int CommandUserList() { return NotInstalled(); }
int CommandUserSettings() { return NotInstalled(); }
int CommandDropNode() { return NotInstalled(); }
int CommandSearchCallerLog() { return NotInstalled(); }
int CommandViewCallerLog() { return NotInstalled(); }
int CommandDos() { return NotInstalled(); }
int CommandViewTextFile() { return NotInstalled(); }
int CommandRemoteDos() { return NotInstalled(); }
int CommandLogOffNode() { return NotInstalled(); }

/* No doors yet: no name is a door. */
int CommandDoorByName(const std::string &) { return 0; }

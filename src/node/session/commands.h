/*
** commands.h -- the main-menu commands whose actions belong to other
** features, as the dispatcher's command table calls them.
**
** Each is the whole action of its command, run after the dispatcher's
** security check, and returns 1 when the end-of-command pause follows, 0
** when it does not.  The commands that only hand over to a feature's own
** operation are defined in commands.cpp; the others live with their
** features: CommandDoors and CommandDoorByName in doors/doors.cpp,
** CommandDos and CommandRemoteDos in doors/dosshell.cpp, CommandUserList,
** CommandUserSettings and CommandScanSelection in users/usercommands.cpp.
*/
#ifndef TARN_NODE_SESSION_COMMANDS_H
#define TARN_NODE_SESSION_COMMANDS_H

#include <string>

int CommandBulletins();           /* B */
int CommandBbsList();             /* BB */
int CommandNodeChat();            /* CH, NO, CHAT, NODE */
int CommandDoors();               /* DO, OP, DOOR, OPEN: no door chosen */
int CommandWelcomeNews();         /* I */
int CommandScanSelection();       /* M */
int CommandPageSysop();           /* P, for a remote caller */
int CommandUserList();            /* US */
int CommandUserSettings();        /* W */
int CommandDropNode();            /* 11 */
int CommandSearchCallerLog();     /* 10 */
int CommandViewCallerLog();       /* 1 */
int CommandDos();                 /* 2: the rest of the line is the command */
int CommandViewTextFile();        /* 4 */
int CommandRemoteDos();           /* 7, for a remote caller */
int CommandLogOffNode();          /* 8 */

/* A word that is no command: run the door of the current conference
** whose name is the whole line.  1 when a door ran, 0 when there is none
** of that name (the dispatcher then answers "Invalid Command Selection!"). */
int CommandDoorByName(const std::string &line);

#endif

/*
** commands_pending.h -- the main-menu commands whose features are built
** elsewhere, as the dispatcher calls them.
**
** Each is the whole action of its command, run after the dispatcher's
** security check, and returns 1 when the end-of-command pause follows, 0
** when it does not.  Until its feature is installed a command answers as
** an unknown command does ("Invalid Command Selection!", no pause); the
** bodies live together in commands_pending.cpp, so that each feature
** replaces its own when it lands.
*/
#ifndef TARN_NODE_SESSION_COMMANDS_PENDING_H
#define TARN_NODE_SESSION_COMMANDS_PENDING_H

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

/*
** commands.h -- the main-menu commands whose actions belong to other
** features, as the dispatcher's command table calls them.
**
** Each is the whole action of its command, run after the dispatcher's
** security check, and returns 1 when the end-of-command pause follows, 0
** when it does not.  The commands that only hand over to a feature's own
** operation are defined in commands.cpp; the others are declared and
** defined with their features: CommandDoors and CommandDoorByName in
** doors/doors.h, CommandDos and CommandRemoteDos in doors/dosshell.h,
** CommandUserList, CommandUserSettings and CommandScanSelection in
** users/usercommands.h.
*/
#ifndef TARN_NODE_SESSION_COMMANDS_H
#define TARN_NODE_SESSION_COMMANDS_H

#include "doors/doors.h"
#include "doors/dosshell.h"
#include "users/usercommands.h"

int CommandBulletins();           /* B */
int CommandBbsList();             /* BB */
int CommandNodeChat();            /* CH, NO, CHAT, NODE */
int CommandWelcomeNews();         /* I */
int CommandPageSysop();           /* P, for a remote caller */
int CommandDropNode();            /* 11 */
int CommandSearchCallerLog();     /* 10 */
int CommandViewCallerLog();       /* 1 */
int CommandViewTextFile();        /* 4 */
int CommandLogOffNode();          /* 8 */

#endif

/*
** usercommands.h -- the caller's settings command, "Change What": his
** statistics once, then a menu of one-letter options that change his own
** record, until Enter alone saves it.
**
** Invariants:
**   1. Every option changes the in-memory record (Caller.User, or
**      ScanFlags for the scan marks) only; the record reaches the user file
**      through SaveUser when the caller leaves the menu with Enter.  A call
**      that ends inside the menu is closed out by the ending call, which
**      saves the record too.
**   2. The expert-mode and default-protocol options keep the security
**      levels of their main-menu commands (X and T): a caller below them
**      is refused and the field stays.
**   3. The password is changed only through ChangePassword (stored hashed)
**      and never shown.
**
** The main-menu actions of the user commands W, M, US and X are defined
** here as well.
*/
#ifndef TARN_NODE_USERS_USERCOMMANDS_H
#define TARN_NODE_USERS_USERCOMMANDS_H

/* The settings command (W). */
void UserSettings();

/* The main-menu commands W, M and US; 1 when the end-of-command pause
** follows. */
int CommandUserSettings();
int CommandScanSelection();
int CommandUserList();

/* X: expert mode on or off, and said. */
void ExpertModeCommand();

#endif

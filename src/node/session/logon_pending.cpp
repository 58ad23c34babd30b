/*
** logon_pending.cpp -- the features the logon hands over to that are not
** installed yet.  Each does nothing, as an absent feature would; see
** logon_pending.h.
*/
#include "session/logon_pending.h"

#include "terminal/page.h"

/* The automatic page: its mode is the page's own (1 invisible, 2 visible). */
void LogonPageSysop(int mode) { PageSysop(mode); }

void LogonMessageScan() {}

void LeavePasswordFailureMessage() {}

void RunNewUserQuestionnaire(const std::string &, const std::string &) {}

char ChooseTransferProtocol(const std::string &) { return 0; }

/*
** logon_pending.cpp -- the features the logon hands over to that are not
** installed yet.  Each does nothing, as an absent feature would; see
** logon_pending.h.
*/
#include "session/logon_pending.h"

void LogonPageSysop(int) {}

void RunLogonDoor(int) {}

void LogonMessageScan() {}

void LeavePasswordFailureMessage() {}

void RunNewUserQuestionnaire(const std::string &, const std::string &) {}

char ChooseTransferProtocol(const std::string &) { return 0; }

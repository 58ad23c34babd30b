/*
** logon_pending.cpp -- the features of logon_pending.h that are not
** installed yet.  Each does nothing, as an absent feature would.
*/
#include "session/logon_pending.h"

void LogonMessageScan() {}

void LeavePasswordFailureMessage() {}

void RunNewUserQuestionnaire(const std::string &, const std::string &) {}

char ChooseTransferProtocol(const std::string &) { return 0; }

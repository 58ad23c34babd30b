/*
** logon_pending.cpp -- the features of logon_pending.h that are not
** installed yet (each does nothing, as an absent feature would), and the
** message feature's logon scan and message to the sysop.
*/
#include "session/logon_pending.h"

#include "messages/comment.h"
#include "messages/reader.h"

void LogonMessageScan() { YourMailCommand(1); }

void LeavePasswordFailureMessage() { CommentToSysop("Password Failure"); }

void RunNewUserQuestionnaire(const std::string &, const std::string &) {}

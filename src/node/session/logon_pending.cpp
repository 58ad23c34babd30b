/*
** logon_pending.cpp -- what the logon hands to the features: the message
** feature's logon scan, the comment to the sysop and the new-user
** questionnaire.
*/
#include "session/logon_pending.h"

#include "info/questionnaire.h"
#include "messages/comment.h"
#include "messages/reader.h"

void LogonMessageScan() { YourMailCommand(1); }

void LeavePasswordFailureMessage() { CommentToSysop("Password Failure"); }

void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile) {
  RunQuestionnaire(script, answerFile, "New User Questionnaire");
}

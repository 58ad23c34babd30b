/*
** logon_pending.h -- what the logon and the registration hand to the
** features above them: the message feature's logon scan, the comment to
** the sysop after password failures, the new-user questionnaire.
**
** The logon calls these at the places where the features take over.
*/
#ifndef TARN_NODE_SESSION_LOGON_PENDING_H
#define TARN_NODE_SESSION_LOGON_PENDING_H

#include <string>

/* The message feature's scan in its logon form (the Y command's). */
void LogonMessageScan();

/* The comment to the sysop offered after password failures. */
void LeavePasswordFailureMessage();

/* The new-user questionnaire on its script, answers in answerFile. */
void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile);

#endif

/*
** logon_pending.h -- what the logon and the settings questions hand to
** features that are not installed on this node yet: the message feature's
** logon scan and its message to the sysop after password failures, the
** new-user questionnaire.
**
** Each does nothing (or answers "none") until its feature lands; they are
** called at the places where the features take over, so a feature that
** lands replaces only a body.
*/
#ifndef TARN_NODE_SESSION_LOGON_PENDING_H
#define TARN_NODE_SESSION_LOGON_PENDING_H

#include <string>

/* The message feature's scan in its logon form (the Y command's). */
void LogonMessageScan();

/* The message to the sysop offered after password failures. */
void LeavePasswordFailureMessage();

/* The new-user questionnaire on its script, answers in answerFile. */
void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile);

#endif

/*
** logon_pending.h -- what the logon hands to features that are not
** installed on this node yet: the sysop page, the logon door, the message
** feature's logon scan and its message to the sysop, the questionnaire and
** the transfer protocol chooser.
**
** Each hook does nothing (or answers "none") until its feature lands; the
** logon calls them at the places where the features take over, so a
** feature that lands replaces only a hook's body.
*/
#ifndef TARN_NODE_SESSION_LOGON_PENDING_H
#define TARN_NODE_SESSION_LOGON_PENDING_H

#include <string>

/* Page modes of the automatic page at logon. */
constexpr int PAGE_INVISIBLE_AUTO = 1;
constexpr int PAGE_VISIBLE_AUTO = 2;

/* The automatic page of a caller whose record asks for one. */
void LogonPageSysop(int mode);

/* The door of the caller's level, in its logon form. */
void RunLogonDoor(int door);

/* The message feature's scan in its logon form (the Y command's). */
void LogonMessageScan();

/* The message to the sysop offered after password failures. */
void LeavePasswordFailureMessage();

/* The new-user questionnaire on its script, answers in answerFile. */
void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile);

/* The file feature's protocol menu: a protocol letter, or 0 for none. */
char ChooseTransferProtocol(const std::string &prompt);

#endif

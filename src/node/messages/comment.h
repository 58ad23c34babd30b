/*
** comment.h -- the comment to the sysop: the O command, and the message
** offered after password failures and after a page nobody answered.
**
** A comment is a private message to the sysop in the main conference
** (conference 0), whatever conference the caller is in, so that the sysop
** finds every comment in one place.  It is never echoed.
*/
#ifndef TARN_NODE_MESSAGES_COMMENT_H
#define TARN_NODE_MESSAGES_COMMENT_H

#include <string>

/* A comment to the sysop with the subject given; an empty subject is
** asked.  Nothing is stored when the caller aborts or the main
** conference cannot be opened (the reason is shown). */
void CommentToSysop(const std::string &subject);

/* O: a comment to the sysop, its subject asked; the node shows the caller
** entering a message meanwhile. */
void CommentCommand();

/* The comment offered after three wrong passwords: subject "Password
** Failure", the caller without a record. */
void LeavePasswordFailureMessage();

#endif

/*
** entry.h -- message entry: the E and RE commands and the reply of the
** read prompt (the comment to the sysop, comment.h, enters through it).
**
** Entry asks the header (to, subject, private, echo), runs an editor on
** the text (the full-screen editor for ANSI callers who want it, the line
** editor otherwise), and stores the message with StoreMessage.  A call
** that ends while a message is being written keeps it as the caller's
** draft (draft.h), offered at his next E.
*/
#ifndef TARN_NODE_MESSAGES_ENTRY_H
#define TARN_NODE_MESSAGES_ENTRY_H

#include <string>

#include "messages/msgplace.h"

/* What an entry starts with. */
struct EntryStart {
  std::string To;                          /* empty: asked */
  std::string Subject;                     /* empty: asked; else offered as the default */
  int Private = -1;                        /* -1: asked */
  int32_t ReferTo = 0;                     /* the message answered */
  bool Quote = false;                      /* start with the quote question */
  const StoredMessage *Original = nullptr; /* the answered message */
  bool KeepDraft = true;                   /* a call that ends keeps the text */
  bool StaysHere = false;                  /* never echoed, the echo question not asked */
};

/* The whole entry in place: header, editor, save.  Returns the new
** message's number, or 0 when nothing was stored. */
int32_t EnterMessage(const MessagePlace &place, const EntryStart &start);

/* E: a new message in the current conference (the draft offered first);
** the node shows the caller entering a message meanwhile. */
void EnterCommand();

/* RE: answer a message of the current conference (RE 25, or asked). */
void ReplyCommand();

/* A reply to a message just read at the read prompt. */
void ReplyToMessage(const MessagePlace &place, const StoredMessage &original, bool quote);

/* Whether name (upper case) may receive mail here: ALL, the sysop, or a
** user of this system. */
bool KnownAddressee(const std::string &name);

/* The initials of a name as quoted lines carry them ("MJ" of MARY
** JONES); "XX" for a name without letters. */
std::string QuoteInitials(const std::string &name);

/* One quoted line: the initials, "> " and the line, cut to 72. */
std::string QuotedLine(const std::string &initials, const std::string &line);

#endif

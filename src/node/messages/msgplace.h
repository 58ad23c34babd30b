/*
** msgplace.h -- MessagePlace: the conference whose messages a command
** reads or writes, and the waiting line shown while another node holds
** its base.
**
** Reading and entry mostly work in the current conference, whose base the
** conference join keeps open; the your-mail scan also reads the other
** conferences the caller scans, each opened for the time it is read.
** Invariant: Base is open for reading and writing while the place is used.
*/
#ifndef TARN_NODE_MESSAGES_MSGPLACE_H
#define TARN_NODE_MESSAGES_MSGPLACE_H

#include <string>

#include "messages/msgstore.h"
#include "records/conference_record.h"

struct MessagePlace {
  MessageBase *Base = nullptr;
  int Conference = 0;
  ConferenceRecord Record;
};

/* The current conference as a place. */
MessagePlace CurrentMessagePlace();

/* Conference c as a place of its own: its record read and its base opened
** into *base.  false (with the reason shown) when it cannot be opened. */
bool OpenMessagePlace(int c, MessageBase *base, MessagePlace *place);

/* Conference c as a place: the current conference's own base, or c's
** opened into *other.  false when c cannot be opened. */
bool PlaceOfConference(int c, MessageBase *other, MessagePlace *place);

/* The end of a place from PlaceOfConference: *other closed if it was used. */
void LeavePlace(const MessagePlace &place, MessageBase *other);

/* The argument of a message command: its first word after the command
** (K 25), else the answer to the question (green, one line end before);
** empty when the caller gave none. */
std::string CommandArgument(const std::string &prompt, int maxlen, const std::string &dflt);

/* The waiting line of the lock protocol ("SysOp: Message File is Locked by
** other Node.  Waiting ...", ending with a carriage return only). */
void ShowMessageBaseLocked(void *context);

/* The caller as a reader of messages. */
MessageReader CallerAsReader();

/* What a caller is told of a base that contradicts itself; netxchg and
** msgview say the same first words. */
extern const char *const MESSAGE_BASE_DAMAGED;

/* MESSAGE_BASE_DAMAGED in red and a caller log line: the answer to a base that contradicts itself (nothing is written
** to it). */
void ReportDamagedBase(const MessagePlace &place);

/* Whether conference c takes echo mail (its record's EchoMail flag). */
bool IsEchoConference(const ConferenceRecord &c);

/* The text of a message as it may be shown: control characters (and ESC
** unless the conference allows it) become blanks, so that nothing a
** writer typed moves the reader's cursor. */
std::string ShownMessageText(const std::string &text, bool allowEsc);

#endif

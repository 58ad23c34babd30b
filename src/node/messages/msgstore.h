/*
** msgstore.h -- the message operations every reader and writer of a
** conference's messages shares: who may see a message, walking the index,
** reading one message whole, adding one under the lock, killing one.
**
** The command prompt's readers (reader.cpp, scan, your mail), the message
** entry and the offline mail all go through these, so that a message is
** judged and stored the same way wherever it is read or written.  Nothing
** here prints or asks: the callers do.
**
** Invariants:
**   1. A private message's text leaves this file only for its sender, its
**      addressee and callers at or above the sysop level (MayReadMessage);
**      the walk hands out index entries, never text.
**   2. Every change to a base (StoreMessage, KillMessage, MarkReceived)
**      holds its lock for the whole update (AcquireMessageBase) and
**      releases it before returning.
**   3. A base that contradicts its invariants is reported
**      (MSGBASE_CORRUPT) and never written.
*/
#ifndef TARN_NODE_MESSAGES_MSGSTORE_H
#define TARN_NODE_MESSAGES_MSGSTORE_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/msgbase.h"
#include "records/msgwalk.h"

/* Longest name, subject and line of a message. */
constexpr size_t MESSAGE_NAME_MAX = 25;
constexpr size_t MESSAGE_SUBJECT_MAX = 25;
constexpr size_t MESSAGE_LINE_MAX = 72;
constexpr int MESSAGE_LINES_MAX = 150;

/* The addressee of a message to everyone. */
extern const char *const MESSAGE_TO_ALL;

/* A message as a reader gets it. */
struct StoredMessage {
  int32_t Number = 0;
  MessageIndexEntry Entry;
  MessageHeader Header;
  std::vector<std::string> Lines;
};

/* A message to be added: what the writer chose. */
struct NewMessage {
  std::string From, To, Subject;
  std::string Password; /* empty: none */
  int Private = 0;
  int Echo = 0;
  int32_t ReferTo = 0;
  std::vector<std::string> Lines;
};

/* Who reads: the name as stored (upper case) and the level. */
struct MessageReader {
  std::string Name;
  int Level = 0;
  int SysopLevel = 100;
};

/* Whether name is the message's sender or addressee (names compared in
** upper case, trailing blanks ignored). */
bool IsFromReader(const MessageIndexEntry &e, const std::string &name);
bool IsToReader(const MessageIndexEntry &e, const std::string &name);

/* Whether the reader may see the text of the message of entry e. */
bool MayReadMessage(const MessageIndexEntry &e, const MessageReader &r);

/* Whether the reader may kill it: his own (sent or addressed to him), or
** any at the sysop level. */
bool MayKillMessage(const MessageIndexEntry &e, const MessageReader &r);

/* Whether the message has a password (the reader asks for it with
** AskClearPassword). */
bool HasMessagePassword(const MessageHeader &h);

/* The walks of msgwalk.h with block 0 read afresh first: WalkMessages
** visits the active messages' entries from first towards last, as
** WalkIndex does all of them. */
int32_t WalkMessages(MessageBase *b, int32_t first, int32_t last, const MessageVisitor &visit);

/* Read block 0 afresh (another node may have added messages since), even
** while a writer holds the lock.  MSGBASE_OK or MSGBASE_FAILED. */
int FreshBaseHeader(MessageBase *b);

/* Message m whole, block 0 read afresh first.  MSGBASE_OK; MSGBASE_NOT_FOUND (no such number),
** MSGBASE_FAILED (killed), MSGBASE_CORRUPT (entry and header disagree or
** the text cannot be read). */
int ReadStoredMessage(MessageBase *b, int32_t m, StoredMessage *out);

/* The lowest and highest numbers a reader can ask for (0, 0 when empty),
** read afresh from block 0. */
int MessageRange(MessageBase *b, int32_t *low, int32_t *high);

/* Add a message under the lock: date and time now, names upper case and
** cut to their widths, the password hashed, lines cut to 72.  *number
** gets its number.  The results of AppendMessage, or MSGBASE_CORRUPT when
** the base is damaged.  wait shows the waiting line while another node
** holds the base. */
int StoreMessage(MessageBase *b, const NewMessage &m, int32_t *number, MessageBaseWaitFn wait, void *context);

/* Mark message m killed in its header and index entry, under the lock.
** MSGBASE_OK, MSGBASE_NOT_FOUND, MSGBASE_FAILED (killed already),
** MSGBASE_CORRUPT. */
int KillMessage(MessageBase *b, int32_t m, MessageBaseWaitFn wait, void *context);

/* Note in message m's header that its addressee read it now, once. */
int MarkReceived(MessageBase *b, int32_t m, MessageBaseWaitFn wait, void *context);

#endif

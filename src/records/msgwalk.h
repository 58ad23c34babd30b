/*
** msgwalk.h -- reading a message base in large pieces, for every walk
** over many of its messages: the index a slice at a time, the .DAT
** through a window of a megabyte.  The node's readers (new mail, scans,
** threads, the text search, offline mail) and the sysop's check, pack,
** rebuild and listing all walk through these, so that a walk costs a few
** reads per thousand messages instead of two per message.
**
** A walk reads what b->Header counts, as the caller read it: a node reads
** block 0 afresh first (another node may have added messages), the pack
** and the rebuild walk the header they read under the lock.  Nothing here
** takes the lock or writes.
*/
#ifndef TARN_RECORDS_MSGWALK_H
#define TARN_RECORDS_MSGWALK_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/msgbase.h"

/* Visit the index entries from number first towards last (either
** direction, both included, kept inside LowMessage..HighMessage of
** b->Header), reading the index a slice at a time; the visitor returns
** false to stop.  Killed messages' entries are visited too, unless only
** the active ones are asked for.  Returns the number where it stopped,
** or 0 when it ran out: at last, or where the index ends before the
** header says. */
typedef std::function<bool(int32_t number, const MessageIndexEntry &e)> MessageVisitor;
enum class WalkEntries { All, Active };
int32_t WalkIndex(MessageBase *b, int32_t first, int32_t last, const MessageVisitor &visit,
                  WalkEntries which = WalkEntries::All);

/* A window on the .DAT for reading many messages in file order: the file
** is read a megabyte at a time instead of twice per message. */
struct MessageWindow {
  std::vector<uint8_t> bytes;
  int64_t offset = 0; /* file offset of bytes[0] */
};

/* The header at block, whatever its number, through the window.  false
** when the file holds no whole block there. */
bool WindowBlock(MessageBase *b, MessageWindow *w, int64_t block, MessageHeader *h);

/* Only the MessageNumber and ReferTo of the header at block, through the
** window: a thread's walk looks at nothing else of a million headers.
** false when the file holds no whole block there. */
bool WindowReplyLink(MessageBase *b, MessageWindow *w, int64_t block, int32_t *number, int32_t *referTo);

/* The header at block, through the window.  false when it cannot be
** read or holds no message of number m. */
bool WindowHeader(MessageBase *b, MessageWindow *w, int32_t m, int32_t block, MessageHeader *h);

/* The raw text behind the header h at block: TextBlocks x 150 bytes,
** fewer where the file ends first (none past its end). */
void WindowText(MessageBase *b, MessageWindow *w, int64_t block, const MessageHeader &h, std::string *rawText);

/* WindowHeader, and when it holds message m, its raw text (WindowText). */
bool WindowMessage(MessageBase *b, MessageWindow *w, int32_t m, int32_t block, MessageHeader *h, std::string *rawText);

#endif

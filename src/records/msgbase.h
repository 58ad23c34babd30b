/*
** msgbase.h -- the message base files of a conference: opening, the lock
** protocol between nodes and the converter, the record reads and writes,
** adding a message, reading one back and walking the index.  The record
** layouts are in msgrecords.h.
**
** Several nodes and netxchg use one base at once, on one machine or over a
** network file system.  Writers serialise through an exclusive region lock
** on bytes 0-149 of the .DAT (block 0, the base header); readers do not
** lock.
**
** Lock protocol (AcquireMessageBase):
**   1. ReadBaseHeader.  It fails while another process holds the lock
**      (Linux locks are advisory, so the lock is tested before the read).
**      On failure the read is tried again after a short sleep (1 ms,
**      backing off to 10 ms); the caller's waiting line is shown at the
**      first failure and then every half second while the wait lasts.
**   2. After a successful read, take the lock in one attempt; when another
**      process took it in between, go back to step 1.
**   3. Holding the lock, read the base header again and work with those
**      values; write the base header before the lock is released.
**      A base packed meanwhile (new files in the place of the open ones,
**      msgpack.h) is opened anew and the protocol starts again.
**
** Invariants of a base (checked by CheckMessageBase, msgcheck.h):
**   1. LowMessage <= every stored number <= HighMessage; the index holds
**      exactly HighMessage - LowMessage + 1 entries (none while empty).
**   2. The index entry of message m names the block of the header whose
**      MessageNumber is m, and its To, From, Private, Active and Subject
**      equal the header's.
**   3. NextFreeBlock is one past the last block used: the last message's
**      header block + TextBlocks + 1; the .DAT holds no byte past block
**      NextFreeBlock - 1 (the last block itself may end early).
**
** Surviving a writer that dies in the middle (killed, crashed, power kept):
** the base header in block 0 is the commit record of an append.
** AppendMessage writes, in this order,
**   a. the message header and its whole text, in one write at block
**      NextFreeBlock (past everything the base header counts);
**   b. the index entry of the new number (past the last counted entry);
**   c. block 0 with the new NextFreeBlock and HighMessage: from here on
**      the message exists;
**   d. HasReplies of the message it answers.
** A writer that dies before c leaves bytes past the counted ends of both
** files and nothing else.  Every writer, right after it has taken the lock
** and read the header (step 3), cuts both files back to their counted
** ends (RepairMessageBaseTail), so the half-written message is absent
** and the next append starts on clean ends; a writer that died between c
** and d left a complete message whose reply mark is finished then too.
** A reader that meets the index entry of an uncommitted message in the
** meantime finds its header and text complete, because they were written
** first.
**
** Damage is told apart from such leftovers before anything is cut
** (CheckBaseEnds): a dead writer leaves at most one index entry past the
** counted end, naming block NextFreeBlock, and at most one message past
** block NextFreeBlock - 1, carrying number HighMessage + 1; and the last
** counted message still ends at NextFreeBlock.  A base header that says
** anything else (one bad byte in block 0 can count 16 messages of 40) is
** damage: the base is refused with "Tarnwick Message Base is Damaged!"
** and nothing is written, until the sysop rebuilds the header from the
** messages themselves (msgrepair.h).  The same order keeps a base sound when a write fails (disk
** full): AppendMessage cuts the tails back itself and reports failure.
*/
#ifndef TARN_RECORDS_MSGBASE_H
#define TARN_RECORDS_MSGBASE_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/msgrecords.h"

/* Status results. */
constexpr int MSGBASE_OK = 0;
constexpr int MSGBASE_FAILED = 1;       /* read refused (locked) or failed */
constexpr int MSGBASE_CORRUPT = 2;      /* the files contradict the invariants */
constexpr int MSGBASE_TOO_LONG = 3;     /* text beyond 255 blocks */
constexpr int MSGBASE_WRITE_FAILED = 4; /* a write was short (disk full) */
constexpr int MSGBASE_FULL = 5;         /* numbers or blocks would overflow */
constexpr int MSGBASE_NOT_FOUND = -1;   /* no index entry for that number */

/* What OpenMessageBase could not open. */
constexpr int MSGBASE_DAT_FAILED = 1;
constexpr int MSGBASE_NDX_FAILED = 2;

/* An open message base and the in-memory copy of its base header. */
struct MessageBase {
  DosFile Dat;
  DosFile Ndx;
  MessageBaseHeader Header;
  int Locked = 0;     /* this process holds the lock on block 0 */
  std::string Prefix; /* as opened */
  int ForWriting = 0; /* opened read/write */
  std::string Damage; /* what the last check found wrong, for the sysop */
};

/* Shows the waiting line while the base is held by another process: the
** node prints it with Print, netxchg on standard output.  Called at the
** first failed attempt and every half second after. */
typedef void (*MessageBaseWaitFn)(void *context);

/* Open prefix.DAT and prefix.NDX read/write, deny none, creating them when
** missing; a new or empty .DAT gets a new base header (written under the
** lock).  With forWriting 0 both are opened read-only and nothing is
** created.  Returns MSGBASE_OK, MSGBASE_DAT_FAILED or MSGBASE_NDX_FAILED.
** The in-memory header is set to that of a new base. */
int OpenMessageBase(MessageBase *b, const std::string &prefix, int forWriting);

/* When the sysop's pack has put new files in the place of the open ones,
** open the new ones (the old ones hold the base as it was before the
** pack).  true when the base was opened anew; a failure leaves it closed. */
bool RefreshMessageBase(MessageBase *b);

/* Close both files; a lock held goes with them. */
void CloseMessageBase(MessageBase *b);

/* Read the four longs of block 0 into b->Header.  MSGBASE_FAILED while
** another process holds the lock or when block 0 cannot be read. */
int ReadBaseHeader(MessageBase *b);

/* Read block 0 as a reader that does not take part in the lock (a sysop's
** viewer): an empty .DAT reads as a new base.  MSGBASE_OK or
** MSGBASE_FAILED (shorter than the four longs). */
int PeekBaseHeader(MessageBase *b);

/* Write block 0: the four longs of b->Header and 134 zero bytes. */
int WriteBaseHeader(MessageBase *b);

/* Lock or unlock bytes 0-149 of the .DAT, in one attempt. */
int LockMessageBase(MessageBase *b);
void UnlockMessageBase(MessageBase *b);

/* Step 1 of the protocol alone: read the base header until it succeeds,
** calling wait (when not null) while it fails.  Returns
** MSGBASE_OK, or MSGBASE_CORRUPT for a .DAT too short to hold a header. */
int WaitForMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context);

/* The whole protocol: on MSGBASE_OK the lock is held, b->Header is the
** header read under it and the tails are repaired.  MSGBASE_CORRUPT (the
** lock released, nothing written, b->Damage saying why) when the base
** contradicts its invariants. */
int AcquireMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context);

/* The protocol up to holding the lock, with b->Header read under it, but
** no check and no repair: for the sysop's rebuild of a damaged base
** (msgrepair.h).  MSGBASE_OK, or MSGBASE_CORRUPT (the lock released)
** when the .DAT cannot hold a header. */
int HoldMessageBase(MessageBase *b, MessageBaseWaitFn wait, void *context);

/* What lies past block NextFreeBlock - 1 of the .DAT that a writer that
** died in the middle cannot have left, or empty.  Such a writer leaves at
** most one message, header and text, whose header (when it got that far)
** carries the number HighMessage + 1 and the TextBlocks it wrote. */
std::string LeftoverProblem(MessageBase *b);

/* Whether the ends of both files are what b->Header describes, allowing
** the leftovers of a writer that died (above).  Reads only.  MSGBASE_OK,
** or MSGBASE_CORRUPT with b->Damage saying what does not fit, e.g. "the
** last message, 40, ends before block 201, but NextFreeBlock is 65". */
int CheckBaseEnds(MessageBase *b);

/* Cut the .NDX and .DAT back to what b->Header counts and finish the reply
** mark of the last message.  The lock must be held.  MSGBASE_OK;
** MSGBASE_CORRUPT, nothing cut, when CheckBaseEnds refuses the base;
** MSGBASE_WRITE_FAILED when a file cannot be cut. */
int RepairMessageBaseTail(MessageBase *b);

/* Message header at block b (1 <= block < NextFreeBlock is not checked:
** the caller's index entry may be older than its copy of the header). */
int ReadMessageHeader(MessageBase *b, int32_t block, MessageHeader *h);
int WriteMessageHeader(MessageBase *b, int32_t block, const MessageHeader &h);

/* Index entry of message m.  MSGBASE_NOT_FOUND when m lies below
** LowMessage or at or past the end of the index. */
int ReadIndexEntry(MessageBase *b, int32_t m, MessageIndexEntry *e);
int WriteIndexEntry(MessageBase *b, int32_t m, const MessageIndexEntry &e);

/* Entries in the index (file length / 84). */
int32_t IndexEntryCount(MessageBase *b);

/* Index entries the header counts (HighMessage - LowMessage + 1, 0 for an
** empty base), or -1 when its numbers make no sense. */
int64_t CountedEntries(const MessageBaseHeader &h);

/* Message m's index entry and the header it names.  MSGBASE_OK;
** MSGBASE_NOT_FOUND when the index has no entry m; MSGBASE_CORRUPT (*e
** read) when the entry names a block that holds no header of number m. */
int ReadIndexedHeader(MessageBase *b, int32_t m, MessageIndexEntry *e, MessageHeader *h);

/* Add a message: the base must be held (AcquireMessageBase).  Fills in
** MessageNumber, Active, HasReplies and TextBlocks of *h and advances
** b->Header, writing it before returning.  MSGBASE_TOO_LONG (nothing
** written) when the text needs more than 255 blocks; MSGBASE_FULL when
** the message number or block count would pass 2^31; MSGBASE_WRITE_FAILED
** when a write fails, the base being left as it was. */
int AppendMessage(MessageBase *b, MessageHeader *h, const std::vector<std::string> &lines);

/* The text of the message whose header (at block) is h.  Reads TextBlocks
** x 150 bytes, fewer when the file ends first.  MSGBASE_OK, or
** MSGBASE_FAILED when nothing could be read.  *complete, when given, tells
** whether the text ends with its 0x02 inside those blocks. */
int ReadMessageText(MessageBase *b, int32_t block, const MessageHeader &h, std::vector<std::string> *lines,
                    bool *complete = nullptr);

/* Message m as a reader sees it: index entry, header and text.  Returns
** MSGBASE_OK; MSGBASE_NOT_FOUND past the index; MSGBASE_FAILED when the
** entry is not active (readers skip it: e holds the entry); MSGBASE_CORRUPT
** when the entry names a block that holds no header of number m. */
int ReadMessage(MessageBase *b, int32_t m, MessageIndexEntry *e, MessageHeader *h, std::vector<std::string> *lines);

/* Test seam: when set, AppendMessage calls it after each of its writes
** (1 header and text, 2 index entry, 3 base header, 4 reply mark).  A test
** kills the writer there; nothing else sets it. */
extern void (*MessageBaseAppendHook)(int step);

#endif

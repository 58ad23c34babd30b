/*
** msgrepair.h -- rebuilding a damaged base's header and index from the
** messages themselves, for the sysop's msgview /B.
**
** A base whose header does not fit its files is refused by every writer
** (CheckBaseEnds, msgbase.h) and nothing is cut; only this explicit
** repair writes such a base.  The messages in the .DAT are the truth:
** their headers carry their numbers and the blocks their texts take.
**
** The rebuild holds the base's lock like any writer.  It walks the chain
** of messages from the first (block 1, or the block that index entry 0
** names when maintenance left older blocks in front) while each block
** holds a header numbered one past the last, whose text ends inside its
** blocks.  Past the last such message the .DAT may hold what a writer
** that died leaves (CheckBaseEnds' rule); anything more means messages the
** walk cannot reach, and the rebuild refuses, writing nothing, rather than
** cut them off.  Then, in this order: the index entries that differ from
** their headers, the index's length, the reply marks the chain asks for,
** block 0 (NextFreeBlock, HighMessage, LowMessage from the chain;
** LastExported kept when it lies in range, else HighMessage), and last
** the dead writer's leftovers are cut.  A rebuild that is stopped
** midway leaves block 0 as it was, so the base is still refused and the
** rebuild can run again.
*/
#ifndef TARN_RECORDS_MSGREPAIR_H
#define TARN_RECORDS_MSGREPAIR_H

#include <string>

#include "records/msgbase.h"

struct RebuildReport {
  MessageBaseHeader Before, After;
  int32_t Messages = 0;         /* messages found in the chain */
  int32_t EntriesRewritten = 0; /* index entries that differed */
  int32_t RepliesMarked = 0;    /* HasReplies set where a reply pointed */
  int64_t BytesCut = 0;         /* a dead writer's leftovers */
  std::string Problem;          /* why nothing was written */
};

/* Rebuild the base open in b (opened for writing).  MSGBASE_OK with the
** report filled in; MSGBASE_CORRUPT, nothing written, with
** report->Problem; MSGBASE_WRITE_FAILED when a write failed midway (block
** 0 is then as it was). */
int RebuildMessageBase(MessageBase *b, RebuildReport *report, MessageBaseWaitFn wait, void *context);

/* The report as the sysop reads it, one line without its end. */
std::string DescribeRebuild(const std::string &prefix, const RebuildReport &r);

#endif

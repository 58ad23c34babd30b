/*
** msgpack.h -- packing a message base: killed messages leave the files,
** for the sysop's maintenance (the node's command 3 and msgview /P).
**
** The pack holds the base's lock from start to end and writes the packed
** base into new files (prefix.DAT$ and prefix.NDX$), which then take the
** place of the old ones, the index first.  A process that has the old
** files open keeps reading the base as it was; a writer waiting for the
** lock finds, once it has it, that the files were replaced and opens the
** new ones (AcquireMessageBase), so no message is written into a file
** that is gone.
**
** Without renumbering every message keeps its number, so that callers'
** last-read pointers, replies and the export mark stay right: killed
** messages before the first active one leave the base (LowMessage rises),
** and a killed message among active ones keeps its header and loses its
** text.  Renumbering numbers the active messages 1, 2, ... and carries
** ReferTo and LastExported over to the new numbers; last-read pointers of
** callers then point at other messages.
*/
#ifndef TARN_RECORDS_MSGPACK_H
#define TARN_RECORDS_MSGPACK_H

#include <string>

#include "records/msgbase.h"

struct PackReport {
  int32_t Kept = 0;    /* active messages */
  int32_t Dropped = 0; /* killed messages whose blocks were freed */
  int64_t BlocksBefore = 0, BlocksAfter = 0;
  std::string Problem; /* why a damaged base was left alone */
};

/* Pack the base open in b (opened for writing).  MSGBASE_OK;
** MSGBASE_CORRUPT (nothing changed, *report says why) for a base that
** contradicts its invariants; MSGBASE_WRITE_FAILED when the new files
** could not be written or put in place (the old base stays). */
int PackMessageBase(MessageBase *b, bool renumber, PackReport *report, MessageBaseWaitFn wait, void *context);

#endif

/*
** msgcheck.h -- checking a message base against its invariants (listed in
** msgbase.h), for the sysop's viewer and the tests.  Reads only.
*/
#ifndef TARN_RECORDS_MSGCHECK_H
#define TARN_RECORDS_MSGCHECK_H

#include <string>

#include "records/msgbase.h"

/* Check the open base against b->Header (read it first).  MSGBASE_OK, or
** MSGBASE_CORRUPT with the first contradiction found described in
** *problem, e.g. "message 12: index names block 40, which holds message
** 11".  Every text must end with its 0x02 inside its TextBlocks, and a
** message that a later one answers must have HasReplies set.  Run it
** holding the lock, or on a base nobody writes: a writer in the middle of
** an append has bytes past the counted ends. */
int CheckMessageBase(MessageBase *b, std::string *problem);

#endif

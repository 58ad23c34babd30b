/*
** quickfile.h -- 6, the sysop's quick file editor: a file found by its
** name in a directory (6 DIR1 FILE.ZIP, or asked), its record shown, its
** description lines changed, the file moved to another directory, or
** deleted from the file base (and, asked separately, from the disk).
**
** Invariants:
**   1. A save carries only the fields the sysop changed into the record
**      as it is at that moment, under the file base's lock; a record that
**      holds another file by then is not written.
**   2. A deleted file keeps its record (the file base has no holes) with
**      DeleteFlag set: no listing, search or flag finds it again.
*/
#ifndef TARN_NODE_SYSOP_QUICKFILE_H
#define TARN_NODE_SYSOP_QUICKFILE_H

/* The 6 command.  Returns 1: the end-of-command pause follows. */
int QuickFileEditor();

#endif

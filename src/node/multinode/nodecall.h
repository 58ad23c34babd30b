/*
** nodecall.h -- the node call file: how each node's call came (telnet,
** ssh, web) and the caller's address, for the who's-on-line list.  The
** record's layout and where the file is: records/node_call_record.h.
**
** The node opens (or creates) the file with the node information file;
** a node that cannot open it still serves its call, and the list then
** shows no way and no address.  Each node writes only its own record,
** under a lock of the record's bytes as the node records are written.
*/
#ifndef TARN_NODE_MULTINODE_NODECALL_H
#define TARN_NODE_MULTINODE_NODECALL_H

#include "records/node_call_record.h"

/* Open the file beside the node information file, creating it when it
** does not exist.  Failure is quiet: the file only adds to the list. */
void OpenNodeCallFile();

/* The call's start: how this call came and from where into the own
** record (a local or serial call writes it blank). */
void WriteOwnNodeCall();

/* The call's end: the own record blanked. */
void ClearOwnNodeCall();

/* Record of node (1 ... 99) into *r.  False when the file is not open or
** does not hold the whole record; *r is then unchanged. */
bool ReadNodeCallOf(int node, NodeCallRecord *r);

#endif

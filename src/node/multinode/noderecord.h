/*
** noderecord.h -- the node information file: opening it, reading and
** writing node records in it.  The record's layout is
** records/node_record.h.
**
** Who writes which field:
**
**   FIELD            OWNER
**   Status           the node itself (partial write)
**   ChatPaged        other nodes
**   PageBell         the node (whole write)
**   BeepsOn          the node (whole write)
**   LastEventDate    the node, "MM/DD/YY"
**   LastEventTime    the node, "HH:MM"
**   UserName         the node itself (partial write)
**   RemoteCommand    other nodes: 1 log off, 2 lock out
**   DoorName         the node itself (partial write)
**   DropToDos        other nodes or the sysop
**   LastEventNumber  the node
**   SysopPaged       the node itself (partial write)
**
** A partial write touches only the fields the node owns in its routine
** updates (Status, UserName, DoorName, SysopPaged) and skips the rest, so
** that a request another node wrote a moment earlier is never lost.
*/
#ifndef TARN_NODE_MULTINODE_NODERECORD_H
#define TARN_NODE_MULTINODE_NODERECORD_H

#include "records/node_record.h"

/* Open the node information file at start-up, creating it with 99 blank
** records when it does not exist, take the node's running lock
** (records/node_record.h) for the rest of the run, and prepare the own
** record in the buffer (Status 'm', requests cleared).  Fatal "Cannot Open
** Node Information File" when neither works, "Node n is Already Running"
** when another program holds the lock.  The node call file beside it
** (multinode/nodecall.h) is opened with it. */
void OpenNodeInformationFile();

/* True when node's program runs: it holds its running lock (this node:
** the file is open). */
bool NodeIsRunning(int node);

/* Leaving the program for a door (exit mode): the running lock stays held
** by a keeper until the node's next run takes it over, the node's batch
** procedure (the program's parent) ends, or the caller's time is over. */
void KeepRunningLockWhileAway();

/* Record of node (1 ... 99) into *r: the one read of a node record from
** the file.  False when the file does not hold the whole record (a short
** file, a node number out of range, no file open); *r is then unchanged.
** The record of a node that does not run reads as not running (Status 0,
** no caller, no door) whatever it says: a killed node's caller is gone
** for the who's-on-line list, the logon check and chat alike.  Reading
** another node's record into a record of the caller's own leaves the
** node's record buffer as it is. */
bool ReadNodeOf(int node, NodeRecord *r);

/* Read record index (node number - 1) into the buffer.  A read beyond the
** end of the file leaves the buffer unchanged. */
void ReadNodeRecord(int index);

/* Write the buffer to record index, whole or only the owner's fields. */
void WriteNodeRecord(int index, bool whole);

/* The own record's index. */
int OwnNodeIndex();

/* Reset the own record and write it whole, and blank the own record of
** the node call file (every exit except a door). */
void ResetOwnNodeRecord();

/* The request fields other nodes write (ChatPaged, RemoteCommand,
** DropToDos) taken from a copy of the own record read from disk into the
** buffer; the fields the node keeps itself stay as the buffer has them. */
void TakeNodeRequests(const NodeRecord &disk);

/* Write the own record whole (its settings and event fields) without
** putting back an old value of the fields other nodes write: a page, a
** log-off or a stop asked for since the last look stays for the next. */
void WriteOwnNodeRecordKeepingRequests();

/* The idle status of the own record: 'd' (available for chat) when
** ChatAvailable is set and the caller's level reaches the node chat
** command's, else 'e'. */
uint8_t IdleStatus();

/* The idle status into the buffer (not written). */
void SetIdleStatus();

/* Status into the buffer, written with the owner's partial write. */
void WriteOwnStatus(uint8_t status);

#endif

/*
** noderecord.h -- the node information file: one 73-byte NodeRecord per
** node, record of node n at (n - 1) x 73, created with 99 records.
**
**   OFFSET WIDTH FIELD            OWNER
**        0     1 Status           the node itself (partial write)
**        1     1 ChatPaged        other nodes
**        2     1 PageBell         the node (whole write)
**        3     1 BeepsOn          the node (whole write)
**        4     9 LastEventDate    the node, "MM/DD/YY"
**       13     6 LastEventTime    the node, "HH:MM"
**       19    26 UserName         the node itself (partial write)
**       45     1 RemoteCommand    other nodes: 1 log off, 2 lock out
**       46    21 DoorName         the node itself (partial write)
**       67     2 DropToDos        other nodes or the sysop
**       69     2 LastEventNumber  the node
**       71     2 SysopPaged       the node itself (partial write)
**
** A partial write touches only the fields the node owns in its routine
** updates (Status, UserName, DoorName, SysopPaged) and skips the rest, so
** that a request another node wrote a moment earlier is never lost.
*/
#ifndef TARN_NODE_MULTINODE_NODERECORD_H
#define TARN_NODE_MULTINODE_NODERECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t NODE_RECORD_SIZE = 73;
constexpr int NODE_FILE_RECORDS = 99;

namespace NodeOffset {
constexpr size_t Status = 0, ChatPaged = 1, PageBell = 2, BeepsOn = 3, LastEventDate = 4,
                 LastEventTime = 13, UserName = 19, RemoteCommand = 45, DoorName = 46,
                 DropToDos = 67, LastEventNumber = 69, SysopPaged = 71;
}
static_assert(NodeOffset::SysopPaged + 2 == NODE_RECORD_SIZE, "NodeRecord is 73 bytes");

struct NodeRecord {
  uint8_t Status = 0;
  uint8_t ChatPaged = 0;
  uint8_t PageBell = 1;
  uint8_t BeepsOn = 0;
  std::string LastEventDate = "00/00/00";
  std::string LastEventTime = "00:00";
  std::string UserName;
  uint8_t RemoteCommand = 0;
  std::string DoorName;
  int16_t DropToDos = 0;
  int16_t LastEventNumber = 0;
  int16_t SysopPaged = 0;
};

void EncodeNodeRecord(const NodeRecord &r, uint8_t out[NODE_RECORD_SIZE]);
void DecodeNodeRecord(const uint8_t in[NODE_RECORD_SIZE], NodeRecord *r);

/* A blank record as the file is created with. */
NodeRecord BlankNodeRecord();

/* Open the node information file at start-up, creating it with 99 blank
** records when it does not exist, and prepare the own record in the buffer
** (Status 'm', requests cleared).  Fatal "Cannot Open Node Information
** File" when neither works. */
void OpenNodeInformationFile();

/* Read record index (node number - 1) into the buffer.  A read beyond the
** end of the file leaves the buffer unchanged. */
void ReadNodeRecord(int index);

/* Write the buffer to record index, whole or only the owner's fields. */
void WriteNodeRecord(int index, bool whole);

/* The own record's index. */
int OwnNodeIndex();

/* Reset the own record and write it whole (every exit except a door). */
void ResetOwnNodeRecord();

/* Write the own record whole (its settings and event fields) without
** putting back an old value of the fields other nodes write: a page, a
** log-off or a stop asked for since the last look stays for the next. */
void WriteOwnNodeRecordKeepingRequests();

/* The idle status of the own record in the buffer (not written): 'd'
** (available for chat) when ChatAvailable is set and the caller's level
** reaches the node chat command's, else 'e'. */
void SetIdleStatus();

#endif

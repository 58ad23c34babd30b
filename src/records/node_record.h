/*
** node_record.h -- the NodeRecord of the node information file: its
** layout, its encoding and the status texts of a record.
**
** The file holds one 73-byte record per node, record of node n at
** (n - 1) x 73, and is created with 99 blank records.  The node program
** reads and writes it (multinode/noderecord.h owns the file operations
** and which node owns which field); the setup tool creates it and shows
** it.  Layout (little-endian, texts NUL-terminated inside their width):
**
**   OFFSET WIDTH FIELD            TYPE
**        0     1 Status           byte: 0 not running, a letter, or a
**                                 node chat channel number
**        1     1 ChatPaged        byte
**        2     1 PageBell         byte flag
**        3     1 BeepsOn          byte flag
**        4     9 LastEventDate    text "MM/DD/YY"
**       13     6 LastEventTime    text "HH:MM"
**       19    26 UserName         text
**       45     1 RemoteCommand    byte: 1 log off, 2 lock out
**       46    21 DoorName         text
**       67     2 DropToDos        int16
**       69     2 LastEventNumber  int16
**       71     2 SysopPaged       int16
*/
#ifndef TARN_RECORDS_NODE_RECORD_H
#define TARN_RECORDS_NODE_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t NODE_RECORD_SIZE = 73;
constexpr int NODE_FILE_RECORDS = 99;

namespace NodeOffset {
constexpr size_t Status = 0, ChatPaged = 1, PageBell = 2, BeepsOn = 3, LastEventDate = 4, LastEventTime = 13,
                 UserName = 19, RemoteCommand = 45, DoorName = 46, DropToDos = 67, LastEventNumber = 69,
                 SysopPaged = 71;
}
namespace NodeWidth {
constexpr size_t LastEventDate = 9, LastEventTime = 6, UserName = 26, DoorName = 21;
}
static_assert(NodeOffset::LastEventDate + NodeWidth::LastEventDate == NodeOffset::LastEventTime);
static_assert(NodeOffset::LastEventTime + NodeWidth::LastEventTime == NodeOffset::UserName);
static_assert(NodeOffset::UserName + NodeWidth::UserName == NodeOffset::RemoteCommand);
static_assert(NodeOffset::DoorName + NodeWidth::DoorName == NodeOffset::DropToDos);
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
/* Never fails: a record is what its bytes say. */
void DecodeNodeRecord(const uint8_t in[NODE_RECORD_SIZE], NodeRecord *r);

/* A blank record as the file is created with. */
NodeRecord BlankNodeRecord();

/* Byte offset in the file of record index (node number - 1). */
int64_t NodeRecordOffset(int index);

/* ------------------------------------------------ locks of the file */

/* While it runs, node n holds an exclusive lock on one byte of the file
** far past the records, NodeRunningLockOffset(n).  No other operation
** locks those bytes (a record lock covers only its record), so requests
** other nodes write under their record locks never wait for it.  The
** system lets the lock go when the process ends, however it ends (a
** SIGKILL, a crash), on a network file system too: a record whose node
** holds no lock is stale, and its caller is gone.
**
** The name claim lock, the byte below them, is held only for the moment
** of looking that no other running node shows a name and writing it into
** the own record: two nodes that claim one name at once resolve to
** exactly one. */
constexpr int64_t NODE_NAME_CLAIM_LOCK_OFFSET = INT64_C(0x4000000000002000);
inline int64_t NodeRunningLockOffset(int node) { return NODE_NAME_CLAIM_LOCK_OFFSET + node; }

/* A node that leaves its program for a door (exit mode) leaves its running
** lock to a keeper process meanwhile: its caller is still on line.  The
** node's next run takes this byte to ask the keeper for the lock. */
inline int64_t NodeLockHandoverOffset(int node) { return NODE_NAME_CLAIM_LOCK_OFFSET + 100 + node; }

struct DosFile;

/* True when another open of the node information file (another node's
** program) holds node's running lock. */
bool NodeRunningLockHeld(DosFile *nodeInfo, int node);

/* The status text of a record as the who's-on-line list shows it ("In
** <door> Door" for a node in a door; any status without a name of its
** own is a node chat channel). */
std::string NodeStatusText(const NodeRecord &r);

/* True when status is one of the lettered states (it has a name of its
** own in NodeStatusText rather than being a node chat channel). */
bool NodeStatusIsLettered(uint8_t status);

#endif

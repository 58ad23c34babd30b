/*
** noderecord.cpp -- open, read and write node records.  See noderecord.h
** for the ownership of fields, records/node_record.h for the layout.
*/
#include "multinode/noderecord.h"

#include "call/datafiles.h"
#include "call/fatal.h"
#include "call/state.h"
#include "multinode/nodecall.h"
#include "platform/files.h"
#include "records/config.h"

using namespace NodeOffset;

/* How long a starting node waits for its running lock. */
static const int64_t NODE_RUNNING_LOCK_WAIT_MS = 3000;

int OwnNodeIndex() { return SystemConfig.NodeNumber - 1; }

bool NodeIsRunning(int node) {
  if (node == SystemConfig.NodeNumber) return FileIsOpen(&DataFiles.NodeInfo);
  return NodeRunningLockHeld(&DataFiles.NodeInfo, node);
}

bool ReadNodeOf(int node, NodeRecord *r) {
  uint8_t raw[NODE_RECORD_SIZE];
  if (node < 1 || node > NODE_FILE_RECORDS) return false;
  if (ReadRecordAt(&DataFiles.NodeInfo, node - 1, raw, sizeof raw) != 0) return false;
  DecodeNodeRecord(raw, r);
  if (r->Status != 0 && !NodeIsRunning(node)) {
    /* Left behind by a node that was killed: its caller is gone. */
    r->Status = 0;
    r->UserName.clear();
    r->DoorName.clear();
  }
  return true;
}

void ReadNodeRecord(int index) { ReadNodeOf(index + 1, &Node.NodeBuffer); }

void WriteNodeRecord(int index, bool whole) {
  uint8_t buf[NODE_RECORD_SIZE];
  if (index < 0) return;
  EncodeNodeRecord(Node.NodeBuffer, buf);
  int64_t base = NodeRecordOffset(index);
  if (whole) {
    FileWriteAt(&DataFiles.NodeInfo, base, buf, sizeof buf);
    return;
  }
  /* The owner's fields only: the bytes between them belong to others. */
  auto field = [&](size_t offset, size_t width) {
    FileWriteAt(&DataFiles.NodeInfo, base + static_cast<int64_t>(offset), buf + offset, width);
  };
  field(Status, 1);
  field(UserName, NodeWidth::UserName);
  field(DoorName, NodeWidth::DoorName);
  field(SysopPaged, 2);
}

static int CreateNodeInformationFile() {
  const std::string &path = SystemConfig.NodeInfoPath;
  if (FileOpen(&DataFiles.NodeInfo, path, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0) return -1;
  uint8_t buf[NODE_RECORD_SIZE];
  EncodeNodeRecord(BlankNodeRecord(), buf);
  for (int i = 0; i < NODE_FILE_RECORDS; i++) FileWriteAt(&DataFiles.NodeInfo, NodeRecordOffset(i), buf, sizeof buf);
  return 0;
}

void OpenNodeInformationFile() {
  const std::string &path = SystemConfig.NodeInfoPath;
  bool opened = FileExists(path) && FileOpen(&DataFiles.NodeInfo, path, FileAccess::ReadWrite, FileShare::DenyNone,
                                             FILE_OPEN_EXISTING) == 0;
  if (!opened && CreateNodeInformationFile() != 0) FatalError("Cannot Open Node Information File");
  /* Held until the program ends: the other nodes' sign that this one runs.
  ** A program that ended a moment ago may still be letting it go. */
  int node = SystemConfig.NodeNumber;
  bool asking = FileLockRegion(&DataFiles.NodeInfo, NodeLockHandoverOffset(node), 1) == 0;
  int taken = FileLockRegionWaiting(&DataFiles.NodeInfo, NodeRunningLockOffset(node), 1, NODE_RUNNING_LOCK_WAIT_MS);
  if (asking) FileUnlockRegion(&DataFiles.NodeInfo, NodeLockHandoverOffset(node), 1);
  if (taken != 0) FatalError("Node " + SystemConfig.NodeNumberText + " is Already Running");
  ReadNodeRecord(OwnNodeIndex());
  NodeRecord &own = Node.NodeBuffer;
  Node.PageBell = own.PageBell;
  Node.BeepsOn = own.BeepsOn;
  own.Status = 'm';
  own.RemoteCommand = 0;
  own.ChatPaged = 0;
  own.DropToDos = 0;
  own.SysopPaged = 0;
  OpenNodeCallFile();
}

/* A door ends with the caller's time at the latest; a node whose next run
** never comes (nobody runs its batch file) is not kept running longer. */
static const int64_t AWAY_MARGIN_MS = int64_t{10} * 60 * 1000;

void KeepRunningLockWhileAway() {
  int64_t left = static_cast<int64_t>(CallTime.MinutesLeft > 0 ? CallTime.MinutesLeft : 0) * 60 * 1000;
  KeepFileLocksAfterExit(&DataFiles.NodeInfo, NodeLockHandoverOffset(SystemConfig.NodeNumber), left + AWAY_MARGIN_MS);
}

void ResetOwnNodeRecord() {
  NodeRecord &own = Node.NodeBuffer;
  own.Status = 0;
  own.ChatPaged = 0;
  own.RemoteCommand = 0;
  own.UserName.clear();
  own.DoorName.clear();
  own.SysopPaged = 0;
  own.PageBell = static_cast<uint8_t>(Node.PageBell ? 1 : 0);
  own.BeepsOn = static_cast<uint8_t>(Node.BeepsOn ? 1 : 0);
  WriteNodeRecord(OwnNodeIndex(), true);
  ClearOwnNodeCall();
}

void TakeNodeRequests(const NodeRecord &disk) {
  NodeRecord &own = Node.NodeBuffer;
  own.ChatPaged = disk.ChatPaged;
  own.RemoteCommand = disk.RemoteCommand;
  own.DropToDos = disk.DropToDos;
}

void WriteOwnNodeRecordKeepingRequests() {
  NodeRecord disk;
  if (ReadNodeOf(SystemConfig.NodeNumber, &disk)) TakeNodeRequests(disk);
  WriteNodeRecord(OwnNodeIndex(), true);
}

uint8_t IdleStatus() {
  bool chat = Node.ChatAvailable && Caller.User.SecurityLevel >= CommandLevel("CH");
  return static_cast<uint8_t>(chat ? 'd' : 'e');
}

void SetIdleStatus() { Node.NodeBuffer.Status = IdleStatus(); }

void WriteOwnStatus(uint8_t status) {
  Node.NodeBuffer.Status = status;
  WriteNodeRecord(OwnNodeIndex(), false);
}

/*
** noderecord.cpp -- encode, decode, open, read and write node records.
** See noderecord.h for the layout and the ownership of fields.
*/
#include "multinode/noderecord.h"

#include "records/bytes.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/datafiles.h"
#include "startup/fatal.h"

using namespace NodeOffset;

void EncodeNodeRecord(const NodeRecord &r, uint8_t *out) {
  memset(out, 0, NODE_RECORD_SIZE);
  PutUint8(out, Status, r.Status);
  PutUint8(out, ChatPaged, r.ChatPaged);
  PutUint8(out, PageBell, r.PageBell);
  PutUint8(out, BeepsOn, r.BeepsOn);
  PutText(out, LastEventDate, 9, r.LastEventDate);
  PutText(out, LastEventTime, 6, r.LastEventTime);
  PutText(out, UserName, 26, r.UserName);
  PutUint8(out, RemoteCommand, r.RemoteCommand);
  PutText(out, DoorName, 21, r.DoorName);
  PutInt16(out, DropToDos, r.DropToDos);
  PutInt16(out, LastEventNumber, r.LastEventNumber);
  PutInt16(out, SysopPaged, r.SysopPaged);
}

void DecodeNodeRecord(const uint8_t *in, NodeRecord *r) {
  r->Status = GetUint8(in, Status);
  r->ChatPaged = GetUint8(in, ChatPaged);
  r->PageBell = GetUint8(in, PageBell);
  r->BeepsOn = GetUint8(in, BeepsOn);
  r->LastEventDate = GetText(in, LastEventDate, 9);
  r->LastEventTime = GetText(in, LastEventTime, 6);
  r->UserName = GetText(in, UserName, 26);
  r->RemoteCommand = GetUint8(in, RemoteCommand);
  r->DoorName = GetText(in, DoorName, 21);
  r->DropToDos = GetInt16(in, DropToDos);
  r->LastEventNumber = GetInt16(in, LastEventNumber);
  r->SysopPaged = GetInt16(in, SysopPaged);
}

NodeRecord BlankNodeRecord() { return NodeRecord(); }

int OwnNodeIndex() { return SystemConfig.NodeNumber - 1; }

static int64_t RecordOffset(int index) {
  return static_cast<int64_t>(index) * static_cast<int64_t>(NODE_RECORD_SIZE);
}

void ReadNodeRecord(int index) {
  uint8_t buf[NODE_RECORD_SIZE];
  if (index < 0) return;
  if (FileReadAt(&DataFiles.NodeInfo, RecordOffset(index), buf, sizeof buf) !=
      static_cast<long>(sizeof buf))
    return;
  DecodeNodeRecord(buf, &SessionState.NodeBuffer);
}

void WriteNodeRecord(int index, bool whole) {
  uint8_t buf[NODE_RECORD_SIZE];
  if (index < 0) return;
  EncodeNodeRecord(SessionState.NodeBuffer, buf);
  int64_t base = RecordOffset(index);
  if (whole) {
    FileWriteAt(&DataFiles.NodeInfo, base, buf, sizeof buf);
    return;
  }
  /* The owner's fields only: the bytes between them belong to others. */
  FileWriteAt(&DataFiles.NodeInfo, base + Status, buf + Status, 1);
  FileWriteAt(&DataFiles.NodeInfo, base + UserName, buf + UserName, 26);
  FileWriteAt(&DataFiles.NodeInfo, base + DoorName, buf + DoorName, 21);
  FileWriteAt(&DataFiles.NodeInfo, base + SysopPaged, buf + SysopPaged, 2);
}

static int CreateNodeInformationFile() {
  const std::string &path = SystemConfig.NodeInfoPath;
  if (FileOpen(&DataFiles.NodeInfo, path, FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE) != 0)
    return -1;
  uint8_t buf[NODE_RECORD_SIZE];
  EncodeNodeRecord(BlankNodeRecord(), buf);
  for (int i = 0; i < NODE_FILE_RECORDS; i++) FileWriteAt(&DataFiles.NodeInfo, RecordOffset(i), buf, sizeof buf);
  return 0;
}

void OpenNodeInformationFile() {
  const std::string &path = SystemConfig.NodeInfoPath;
  bool opened = FileExists(path) && FileOpen(&DataFiles.NodeInfo, path, FileAccess::ReadWrite,
                                             FileShare::DenyNone, FILE_OPEN_EXISTING) == 0;
  if (!opened && CreateNodeInformationFile() != 0) FatalError("Cannot Open Node Information File");
  ReadNodeRecord(OwnNodeIndex());
  NodeRecord &own = SessionState.NodeBuffer;
  SessionState.PageBell = own.PageBell;
  SessionState.BeepsOn = own.BeepsOn;
  own.Status = 'm';
  own.RemoteCommand = 0;
  own.ChatPaged = 0;
  own.DropToDos = 0;
  own.SysopPaged = 0;
}

void ResetOwnNodeRecord() {
  NodeRecord &own = SessionState.NodeBuffer;
  own.Status = 0;
  own.ChatPaged = 0;
  own.RemoteCommand = 0;
  own.UserName.clear();
  own.DoorName.clear();
  own.SysopPaged = 0;
  own.PageBell = static_cast<uint8_t>(SessionState.PageBell ? 1 : 0);
  own.BeepsOn = static_cast<uint8_t>(SessionState.BeepsOn ? 1 : 0);
  WriteNodeRecord(OwnNodeIndex(), true);
}

void WriteOwnNodeRecordKeepingRequests() {
  uint8_t buf[NODE_RECORD_SIZE];
  int64_t at = RecordOffset(OwnNodeIndex());
  if (FileReadAt(&DataFiles.NodeInfo, at, buf, sizeof buf) == static_cast<long>(sizeof buf)) {
    NodeRecord onDisk;
    DecodeNodeRecord(buf, &onDisk);
    NodeRecord &own = SessionState.NodeBuffer;
    own.ChatPaged = onDisk.ChatPaged;
    own.RemoteCommand = onDisk.RemoteCommand;
    own.DropToDos = onDisk.DropToDos;
  }
  WriteNodeRecord(OwnNodeIndex(), true);
}

void SetIdleStatus() {
  bool chat = SessionState.ChatAvailable && SessionState.User.SecurityLevel >= CommandLevel("CH");
  SessionState.NodeBuffer.Status = static_cast<uint8_t>(chat ? 'd' : 'e');
}

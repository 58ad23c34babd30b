/*
** nodecall.cpp -- open the node call file, write and read its records.
** See nodecall.h.
*/
#include "multinode/nodecall.h"

#include "call/datafiles.h"
#include "call/state.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/node_record.h"

/* Another node holds a record's lock only for the moment of its write. */
static const int64_t NODE_CALL_LOCK_WAIT_MS = 2000;

void OpenNodeCallFile() {
  FileOpen(&DataFiles.NodeCall, NodeCallPathBeside(SystemConfig.NodeInfoPath), FileAccess::ReadWrite,
           FileShare::DenyNone, FILE_CREATE);
}

static void WriteOwnCallRecord(const NodeCallRecord &r) {
  DosFile *f = &DataFiles.NodeCall;
  int node = SystemConfig.NodeNumber;
  if (!FileIsOpen(f) || node < 1 || node > NODE_FILE_RECORDS) return;
  uint8_t buf[NODE_CALL_RECORD_SIZE];
  EncodeNodeCallRecord(r, buf);
  int64_t at = NodeCallRecordOffset(node - 1);
  /* A reader sees the record whole or not at all. */
  if (FileLockRegionWaiting(f, at, NODE_CALL_RECORD_SIZE, NODE_CALL_LOCK_WAIT_MS) != 0) return;
  FileWriteAt(f, at, buf, sizeof buf);
  FileUnlockRegion(f, at, NODE_CALL_RECORD_SIZE);
}

void WriteOwnNodeCall() {
  NodeCallRecord r;
  r.Via = Connection.CallerVia;
  r.Address = Connection.CallerAddress;
  WriteOwnCallRecord(r);
}

void ClearOwnNodeCall() { WriteOwnCallRecord(NodeCallRecord()); }

bool ReadNodeCallOf(int node, NodeCallRecord *r) {
  DosFile *f = &DataFiles.NodeCall;
  uint8_t raw[NODE_CALL_RECORD_SIZE];
  if (!FileIsOpen(f) || node < 1 || node > NODE_FILE_RECORDS) return false;
  int64_t at = NodeCallRecordOffset(node - 1);
  bool locked = FileLockRegionWaiting(f, at, NODE_CALL_RECORD_SIZE, NODE_CALL_LOCK_WAIT_MS) == 0;
  bool whole = ReadRecordAt(f, node - 1, raw, sizeof raw) == 0;
  if (locked) FileUnlockRegion(f, at, NODE_CALL_RECORD_SIZE);
  if (!whole) return false;
  DecodeNodeCallRecord(raw, r);
  return true;
}

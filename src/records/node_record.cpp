/*
** node_record.cpp -- encode and decode a NodeRecord; its status texts.
** See node_record.h for the layout.
*/
#include "records/node_record.h"

#include "platform/files.h"
#include "records/bytes.h"

using namespace NodeOffset;

void EncodeNodeRecord(const NodeRecord &r, uint8_t *out) {
  // Start from zeros so that nothing left in the caller's buffer can reach the file behind a short
  // text.
  memset(out, 0, NODE_RECORD_SIZE);
  PutUint8(out, Status, r.Status);
  PutUint8(out, ChatPaged, r.ChatPaged);
  PutUint8(out, PageBell, r.PageBell);
  PutUint8(out, BeepsOn, r.BeepsOn);
  PutText(out, LastEventDate, NodeWidth::LastEventDate, r.LastEventDate);
  PutText(out, LastEventTime, NodeWidth::LastEventTime, r.LastEventTime);
  PutText(out, UserName, NodeWidth::UserName, r.UserName);
  PutUint8(out, RemoteCommand, r.RemoteCommand);
  PutText(out, DoorName, NodeWidth::DoorName, r.DoorName);
  PutInt16(out, DropToDos, r.DropToDos);
  PutInt16(out, LastEventNumber, r.LastEventNumber);
  PutInt16(out, SysopPaged, r.SysopPaged);
}

// Overwrites every field, so the defaults of NodeRecord do not survive a decode: a record of zero
// bytes gives PageBell 0, not 1.
void DecodeNodeRecord(const uint8_t *in, NodeRecord *r) {
  r->Status = GetUint8(in, Status);
  r->ChatPaged = GetUint8(in, ChatPaged);
  r->PageBell = GetUint8(in, PageBell);
  r->BeepsOn = GetUint8(in, BeepsOn);
  r->LastEventDate = GetText(in, LastEventDate, NodeWidth::LastEventDate);
  r->LastEventTime = GetText(in, LastEventTime, NodeWidth::LastEventTime);
  r->UserName = GetText(in, UserName, NodeWidth::UserName);
  r->RemoteCommand = GetUint8(in, RemoteCommand);
  r->DoorName = GetText(in, DoorName, NodeWidth::DoorName);
  r->DropToDos = GetInt16(in, DropToDos);
  r->LastEventNumber = GetInt16(in, LastEventNumber);
  r->SysopPaged = GetInt16(in, SysopPaged);
}

// The blank record is not all zeros: the member defaults give PageBell 1, the date "00/00/00" and
// the time "00:00".
NodeRecord BlankNodeRecord() { return NodeRecord(); }

bool NodeRunningLockHeld(DosFile *nodeInfo, int node) {
  return FileRegionHeldByOther(nodeInfo, NodeRunningLockOffset(node), 1);
}

// The index counts from 0, so node 3 is index 2 and its record starts at byte 146.
int64_t NodeRecordOffset(int index) { return static_cast<int64_t>(index) * static_cast<int64_t>(NODE_RECORD_SIZE); }

/* The lettered states and their texts; 'g' (in a door) names the door. */
struct NodeStatusName {
  uint8_t status;
  // Null when the text has to be built from the record, as for 'g'.
  const char *text;
};
// The letters 'j' and 'k' have no row, so a status of 106 or 107 counts as a chat channel number
// like any other unlisted value.
static const NodeStatusName NODE_STATUS_NAMES[] = {
    {'d', "Available for Chat"},
    {'e', "Unavailable for Chat"},
    {'f', "Entering a Message"},
    {'g', nullptr},
    {'h', "In Remote DOS"},
    {'i', "Transferring a File"},
    {'l', "Node Chat - Main Channel"},
    {'m', "Waiting for Calls"},
    {'n', "Chatting with SysOp"},
    {'o', "Logging Onto BBS"},
};

// The result points into the static table and stays valid; null means that the status has no row.
static const NodeStatusName *FindNodeStatus(uint8_t status) {
  for (const NodeStatusName &n : NODE_STATUS_NAMES)
    if (n.status == status) return &n;
  return nullptr;
}

// Tests for the row, not for its text, so 'g' counts as lettered although its text is null.
bool NodeStatusIsLettered(uint8_t status) { return FindNodeStatus(status) != nullptr; }

std::string NodeStatusText(const NodeRecord &r) {
  const NodeStatusName *n = FindNodeStatus(r.Status);
  // This test must come before n->text is read. The uint8_t is promoted to int, so status 5 ends
  // the text with the digit 5 and not with a control character.
  if (!n) return "Node Chat - Channel # " + std::to_string(r.Status);
  if (!n->text) return "In " + r.DoorName + " Door";
  return n->text;
}

/*
** nodebytes.cpp -- NodeRecord fields at the offsets of noderecord.h.
*/
#include "nodebytes.h"

#include "records/bytes.h"

using namespace NodeOffset;

// Converts a NodeRecord to and from its fixed bytes, field by field at the offsets of NodeOffset.
// The two functions mirror each other: a field added to one must be added to the other at the same
// offset and width.
void EncodeNodeBytes(const NodeRecord &r, uint8_t *out) {
  // Bytes that no field covers are written as 0, not as whatever the buffer held.
  memset(out, 0, NODE_RECORD_SIZE);
  PutUint8(out, Status, r.Status);
  PutUint8(out, ChatPaged, r.ChatPaged);
  PutUint8(out, PageBell, r.PageBell);
  PutUint8(out, BeepsOn, r.BeepsOn);
  // A text field's width is the distance to the next field's offset, so the order of the offsets
  // must match the order used here.
  PutText(out, LastEventDate, LastEventTime - LastEventDate, r.LastEventDate);
  PutText(out, LastEventTime, UserName - LastEventTime, r.LastEventTime);
  PutText(out, UserName, RemoteCommand - UserName, r.UserName);
  PutUint8(out, RemoteCommand, r.RemoteCommand);
  PutText(out, DoorName, DropToDos - DoorName, r.DoorName);
  PutInt16(out, DropToDos, r.DropToDos);
  PutInt16(out, LastEventNumber, r.LastEventNumber);
  PutInt16(out, SysopPaged, r.SysopPaged);
}

void DecodeNodeBytes(const uint8_t *in, NodeRecord *r) {
  r->Status = GetUint8(in, Status);
  r->ChatPaged = GetUint8(in, ChatPaged);
  r->PageBell = GetUint8(in, PageBell);
  r->BeepsOn = GetUint8(in, BeepsOn);
  r->LastEventDate = GetText(in, LastEventDate, LastEventTime - LastEventDate);
  r->LastEventTime = GetText(in, LastEventTime, UserName - LastEventTime);
  r->UserName = GetText(in, UserName, RemoteCommand - UserName);
  r->RemoteCommand = GetUint8(in, RemoteCommand);
  r->DoorName = GetText(in, DoorName, DropToDos - DoorName);
  r->DropToDos = GetInt16(in, DropToDos);
  r->LastEventNumber = GetInt16(in, LastEventNumber);
  r->SysopPaged = GetInt16(in, SysopPaged);
}

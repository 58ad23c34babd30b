/*
** node_call_record.cpp -- encode and decode a NodeCallRecord, and where
** the file is.  See node_call_record.h for the layout.
*/
#include "records/node_call_record.h"

#include <cstring>

#include "records/bytes.h"

using namespace NodeCallOffset;

void EncodeNodeCallRecord(const NodeCallRecord &r, uint8_t *out) {
  // Zeroing the whole record first keeps stale bytes of the caller's buffer out of the file and
  // leaves an empty Via or Address as NULs.
  memset(out, 0, NODE_CALL_RECORD_SIZE);
  PutText(out, Via, NodeCallWidth::Via, r.Via);
  PutText(out, Address, NodeCallWidth::Address, r.Address);
}

void DecodeNodeCallRecord(const uint8_t *in, NodeCallRecord *r) {
  r->Via = GetText(in, Via, NodeCallWidth::Via);
  r->Address = GetText(in, Address, NodeCallWidth::Address);
}

int64_t NodeCallRecordOffset(int index) {
  // The index is widened before multiplying, so the product is made in 64 bits. Node 2 has index 1
  // and starts at byte 72.
  return static_cast<int64_t>(index) * static_cast<int64_t>(NODE_CALL_RECORD_SIZE);
}

std::string NodeCallPathBeside(const std::string &nodeInfoPath) {
  size_t slash = nodeInfoPath.find_last_of('/');
  if (slash == std::string::npos) return NODE_CALL_FILE_NAME;
  // Keeping slash + 1 characters keeps the slash itself: "data/X.DAT" gives "data/NODECALL.DAT".
  return nodeInfoPath.substr(0, slash + 1) + NODE_CALL_FILE_NAME;
}

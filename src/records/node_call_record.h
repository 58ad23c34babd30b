/*
** node_call_record.h -- the node call file: how each node's call came and
** the caller's address, beside the node information file.
**
** The node information file's layout is fixed (other programs read it)
** and has no room for them, so they live in a file of their own, named
** NODE_CALL_FILE_NAME in the node information file's directory.  One
** 72-byte record per node, record of node n at (n - 1) x 72; a missing
** or short file reads as no record.  Layout (texts NUL-terminated inside
** their width):
**
**   OFFSET WIDTH FIELD    TYPE
**        0     8 Via      text: "telnet", "ssh", "web", or empty for a
**                         local or serial call
**        8    64 Address  text: the caller's address as the front end
**                         gave it
**
** A node writes its record at the call's start and blanks it when the
** call ends, under the lock of the record's own bytes; the record counts
** only while the node's record in the node information file shows it
** running.
*/
#ifndef TARN_RECORDS_NODE_CALL_RECORD_H
#define TARN_RECORDS_NODE_CALL_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t NODE_CALL_RECORD_SIZE = 72;
constexpr const char *NODE_CALL_FILE_NAME = "NODECALL.DAT";

namespace NodeCallOffset {
constexpr size_t Via = 0, Address = 8;
}
namespace NodeCallWidth {
constexpr size_t Via = 8, Address = 64;
}
static_assert(NodeCallOffset::Via + NodeCallWidth::Via == NodeCallOffset::Address);
static_assert(NodeCallOffset::Address + NodeCallWidth::Address == NODE_CALL_RECORD_SIZE, "NodeCallRecord is 72 bytes");

struct NodeCallRecord {
  std::string Via;
  std::string Address;
};

void EncodeNodeCallRecord(const NodeCallRecord &r, uint8_t out[NODE_CALL_RECORD_SIZE]);
/* Never fails: a record is what its bytes say. */
void DecodeNodeCallRecord(const uint8_t in[NODE_CALL_RECORD_SIZE], NodeCallRecord *r);

/* Byte offset in the file of record index (node number - 1). */
int64_t NodeCallRecordOffset(int index);

/* The node call file beside the node information file at nodeInfoPath. */
std::string NodeCallPathBeside(const std::string &nodeInfoPath);

#endif

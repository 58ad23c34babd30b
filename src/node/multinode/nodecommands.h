/*
** nodecommands.h -- requests one node leaves in another node's record,
** and the sysop's node commands that send them: "8" (log the caller of a
** node off, or lock him out) and "11" (drop a node to DOS after its call).
**
** A request is one field of the target's NodeRecord: ChatPaged (a page to
** node chat), RemoteCommand (1 log off, 2 lock out) or DropToDos (leave
** with exit code 4).  The target finds it at its next notice check
** (notices.h).
**
** Invariants:
**   1. A request is written as its own field and nothing else.  The bytes
**      on disk are those a whole write of the freshly read record would
**      leave, but a status change the target made a moment earlier, or
**      another node's request in another field, is never put back to an
**      older value.
**   2. The read that decides a request and the write of it are made under
**      an exclusive lock on the target's 73 bytes.  Requesters (and the
**      target clearing a page it shows) thus never interleave, and on a
**      network file system the lock makes the read see what the last
**      holder wrote.  The lock is taken without waiting and tried again
**      for NODE_LOCK_WAIT_MS; a node that holds it longer is stuck, and
**      the request is written all the same.
**   3. Reading another node's record never touches the node's record
**      buffer, which keeps the own record (as the who's-on-line list
**      does); a record the file does not hold is reported, never taken
**      from the record read before it.
*/
#ifndef TARN_NODE_MULTINODE_NODECOMMANDS_H
#define TARN_NODE_MULTINODE_NODECOMMANDS_H

#include <functional>
#include <string>

#include "multinode/noderecord.h"

/* The longest a request waits for another node's lock on a record. */
constexpr int NODE_LOCK_WAIT_MS = 500;

/* The request fields. */
enum NodeRequest { REQUEST_CHAT_PAGE, REQUEST_REMOTE_COMMAND, REQUEST_DROP_TO_DOS };

/* Values of RemoteCommand. */
constexpr uint8_t REMOTE_LOG_OFF = 1, REMOTE_LOCK_OUT = 2;

/* The exclusive lock on node's record: 0 when taken, -1 when another node
** held it for NODE_LOCK_WAIT_MS (or locks do not work). */
int LockNodeRecord(int node);
void UnlockNodeRecord(int node);

/* Write one request field of r into node's record. */
void WriteNodeRequest(int node, NodeRequest field, const NodeRecord &r);

/* One request as invariant 2 has it: under the lock on node's record,
** read the record into *r and ask decide(r), which sets the request field
** in *r when the request is to be made; the field is then written.  1
** when it was written, 0 when decide declined, -1 when the file does not
** hold the record (decide is not asked). */
int UpdateNodeRequest(int node, NodeRequest field, NodeRecord *r, const std::function<bool(NodeRecord *)> &decide);

/* A number typed at a node question: 1 ... NodeCount, or 0 when the
** answer is empty, not a number or out of range. */
int NodeNumberAnswer(const std::string &answer);

/* Whether a running node has a caller: a node waiting for calls, or one
** without a name, has none. */
bool NodeHasCaller(const NodeRecord &r);

/* Set a node's DropToDos; the own node's flag toggles instead.  The own
** node's DropPending and status lines follow. */
void ToggleDropToDos(int node);

/* The sysop command "11": drop which node to DOS. */
void DropNodeToDos();

/* The sysop command "8": log off or lock out the caller of which node. */
void LogOffNode();

#endif

/*
** nodecommands.cpp -- requests into other nodes' records and the sysop's
** node commands "8" and "11".  See nodecommands.h for why a request is
** one field written under a lock on the record.
*/
#include "multinode/nodecommands.h"

#include "call/datafiles.h"
#include "call/state.h"
#include "multinode/nodelist.h"
#include "platform/files.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static const char NOT_ACTIVE[] = "That Node is not Currently Active!";
static const char NO_USER[] = "There is no User on that Node!";
static const char USER_GONE[] = "That User is no Longer on that Node!";

/* ------------------------------------------------ records of other nodes */

static bool ValidNode(int node) { return node >= 1 && node <= NODE_FILE_RECORDS; }

int LockNodeRecord(int node) {
  if (!ValidNode(node)) return -1;
  return FileLockRegionWaiting(&DataFiles.NodeInfo, NodeRecordOffset(node - 1), NODE_RECORD_SIZE, NODE_LOCK_WAIT_MS);
}

void UnlockNodeRecord(int node) {
  if (ValidNode(node)) FileUnlockRegion(&DataFiles.NodeInfo, NodeRecordOffset(node - 1), NODE_RECORD_SIZE);
}

void WriteNodeRequest(int node, NodeRequest field, const NodeRecord &r) {
  if (!ValidNode(node)) return;
  uint8_t raw[NODE_RECORD_SIZE];
  EncodeNodeRecord(r, raw);
  size_t offset = NodeOffset::ChatPaged, width = 1;
  if (field == REQUEST_REMOTE_COMMAND) offset = NodeOffset::RemoteCommand;
  if (field == REQUEST_DROP_TO_DOS) offset = NodeOffset::DropToDos, width = 2;
  FileWriteAt(&DataFiles.NodeInfo, NodeRecordOffset(node - 1) + static_cast<int64_t>(offset), raw + offset, width);
}

int UpdateNodeRequest(int node, NodeRequest field, NodeRecord *r, const std::function<bool(NodeRecord *)> &decide) {
  bool locked = LockNodeRecord(node) == 0;
  int result = -1;
  if (ReadNodeOf(node, r)) {
    result = decide(r) ? 1 : 0;
    if (result == 1) WriteNodeRequest(node, field, *r);
  }
  if (locked) UnlockNodeRecord(node);
  return result;
}

int NodeNumberAnswer(const std::string &answer) {
  if (answer.empty() || answer.size() > 2) return 0;
  int n = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= SystemConfig.NodeCount && n <= NODE_FILE_RECORDS ? n : 0;
}

bool NodeHasCaller(const NodeRecord &r) { return r.Status != 0 && r.Status != 'm' && !r.UserName.empty(); }

/* ------------------------------------------------------ drop to DOS */

void ToggleDropToDos(int node) {
  int own = SystemConfig.NodeNumber;
  WriteNodeRecord(OwnNodeIndex(), false);
  /* Only the own flag can be taken back: a request to another node stays
  ** until that node starts again. */
  auto toggle = [&](NodeRecord *t) {
    t->DropToDos = static_cast<int16_t>(node == own && t->DropToDos != 0 ? 0 : 1);
    return true;
  };
  NodeRecord r;
  bool found = UpdateNodeRequest(node, REQUEST_DROP_TO_DOS, &r, toggle) >= 0;
  if (found && node == own) {
    Node.NodeBuffer.DropToDos = r.DropToDos;
    Node.DropPending = r.DropToDos;
    DrawStatusLines();
  }
}

/* The node asked for at a node question after the list, 0 for none. */
static int AskForNode(const std::string &prompt) {
  PrintNewlines(1);
  ShowNodeList(false);
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(2, 2, 0, prompt, nullptr);
  return NodeNumberAnswer(Term.InputBuffer);
}

void DropNodeToDos() {
  int node = AskForNode("Drop Which Node Number to DOS, (Enter)=abort");
  PrintNewlines(1);
  if (node == 0) return;
  NodeRecord r;
  if (!ReadNodeOf(node, &r) || r.Status == 0) {
    SetColor(COLOR_RED);
    Print(2, NOT_ACTIVE);
    return;
  }
  ToggleDropToDos(node);
}

/* ------------------------------------------------ log off, lock out */

/* Red text with two line ends after one. */
static void Refuse(const char *text) {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(2, text);
}

void LogOffNode() {
  int node = AskForNode("Log Off/Lock Out Which Node Number, (Enter)=abort");
  if (node == 0) {
    PrintNewlines(1);
    return;
  }
  NodeRecord r;
  if (!ReadNodeOf(node, &r) || r.Status == 0) {
    Refuse(NOT_ACTIVE);
    return;
  }
  if (!NodeHasCaller(r)) {
    Refuse(NO_USER);
    return;
  }
  const std::string chosen = r.UserName;

  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(1, 1, 0, "Lock Out the User", "N");
  bool lockOut = Term.AnsweredYes != 0;

  /* The question may have waited minutes: the request goes only to the
  ** caller who was chosen, never to one who has called in since. */
  auto command = [&](NodeRecord *t) {
    if (!NodeHasCaller(*t) || t->UserName != chosen) return false;
    t->RemoteCommand = lockOut ? REMOTE_LOCK_OUT : REMOTE_LOG_OFF;
    return true;
  };
  bool same = UpdateNodeRequest(node, REQUEST_REMOTE_COMMAND, &r, command) == 1;
  if (!same) {
    Refuse(USER_GONE);
    return;
  }
  PrintNewlines(1);
}

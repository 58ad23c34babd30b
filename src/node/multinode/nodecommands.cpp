/*
** nodecommands.cpp -- requests into other nodes' records and the sysop's
** node commands "8" and "11".  See nodecommands.h for why a request is
** one field written under a lock on the record.
*/
#include "multinode/nodecommands.h"

#include "multinode/nodelist.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/datafiles.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"

static const char NOT_ACTIVE[] = "That Node is not Currently Active!";
static const char NO_USER[] = "There is no User on that Node!";
static const char USER_GONE[] = "That User is no Longer on that Node!";

/* ------------------------------------------------ records of other nodes */

static int64_t NodeOffsetOf(int node) {
  return static_cast<int64_t>(node - 1) * static_cast<int64_t>(NODE_RECORD_SIZE);
}

static bool ValidNode(int node) { return node >= 1 && node <= NODE_FILE_RECORDS; }

bool ReadNodeOf(int node, NodeRecord *r) {
  uint8_t raw[NODE_RECORD_SIZE];
  if (!ValidNode(node) || !FileIsOpen(&DataFiles.NodeInfo)) return false;
  if (FileReadAt(&DataFiles.NodeInfo, NodeOffsetOf(node), raw, sizeof raw) != static_cast<long>(sizeof raw))
    return false;
  DecodeNodeRecord(raw, r);
  return true;
}

int LockNodeRecord(int node) {
  if (!ValidNode(node)) return -1;
  int64_t deadline = MonotonicMs() + NODE_LOCK_WAIT_MS;
  int64_t pause = 1;
  for (;;) {
    if (FileLockRegion(&DataFiles.NodeInfo, NodeOffsetOf(node), NODE_RECORD_SIZE) == 0) return 0;
    if (!FileIsOpen(&DataFiles.NodeInfo) || MonotonicMs() >= deadline) return -1;
    SleepMs(pause);
    if (pause < 8) pause *= 2;
  }
}

void UnlockNodeRecord(int node) {
  if (ValidNode(node)) FileUnlockRegion(&DataFiles.NodeInfo, NodeOffsetOf(node), NODE_RECORD_SIZE);
}

void WriteNodeRequest(int node, NodeRequest field, const NodeRecord &r) {
  if (!ValidNode(node)) return;
  uint8_t raw[NODE_RECORD_SIZE];
  EncodeNodeRecord(r, raw);
  size_t offset = NodeOffset::ChatPaged, width = 1;
  if (field == REQUEST_REMOTE_COMMAND) offset = NodeOffset::RemoteCommand;
  if (field == REQUEST_DROP_TO_DOS) offset = NodeOffset::DropToDos, width = 2;
  FileWriteAt(&DataFiles.NodeInfo, NodeOffsetOf(node) + static_cast<int64_t>(offset), raw + offset, width);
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
  bool locked = LockNodeRecord(node) == 0;
  NodeRecord r;
  bool found = ReadNodeOf(node, &r);
  if (found) {
    /* Only the own flag can be taken back: a request to another node
    ** stays until that node starts again. */
    r.DropToDos = static_cast<int16_t>(node == own && r.DropToDos != 0 ? 0 : 1);
    WriteNodeRequest(node, REQUEST_DROP_TO_DOS, r);
  }
  if (locked) UnlockNodeRecord(node);
  if (found && node == own) {
    SessionState.NodeBuffer.DropToDos = r.DropToDos;
    SessionState.DropPending = r.DropToDos;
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
  return NodeNumberAnswer(SessionState.InputBuffer);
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
  bool lockOut = SessionState.AnsweredYes != 0;

  /* The question may have waited minutes: the request goes only to the
  ** caller who was chosen, never to one who has called in since. */
  bool locked = LockNodeRecord(node) == 0;
  bool same = ReadNodeOf(node, &r) && NodeHasCaller(r) && r.UserName == chosen;
  if (same) {
    r.RemoteCommand = lockOut ? REMOTE_LOCK_OUT : REMOTE_LOG_OFF;
    WriteNodeRequest(node, REQUEST_REMOTE_COMMAND, r);
  }
  if (locked) UnlockNodeRecord(node);
  if (!same) {
    Refuse(USER_GONE);
    return;
  }
  PrintNewlines(1);
}

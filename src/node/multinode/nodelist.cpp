/*
** nodelist.cpp -- IsUserOnAnotherNode, the claim of a name, and the
** who's-on-line list.  See
** nodelist.h for the line layout and why other records are read apart
** from the node's record buffer.
*/
#include "multinode/nodelist.h"

#include "call/datafiles.h"
#include "call/state.h"
#include "multinode/nodecall.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"

bool IsUserOnAnotherNode(const std::string &name) {
  for (int n = 1; n <= SystemConfig.NodeCount; n++) {
    if (n == SystemConfig.NodeNumber) continue;
    NodeRecord r;
    if (!ReadNodeOf(n, &r)) continue;
    if (r.Status != 0 && r.UserName == name) return true;
  }
  return false;
}

/* Another node holds the claim lock only for the moment of its own claim,
** but on a loaded machine that moment can stretch: wait well past it.  A
** claim made without the lock could give one name to two nodes, so a node
** that cannot have the lock at all claims nothing. */
static const int64_t NAME_CLAIM_WAIT_MS = 10000;

bool ClaimUserNameOnNode(const std::string &name) {
  DosFile *f = &DataFiles.NodeInfo;
  if (FileLockRegionWaiting(f, NODE_NAME_CLAIM_LOCK_OFFSET, 1, NAME_CLAIM_WAIT_MS) != 0) return false;
  bool free = !IsUserOnAnotherNode(name);
  if (free) {
    Node.NodeBuffer.UserName = name;
    WriteNodeRecord(OwnNodeIndex(), false);
  }
  FileUnlockRegion(f, NODE_NAME_CLAIM_LOCK_OFFSET, 1);
  return free;
}

/* Lay text over line at column, as far as the line reaches. */
static void Overlay(std::string *line, size_t column, const std::string &text) {
  for (size_t i = 0; i < text.size() && column + i < line->size(); i++) (*line)[column + i] = text[i];
}

std::string NodeListLine(int n, const NodeRecord &r) {
  std::string line(NODE_LINE_WIDTH, ' ');
  Overlay(&line, 0, std::to_string(n));
  if (r.Status != 'm') Overlay(&line, NODE_LINE_USER_COLUMN, r.UserName);
  Overlay(&line, NODE_LINE_STATUS_COLUMN, NodeStatusText(r));
  return line;
}

static const TextColor CHAT_COLORS[6] = {COLOR_BLUE, COLOR_YELLOW, COLOR_GREEN, COLOR_CYAN, COLOR_MAGENTA, COLOR_RED};
static const char *const CHAT_COLOR_NAMES[6] = {"Blue", "Yellow", "Green", "Cyan", "Magenta", "Red"};

TextColor NodeChatColor(int n) { return CHAT_COLORS[((n % 6) + 6) % 6]; }

const char *NodeChatColorName(int n) { return CHAT_COLOR_NAMES[((n % 6) + 6) % 6]; }

void WhoIsOnLineCommand() {
  PrintNewlines(1);
  ShowNodeList(false);
  PrintNewlines(1);
}

/* Node n's line of the WHO list: how its call came in the via column,
** and for the sysop the caller's address on a line below.  The address
** comes from the front end, the way from the node: neither holds macros,
** but both pass as they are like the name. */
static void ShowWhoLine(int n, const NodeRecord &r, bool withAddress) {
  std::string line = NodeListLine(n, r);
  NodeCallRecord call;
  bool known = r.Status != 'm' && ReadNodeCallOf(n, &call);
  if (known) line += call.Via;
  PrintPassingControls(1, WithoutTrailingBlanks(line));
  if (known && withAddress && !call.Address.empty()) PrintPassingControls(1, "   From: " + call.Address);
}

void ShowNodeList(bool withColours) {
  WriteNodeRecord(OwnNodeIndex(), false);
  SetColor(COLOR_YELLOW);
  Print(1, std::string("#  Status                         User                     ") +
               (withColours ? " Chat Color" : " Via"));
  SetColor(COLOR_RED);
  Print(1, std::string("-- ------------------------------ -------------------------") +
               (withColours ? " ----------" : " ------"));
  SetColor(COLOR_CYAN);
  bool sysop = Caller.User.SecurityLevel >= SystemConfig.SysopMenuLevel;
  for (int n = 1; n <= SystemConfig.NodeCount; n++) {
    NodeRecord r;
    if (!ReadNodeOf(n, &r) || r.Status == 0) continue;
    /* The line holds a caller's name, his own text: no macros in it. */
    if (!withColours) {
      ShowWhoLine(n, r, sysop);
      continue;
    }
    std::string line = NodeListLine(n, r);
    PrintPassingControls(0, line);
    SetColor(NodeChatColor(n));
    Print(1, NodeChatColorName(n));
    SetColor(COLOR_CYAN);
  }
}

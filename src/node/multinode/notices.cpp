/*
** notices.cpp -- CheckNodeNotices: the requests other nodes (and this
** node's sysop) leave in the own node record, looked at from Print every
** NodeCheckInterval seconds.
**
**   RemoteCommand 1   the call ends at once, without a word
**   RemoteCommand 2   "You have been Locked Out!", level 0 saved, call ends
**   ChatPaged 1       the page notice, once
**   DropToDos 1       DropPending ("Exit Next"); the call's end stops the node
**
** Invariants:
**   1. LastNodeCheck is set before anything is shown, so the output of a
**      notice never starts a second check.
**   2. Only the request fields (ChatPaged, RemoteCommand, DropToDos) are
**      taken from the file into the record buffer; the fields the node
**      keeps itself stay as the node has them, written or not.
**   3. Once the call is ending (or while no call is on), no request ends it
**      again or shows a notice.
**   4. A page is cleared on disk, under the record's lock, before its
**      notice is shown: the caller sees it once, even when the output
**      around it ends the call.
**   5. A lock-out's level 0 is in the caller's record before anything is
**      shown, so that a line lost during the message still saves it.
*/
#include "multinode/notices.h"

#include "call/state.h"
#include "multinode/nodecommands.h"
#include "platform/clock.h"
#include "records/config.h"
#include "terminal/callwatch.h"
#include "terminal/console.h"
#include "terminal/output.h"

static const char PAGED_NOTICE[] = "You have been paged to Node Chat!  Use (NO)de Chat from the Menu to Chat.";

/* The requests found on disk join the record buffer. */
static void TakeRequests(const NodeRecord &disk) {
  TakeNodeRequests(disk);
  if (Node.DropPending != disk.DropToDos) {
    Node.DropPending = disk.DropToDos;
    DrawStatusLines();
  }
}

[[noreturn]] static void LockOutCaller() {
  Caller.User.SecurityLevel = 0;
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(1, "You have been Locked Out!");
  WatchedCloseOutAndEnd(END_FORCED_OFF);
}

static void ShowPagedNotice() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  SendBoth(PAGED_NOTICE);
  PrintNewlines(2);
}

bool CheckNodeNotices() {
  Node.LastNodeCheck = MonotonicMs() / 1000;
  int own = SystemConfig.NodeNumber;
  bool onCall = !Connection.EndingCall && !Connection.WaitingForCall;

  /* A page is taken (cleared on disk) only when it will be shown. */
  auto takePage = [&](NodeRecord *d) {
    bool commanded = d->RemoteCommand == REMOTE_LOG_OFF || d->RemoteCommand == REMOTE_LOCK_OUT;
    if (!onCall || commanded || d->ChatPaged == 0) return false;
    d->ChatPaged = 0;
    return true;
  };
  NodeRecord disk;
  int read = UpdateNodeRequest(own, REQUEST_CHAT_PAGE, &disk, takePage);
  if (read < 0) return false;
  bool paged = read == 1;
  TakeRequests(disk);
  if (!onCall) return false;

  if (disk.RemoteCommand == REMOTE_LOG_OFF) WatchedCloseOutAndEnd(END_FORCED_OFF);
  if (disk.RemoteCommand == REMOTE_LOCK_OUT) LockOutCaller();
  if (paged) ShowPagedNotice();
  return paged;
}

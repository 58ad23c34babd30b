/*
** input.cpp -- GetKey, CheckAbort, PollLocalKey, WaitSeconds and the
** watch kept while waiting: carrier, idle time and the caller's daily
** time.  See input.h.
**
** Each wait is a loop of passes.  A pass makes every check the waiting
** rules ask for, in their order, and then blocks in WaitForActivity until
** a descriptor (the caller's line, the local keyboard, a signal) is
** readable or the next check is due: the idle warning and limit, the end
** of a chosen status page, the next look at the node's record, the next
** step of the caller's minutes; never longer than WAIT_LONGEST_MS.
*/
#include "terminal/input.h"

#include "call/state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/callwatch.h"
#include "terminal/console.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

/* ------------------------------------------------------- type-ahead */

void AppendTypeAhead(int key) {
  if (Term.TypeAheadBuffer.size() >= TYPE_AHEAD_SIZE) return;
  Term.TypeAheadBuffer.push_back(static_cast<char>(key));
}

int TakeTypeAhead() {
  if (Term.TypeAheadBuffer.empty()) return -1;
  int key = static_cast<unsigned char>(Term.TypeAheadBuffer[0]);
  Term.TypeAheadBuffer.erase(0, 1);
  return key;
}

/* --------------------------------------------------- pieces of a wait */

void RunTimeCheck() {
  if (Connection.EndingCall) return;
  CallWatch.CheckTimeLeft();
}

void StartIdlePeriod() {
  Term.IdleDeadline = MonotonicMs() + static_cast<int64_t>(SystemConfig.IdleLimit) * 1000;
  Term.IdleWarned = 0;
}

void EndForCarrierLoss() {
  if (Connection.EndingCall) return;
  WatchedCloseOutAndEnd(END_CARRIER_LOST);
}

int WatchIdleTime() {
  int64_t now = MonotonicMs();
  if (now > Term.IdleDeadline) {
    if (Connection.EndingCall) return 1;
    WatchedCloseOutAndEnd(END_IDLE);
  }
  if (now + IDLE_WARNING_SECONDS * INT64_C(1000) > Term.IdleDeadline && !Term.IdleWarned) {
    RingBell();
    Term.IdleWarned = 1;
  }
  return 0;
}

bool WatchNodeNotices() {
  int interval = SystemConfig.NodeCheckInterval;
  if (interval == 0 || Node.LastNodeCheck + interval > MonotonicMs() / 1000) return false;
  return CallWatch.CheckNodeNotices();
}

int64_t PassWaitMs(bool idleApplies) {
  int64_t now = MonotonicMs();
  int64_t wait = WAIT_LONGEST_MS;
  auto until = [&](int64_t moment) {
    int64_t d = moment - now + 1; /* the checks fire once past the moment */
    if (d < wait) wait = d;
  };
  if (idleApplies) {
    if (!Term.IdleWarned) until(Term.IdleDeadline - IDLE_WARNING_SECONDS * INT64_C(1000));
    until(Term.IdleDeadline);
  }
  if (Term.StatusPage != 0) until(Term.StatusPageUntil - 1);
  /* The look at the node's record is waited for only while ahead: a loop
  ** that makes it has just moved it on, and one that does not make it
  ** must not wake again and again for it. */
  int interval = SystemConfig.NodeCheckInterval;
  int64_t look = (static_cast<int64_t>(Node.LastNodeCheck) + interval) * 1000;
  if (interval > 0 && look > now) until(look);
  if (!Connection.EndingCall) until(now + CallWatch.SecondsUntilTimeLeftChanges() * 1000);
  return wait < 0 ? 0 : wait;
}

void WaitBetweenPasses(bool idleApplies) { WaitForActivity(PassWaitMs(idleApplies)); }

/* ------------------------------------------------------------- keys */

int PollLocalKey() {
  if (Connection.WatchRings) CallWatch.WatchModemForRing();
  if (Term.StatusPage != 0 && MonotonicMs() >= Term.StatusPageUntil) {
    Term.StatusPage = 0;
    DrawStatusLines();
  }
  Term.LastExtendedKey = 0;
  if (TakeBreakSignal()) return KEY_ESC; /* the sysop's break asks as ESC does */
  if (!LocalKeyWaiting()) return 0;
  int key = ReadLocalRawKey();
  if (key < 0) return 0;
  if (key != 0) return key;
  int scan = ReadLocalRawKey();
  if (scan <= 0) return 0;
  if (!CallWatch.PerformSysopKey(scan)) Term.LastExtendedKey = scan;
  return 0;
}

/* The call has lost its line: the carrier of a remote call, or for any
** call a signal that drops the line (a local log-on has no carrier, and
** its port is never polled). */
static bool LineDropped() { return Connection.LocalLogon ? EndSignalReceived() != 0 : CarrierLost() != 0; }

int TakeEitherKey(KeyOrigin *origin) {
  KeyOrigin from = KEY_FROM_SYSOP;
  int key = PollLocalKey();
  if (!key) {
    if (!Connection.LocalLogon && RemoteKeyReady()) {
      key = ReadRemoteKey();
      from = KEY_FROM_CALLER;
    } else if (LineDropped()) {
      EndForCarrierLoss();
      key = KEY_CR; /* the call is ending already */
      from = KEY_FROM_HANGUP;
    }
  }
  if (origin) *origin = from;
  return key;
}

/* GetKey's filter: 1 when the key is given to the caller of GetKey. */
static int KeyPasses(int key) {
  if (Term.Paused && key == KEY_CTRL_Q) {
    Term.Paused = 0;
    return 1;
  }
  return key >= 32 || key == KEY_CR || key == KEY_ESC;
}

int GetKey() {
  StartIdlePeriod();
  int key = TakeTypeAhead();
  if (key >= 0 && KeyPasses(key)) return key;
  for (;;) {
    RunTimeCheck();
    WatchNodeNotices();
    key = TakeEitherKey(nullptr);
    if (key) {
      if (KeyPasses(key)) return key;
      continue; /* dropped; the idle period goes on */
    }
    if (WatchIdleTime()) return KEY_CR;
    WaitBetweenPasses(true);
  }
}

int CheckAbort() {
  std::string &ahead = Term.TypeAheadBuffer;
  size_t at = ahead.find(static_cast<char>(KEY_CTRL_X));
  if (at != std::string::npos) {
    ahead.erase(0, at + 1);
    return 1;
  }
  at = ahead.find(static_cast<char>(KEY_CTRL_S));
  if (at != std::string::npos) {
    ahead.erase(0, at + 1);
    GetKey();
    return 0;
  }
  int key = 0;
  Term.KeyFromCaller = 0;
  if (!Connection.LocalLogon && RemoteKeyReady()) {
    key = ReadRemoteKey();
    Term.KeyFromCaller = 1;
  } else {
    if (LineDropped()) {
      EndForCarrierLoss();
      return 0;
    }
    key = PollLocalKey();
  }
  if (!key) return 0;
  if (key == KEY_CTRL_X) return 1;
  if (key == KEY_CTRL_S) {
    Term.Paused = 1;
    GetKey();
    return 0;
  }
  if (Term.KeyFromCaller && Term.PageTuneRunning) return 0;
  AppendTypeAhead(key);
  return 0;
}

void WaitSeconds(int n) {
  if (n <= 0) return;
  FlushRemote();
  SleepMs(static_cast<int64_t>(n) * 1000);
}

/*
** input.h -- keys from the caller's line and the local keyboard merged
** into one stream, and the watch kept while waiting for them: carrier,
** keyboard idle time, the caller's daily time.
**
** Every wait makes all its checks on each pass and then blocks in poll(2)
** (WaitForActivity) until a key may have come or the next check is due;
** no wait spins, and an idle caller's node sleeps between its deadlines.
** Under the fake clock the block moves time on instead.
**
** Invariants:
**   1. GetKey never returns a control character other than CR and ESC,
**      except Ctrl-Q while output is paused.
**   2. Keys typed during output (TypeAheadBuffer) come out first, in the
**      order typed; the buffer holds at most TYPE_AHEAD_SIZE keys.
**   3. Before a wait ends the call for carrier loss or idleness the
**      caller's record is closed out.  Once the call is ending
**      (EndingCall) no wait ends it again: a wait that would have ended it
**      is answered with CR, so that a farewell never hangs.
*/
#ifndef TARN_NODE_TERMINAL_INPUT_H
#define TARN_NODE_TERMINAL_INPUT_H

#include <cstddef>
#include <cstdint>

constexpr size_t TYPE_AHEAD_SIZE = 255;

/* Seconds before the idle deadline at which the caller is warned. */
constexpr int IDLE_WARNING_SECONDS = 30;

/* Key codes with a meaning in input. */
constexpr int KEY_BS = 8, KEY_CR = 13, KEY_ESC = 27, KEY_CTRL_Q = 17, KEY_CTRL_S = 19, KEY_CTRL_X = 24;
constexpr int KEY_DEL = 0x7F;

/* Backspace and DEL both take back the last character typed. */
inline bool IsBackspace(int key) { return key == KEY_BS || key == KEY_DEL; }

/* Wait for one key from either source and return it (0-255). */
int GetKey();

/* Where the key of TakeEitherKey came from. */
enum KeyOrigin {
  KEY_FROM_SYSOP,  /* the local keyboard, or no key at all */
  KEY_FROM_CALLER, /* the caller's line */
  KEY_FROM_HANGUP, /* the carrier has gone: the CR stands for it */
};

/* One look at both sources, as every wait for a key makes it on a pass:
** the sysop's key (PollLocalKey), else, unless a local log-on, the
** caller's key when one is ready, else, when the carrier has gone (or,
** in any call, a SIGTERM or SIGHUP dropped the line), the call ended
** (EndForCarrierLoss) and CR, since that returns only while the call is
** ending already.  0 when no key waits.  *origin, when given,
** says which. */
int TakeEitherKey(KeyOrigin *origin);

/* After each line of long output: 1 when the caller asked to stop
** (Ctrl-X); 0 otherwise, after holding for Ctrl-S. */
int CheckAbort();

/* Look once at the local keyboard: an ordinary key is returned, and a
** break (SIGINT) as ESC; an extended key is performed as a sysop key (or
** kept in LastExtendedKey) and 0 returned; 0 when no key waits. */
int PollLocalKey();

/* Wait n whole seconds; nothing for n <= 0. */
void WaitSeconds(int n);

/* Keep a key for the next input; dropped when the buffer is full. */
void AppendTypeAhead(int key);

/* The oldest key typed ahead, taken from the buffer; -1 when it is empty. */
int TakeTypeAhead();

/* ---- the pieces of a wait, shared by the line editors ---------------- */

/* A new idle period: the deadline is now + IdleLimit, the warning re-armed. */
void StartIdlePeriod();

/* Past the idle deadline: close out and end the call (reason idle).
** Within IDLE_WARNING_SECONDS of it, once: the warning bell.  Returns 1
** when the deadline has passed while the call is already ending. */
int WatchIdleTime();

/* The carrier has gone: close out and end the call (reason carrier lost);
** returns only while the call is already ending. */
void EndForCarrierLoss();

/* The caller's time check, which stands down once the call is ending. */
void RunTimeCheck();

/* The node's record looked at every NodeCheckInterval seconds, between
** keys as between texts, so that a caller waiting at a prompt sees a page
** or a request without pressing a key.  True when a notice was shown. */
bool WatchNodeNotices();

/* How long a pass may block: until the nearest check of a wait for a key
** is due (the idle ones when idleApplies), at most WAIT_LONGEST_MS. */
int64_t PassWaitMs(bool idleApplies);

/* Block until a key may have come or PassWaitMs is over. */
void WaitBetweenPasses(bool idleApplies);

#endif

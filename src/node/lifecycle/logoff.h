/*
** logoff.h -- the end of a call: EndCall with its reasons, the log-off
** lines, closing out the caller's record, and the goodbye command.
*/
#ifndef TARN_NODE_LIFECYCLE_LOGOFF_H
#define TARN_NODE_LIFECYCLE_LOGOFF_H

#include "terminal/callwatch.h" /* EndReason */

/* End the call (reasons: EndReason); never returns (the run ends
** through ExitNode). */
[[noreturn]] void EndCall(int reason);

/* The two log-off lines of the reason. */
void LogOffEntry(int reason);

/* The minutes of the call into the record, and the record saved:
** MinutesUsedToday = ElapsedSeconds / 60 (kept within 0-32767), SaveUser.
** ElapsedSeconds is taken as the last time check left it. */
void SaveMinutesUsed();

/* Close out before ending a call once the caller's record is known: the
** time check, then SaveMinutesUsed. */
void CloseOutCall();

/* Close out the caller's record and end the call (reason 0). */
[[noreturn]] void CloseOutAndEnd();

/* The goodbye command G: with a second word beginning with X from a caller
** at ExitCommandLevel or above, the node stops after the call (reason 5);
** otherwise an ordinary goodbye (reason 1).  Never returns. */
[[noreturn]] void Goodbye();

#endif

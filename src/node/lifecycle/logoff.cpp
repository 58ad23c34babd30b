/*
** logoff.cpp -- the end of a call: EndCall with the farewell of each
** reason, the two log-off lines, closing out the caller's record, and the
** goodbye command G.  See logoff.h.
**
** Invariants:
**   1. A call ends once.  EndingCall is set as EndCall begins; from then on
**      the carrier, idle and time checks stand down.  An EndCall asked for
**      while the farewell is shown (a sysop key, say) cuts the farewell
**      short and finishes the first ending: one log-off entry, with the
**      first reason.
**   2. The farewell of reasons 1, 3, 4 and 5 is shown with the time check
**      suspended.
**   3. EndCall saves no record; the callers close out first where a record
**      exists (CloseOutCall; SaveMinutesUsed alone when the time check
**      itself ends the call).
*/
#include "lifecycle/logoff.h"

#include <cctype>
#include <cstdint>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/exit.h"
#include "call/state.h"
#include "display/displayfile.h"
#include "lifecycle/modem.h"
#include "lifecycle/timelimits.h"
#include "multinode/chat.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

/* Seconds the last screen stays before the line drops. */
static const int FAREWELL_SECONDS = 4;

static int endingReason = END_FORCED_OFF;
static bool logOffWritten = false;

/* ------------------------------------------------------- closing out */

void SaveMinutesUsed() {
  int32_t minutes = CallTime.ElapsedSeconds / 60;
  if (minutes > INT16_MAX) minutes = INT16_MAX;
  if (minutes < 0) minutes = 0;
  Caller.User.MinutesUsedToday = static_cast<int16_t>(minutes);
  SaveUser();
}

void CloseOutCall() {
  CheckTimeLeft();
  SaveMinutesUsed();
}

void CloseOutAndEnd() {
  CloseOutCall();
  EndCall(END_FORCED_OFF);
}

/* ------------------------------------------------------------ EndCall */

void LogOffEntry(int reason) {
  static const char *const TEXTS[] = {" Forced Off",   " Logged Off",   " Dropped Carrier",
                                      " Time Expired", " Idle Time Up", " Logged Off & Exited"};
  const char *text = reason >= 0 && reason <= END_GOODBYE_EXIT ? TEXTS[reason] : TEXTS[END_FORCED_OFF];
  if (reason == END_TIME_EXPIRED && CallTime.EventCut != 0) text = " Event Time";
  LogCaller(1, DateText() + " " + Caller.UserName + text);
  LogCaller(1, std::string(85, '*'));
}

/* The goodbye file greets the caller by name: a call that ends before he
** gave one ends without it. */
static void ShowGoodbyeFile(int moreOff) {
  if (Caller.UserName.empty()) return;
  if (moreOff) Term.MoreOff = 1;
  DisplayFile(SystemConfig.GoodbyeFile);
}

/* What the caller (or, for a lost carrier, the sysop) sees last. */
static void ShowFarewell(int reason) {
  switch (reason) {
    case END_GOODBYE:
    case END_GOODBYE_EXIT:
      CallTime.TimeCheckSuspended = 1;
      PrintNewlines(1);
      ShowGoodbyeFile(reason == END_GOODBYE);
      break;
    case END_CARRIER_LOST:
      LocalWrite(ColorSequence(COLOR_RED));
      LocalWrite("\r\n\r\nCarrier Lost ...\r\n");
      break;
    case END_TIME_EXPIRED:
      CallTime.TimeCheckSuspended = 1;
      SetColor(COLOR_RED);
      PrintNewlines(2);
      Print(2, CallTime.EventCut != 0 ? "Time for Daily Event!  Call Back Later ..." : "Daily Time Limit Exceeded ...");
      ShowGoodbyeFile(1);
      break;
    case END_IDLE:
      CallTime.TimeCheckSuspended = 1;
      SetColor(COLOR_RED);
      PrintNewlines(2);
      Print(1, "Keyboard Idle Time Exceeded ...");
      PrintNewlines(1);
      ShowGoodbyeFile(1);
      break;
    default: /* forced off: nothing more */ break;
  }
}

/* The log-off lines, the last look, the hang-up and the way out. */
[[noreturn]] static void FinishCall() {
  if (Caller.LoggedOn && !logOffWritten) {
    logOffWritten = true;
    LogOffEntry(endingReason);
  }
  /* The pause lets a modem send the farewell before the line drops; a
  ** handed-over connection delivers everything written before it closes. */
  if (!LineIsHandedOver()) WaitSeconds(FAREWELL_SECONDS);
  if (!Connection.LocalLogon) HangUp();
  if (!SystemConfig.NoModem && !Connection.WatchRings) SendOffHook();
  if (FileIsOpen(&DataFiles.NodeInfo)) ReadNodeRecord(OwnNodeIndex());
  bool stop = endingReason == END_GOODBYE_EXIT || Node.NodeBuffer.DropToDos != 0;
  ExitNode(stop ? EXIT_STOP_NODE : EXIT_CALL_ENDED);
}

void EndCall(int reason) {
  if (!Connection.EndingCall) {
    Connection.EndingCall = 1;
    endingReason = reason;
    logOffWritten = false;
    /* The other chatting nodes learn that this one is gone. */
    if (Chat.InNodeChat) AppendChatRecord(Chat.ChatChannel, CHAT_FORCED_OFF, SystemConfig.NodeNumber);
    ShowFarewell(reason);
  }
  FinishCall();
}

/* ------------------------------------------------------------ Goodbye */

/* G X: leave the program after the call, for callers at the exit level. */
static bool ExitWanted() {
  if (Term.WordCount < 2) return false;
  const std::string &word = Term.InputWords[1];
  return !word.empty() && AsciiUpper(word[0]) == 'X' && Caller.User.SecurityLevel >= SystemConfig.ExitCommandLevel;
}

void Goodbye() {
  bool exitWanted = ExitWanted();
  CloseOutCall();
  EndCall(exitWanted ? END_GOODBYE_EXIT : END_GOODBYE);
}

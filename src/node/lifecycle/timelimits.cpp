/*
** timelimits.cpp -- the caller's daily time, the time bank and the daily
** events.
**
** Time is counted in whole seconds of the wall clock: LogonTime is the
** clock value at which counting started, moved later when time is granted
** and earlier when it is taken.  CarriedSeconds are the minutes of earlier
** calls today; EventCut is time withheld so that the call ends before the
** next daily event and is not counted as used.
**
** Invariants:
**   1. CheckTimeLeft never ends a call while TimeCheckSuspended is set or
**      once EndCall has begun.
**   2. The time-bank offer is made once per expiry: while it runs, the
**      checks made by the question's own input return at once; when its
**      30 seconds pass, the next check ends the call.
*/
#include "lifecycle/timelimits.h"

#include <cstdio>

#include "call/calendar.h"
#include "call/callerlog.h"
#include "call/exit.h"
#include "call/state.h"
#include "lifecycle/logoff.h"
#include "lifecycle/modem.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

static std::string Format(const char *fmt, int value) {
  char buf[160];
  snprintf(buf, sizeof buf, fmt, value);
  return buf;
}

/* ------------------------------------------------------ CheckTimeLeft */

/* The bank offer: ask, and grant the banked minutes unless refused.
** Returns 1 when the minutes were granted (count again), 0 to end. */
static int OfferTimeBank() {
  CallTime.BankOfferDeadline = ClockSeconds() + 30;
  /* The offer comes while the caller types: his half-typed answer waits
  ** aside, so that the offer's answer does not become part of it. */
  InterruptedInput aside = SetInputAside();
  PrintNewlines(1);
  SetColor(COLOR_RED);
  InputLine(1, 1, 0, "Time Expired.  30 Seconds: Remove Time from Time Bank to Stay on BBS", "Y");
  bool refused = Term.AnsweredNo;
  CallTime.BankOfferDeadline = 0;
  PutInputBack(aside);
  if (refused) return 0;
  AdjustTimeForEvent(Caller.User.TimeBankMinutes * 60);
  Caller.User.TimeBankMinutes = 0;
  RedrawInputLine();
  return 1;
}

/* Nothing left: save what the caller used and end the call. */
[[noreturn]] static void TimeExpired() {
  SaveMinutesUsed();
  EndCall(END_TIME_EXPIRED);
}

/* The "Time Up" warning of the last three minutes, shown for a second. */
static void WarnTimeUp(int minutes) {
  SendBoth(Format("Time Up in %d Minutes!", minutes));
  FlushRemote();
  SleepMs(1000);
  EraseChars(21);
}

/* The allowance, the seconds used and the event's cut come from the user
** file, the limits and TARN.SYS, any of which a door or damage can set to
** the ends of 32 bits: they are counted in 64 bits and held to 32. */
static int32_t Held32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int CheckTimeLeft() {
  for (;;) {
    int64_t elapsed = ClockSeconds() - CallTime.LogonTime + CallTime.CarriedSeconds;
    CallTime.MinutesLeft = Held32((CallTime.AllowedSeconds - elapsed) / 60);
    CallTime.ElapsedSeconds = Held32(elapsed - CallTime.EventCut);
    if (CallTime.TimeCheckSuspended || Connection.EndingCall) return CallTime.MinutesLeft;
    if (CallTime.MinutesLeft >= 1) break;
    if (CallTime.EventCut == 0 && Caller.User.TimeBankMinutes > 0) {
      if (CallTime.BankOfferDeadline != 0) {
        if (ClockSeconds() < CallTime.BankOfferDeadline) return CallTime.MinutesLeft;
        TimeExpired(); /* the caller did not answer in time */
      }
      if (OfferTimeBank()) continue;
    }
    TimeExpired();
  }
  int left = CallTime.MinutesLeft;
  if (left <= 3 && Caller.Identified && !Editor.EditorActive) {
    if (left != CallTime.LastWarnedMinutes) {
      WarnTimeUp(left);
      CallTime.LastWarnedMinutes = left;
    }
  } else {
    CallTime.LastWarnedMinutes = 0;
  }
  return left;
}

int64_t SecondsUntilTimeLeftChanges() {
  int64_t now = ClockSeconds();
  if (CallTime.BankOfferDeadline != 0) return CallTime.BankOfferDeadline > now ? CallTime.BankOfferDeadline - now : 1;
  int64_t left = static_cast<int64_t>(CallTime.AllowedSeconds) - (now - CallTime.LogonTime + CallTime.CarriedSeconds);
  /* The minutes are whole: 61 seconds left are 1 minute until 59 are.
  ** Under a minute the check ends the call (or offers the bank) now. */
  return left >= 60 ? left % 60 + 1 : 1;
}

int MinutesLeftQuietly() {
  int was = CallTime.TimeCheckSuspended;
  CallTime.TimeCheckSuspended = 1;
  int left = CheckTimeLeft();
  CallTime.TimeCheckSuspended = was;
  return left;
}

/* ------------------------------------------------- AdjustTimeForEvent */

static void SayTimeAdjusted() {
  SetColor(COLOR_RED);
  Print(2, "Time Adjusted for this Call, due to Daily Event.  ");
}

/* Seconds from now to the next event, by its date against today; 0 when
** the event is already due (a local log-on on a node whose event of today
** has not run yet: the call ends at once for the event). */
static int SecondsToEvent(int now) {
  int order = CompareDates(DateText(), CallTime.NextEventDate);
  int seconds = 0;
  if (order > 0) seconds = CallTime.NextEventSeconds - now + 86400;
  if (order == 0) seconds = CallTime.NextEventSeconds - now;
  return seconds > 0 ? seconds : 0;
}

void AdjustTimeForEvent(int seconds) {
  if (CallTime.EventCut != 0) {
    CallTime.EventCut = Held32(static_cast<int64_t>(CallTime.EventCut) + seconds);
    SayTimeAdjusted();
    return;
  }
  CallTime.LogonTime += seconds;
  if (!CallTime.EventsEnabled) return;
  int now = SecondsOfDayNow();
  int64_t left = static_cast<int64_t>(CheckTimeLeft()) * 60;
  int toEvent = SecondsToEvent(now);
  if (left <= toEvent) return;
  CallTime.EventCut = Held32(left - toEvent);
  SayTimeAdjusted();
  CallTime.LogonTime -= CallTime.EventCut;
}

/* ---------------------------------------------------- TimeBankCommand */

static void ShowBankFigure(const char *label, int value, int newlines) {
  SetColor(COLOR_RED);
  Print(0, label);
  SetColor(COLOR_CYAN);
  Print(newlines, std::to_string(value));
}

void TimeBankCommand() {
  PrintNewlines(1);
  ShowBankFigure("Maximum Minutes Storable in Time Bank: ", SystemConfig.MaxTimeBankMinutes, 2);
  ShowBankFigure("       Minutes Currently in Time Bank: ", Caller.User.TimeBankMinutes, 1);
  ShowBankFigure("     Minutes Unavailable Due to Event: ", CallTime.EventCut / 60, 1);
  ShowBankFigure("Minutes Currently Remaining on System: ", CheckTimeLeft(), 1);
  SetColor(COLOR_RED);
  Print(1, "                                       ----");

  CallTime.LogonTime += CallTime.EventCut;
  CallTime.EventCut = 0;
  CallTime.LogonTime += static_cast<int64_t>(Caller.User.TimeBankMinutes) * 60;
  Caller.User.TimeBankMinutes = 0;

  SetColor(COLOR_RED);
  Print(0, "       Total Minutes Available to You: ");
  SetColor(COLOR_GREEN);
  Print(2, std::to_string(CheckTimeLeft()));

  SetColor(COLOR_YELLOW);
  InputLine(3, 3, 0, Format("Out of the %d Minutes Available, How Many Should be Placed in the Bank", CheckTimeLeft()),
            "0");
  PrintNewlines(1);

  int n = atoi(Term.InputBuffer.c_str());
  int left = CheckTimeLeft();
  if (n < 1) n = 0;
  if (n > left) n = left;
  if (n > SystemConfig.MaxTimeBankMinutes) n = SystemConfig.MaxTimeBankMinutes;
  if (n < 0) n = 0;
  Caller.User.TimeBankMinutes = static_cast<int16_t>(n);
  CallTime.LogonTime -= static_cast<int64_t>(n) * 60;
  AdjustTimeForEvent(0);
  LogCaller(0, Format("Minutes Now Stored in Time Bank: %d", n));
}

/* --------------------------------------------------------- the events */

static int EventOn(int number) {
  return number == 1 ? SystemConfig.Event1On : number == 2 ? SystemConfig.Event2On : SystemConfig.Event3On;
}

static const std::string &EventTime(int number) {
  return number == 1 ? SystemConfig.Event1Time : number == 2 ? SystemConfig.Event2Time : SystemConfig.Event3Time;
}

/* A disabled event sorts after every real time of day. */
static const int EVENT_OFF_SECONDS = 90000;

static int EventSeconds(int number) { return EventOn(number) ? TimeToSeconds(EventTime(number)) : EVENT_OFF_SECONDS; }

/* The chosen time: the first enabled event after the reference, or the
** earliest event of the next day. */
static int ChooseEventSeconds(int reference) {
  int lowest = EVENT_OFF_SECONDS, nextAfter = EVENT_OFF_SECONDS;
  for (int e = 1; e <= 3; e++) {
    int s = EventSeconds(e);
    if (s == EVENT_OFF_SECONDS) continue;
    if (s < lowest) lowest = s;
    if (s > reference && s < nextAfter) nextAfter = s;
  }
  return nextAfter != EVENT_OFF_SECONDS ? nextAfter : lowest;
}

void ScheduleNextEvent() {
  if (!SystemConfig.Event1On && !SystemConfig.Event2On && !SystemConfig.Event3On) {
    CallTime.EventsEnabled = 0;
    return;
  }
  CallTime.EventsEnabled = 1;
  const NodeRecord &own = Node.NodeBuffer;
  int reference = TimeToSeconds(own.LastEventTime);
  int chosen = ChooseEventSeconds(reference);
  for (int e = 1; e <= 3; e++) {
    if (EventOn(e) && EventSeconds(e) == chosen) {
      CallTime.NextEventNumber = e;
      break;
    }
  }
  CallTime.NextEventSeconds = chosen;
  CallTime.NextEventTime = EventTime(CallTime.NextEventNumber);
  std::string today = DateText();
  if (chosen == reference) {
    CallTime.NextEventDate = own.LastEventDate != today ? today : NextDay(today);
  } else if (chosen < reference) {
    CallTime.NextEventDate = SecondsOfDayNow() >= reference ? NextDay(today) : today;
  } else {
    CallTime.NextEventDate = today;
  }
}

void CheckEventDue() {
  if (!CallTime.EventsEnabled) return;
  int now = SecondsOfDayNow();
  std::string today = DateText();
  if (CallTime.NextEventSeconds <= now && CallTime.NextEventDate == today) RunEvent();
  if (CallTime.NextEventSeconds > now && CompareDates(today, CallTime.NextEventDate) < 0) RunEvent();
}

void RunEvent() {
  SendOffHook();
  NodeRecord &own = Node.NodeBuffer;
  own.LastEventDate = DateText();
  own.LastEventTime = CallTime.NextEventTime;
  own.LastEventNumber = static_cast<int16_t>(CallTime.NextEventNumber);
  WriteOwnNodeRecordKeepingRequests();
  LogCaller(0, Format("Event # %d Running", CallTime.NextEventNumber));
  LogCaller(1, std::string(60, '*'));
  static const int codes[] = {EXIT_EVENT1, EXIT_EVENT1, EXIT_EVENT2, EXIT_EVENT3};
  ExitNode(codes[CallTime.NextEventNumber >= 1 && CallTime.NextEventNumber <= 3 ? CallTime.NextEventNumber : 1]);
}

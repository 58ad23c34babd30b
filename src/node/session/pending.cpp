/*
** pending.cpp -- the session operations whose own files have not been
** written yet.  Each answers as plainly as it can and says on the local
** console what is missing; each goes away when its file lands.
*/
#include "doors/doorfile.h"
#include "platform/clock.h"
#include "session/callerlog.h"
#include "session/dispatcher.h"
#include "session/exit.h"
#include "session/logoff.h"
#include "session/logon.h"
#include "session/modem.h"
#include "session/state.h"
#include "session/timelimits.h"
#include "startup/config.h"
#include "startup/fatal.h"
#include "terminal/console.h"
#include "terminal/serial.h"

const char *const DOOR_FILE_NAME = "TARN.SYS";

void RestoreFromDoorFile() { FatalError("Cannot Resume a Call from TARN.SYS: Doors are not Installed"); }

void CommandDispatcher() { EndCall(END_GOODBYE); }

void Logon() {
  LocalPlainWrite("Logon is not installed on this node yet.\r\n");
  EndCall(END_FORCED_OFF);
}

void WaitForCall() {
  LocalPlainWrite("Waiting for calls is not installed on this node yet.\r\n");
  ExitNode(EXIT_STOP_NODE);
}

void WaitForCarrier() {}

void ModemResponseChar(char) {}

int CheckTimeLeft() { return 0; }

void ScheduleNextEvent() { SessionState.EventsEnabled = 0; }

void CheckEventDue() {}

void LogOffEntry(int reason) {
  static const char *const texts[] = {" Forced Off",   " Logged Off",  " Dropped Carrier",
                                      " Time Expired", " Idle Time Up", " Logged Off & Exited"};
  const char *text = reason >= 0 && reason <= 5 ? texts[reason] : texts[0];
  LogCaller(1, DateText() + " " + SessionState.UserName + text);
  LogCaller(1, std::string(85, '*'));
}

void EndCall(int reason) {
  SessionState.EndingCall = 1;
  if (SessionState.LoggedOn) LogOffEntry(reason);
  if (!SessionState.LocalLogon) HangUp();
  ExitNode(reason == END_GOODBYE_EXIT ? EXIT_STOP_NODE : EXIT_CALL_ENDED);
}

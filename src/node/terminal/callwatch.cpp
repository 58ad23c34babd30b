/*
** callwatch.cpp -- the watch of the call the terminal runs.
*/
#include "terminal/callwatch.h"

#include "call/exit.h"

CallWatchTable CallWatch;

void WatchedEndCall(int reason) {
  CallWatch.EndCall(reason);
  ExitNode(EXIT_CALL_ENDED);
}

void WatchedCloseOutAndEnd(int reason) {
  CallWatch.CloseOutCall();
  WatchedEndCall(reason);
}

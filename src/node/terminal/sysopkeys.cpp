/*
** sysopkeys.cpp -- the sysop keys.  F1-F7 choose the status page; the Alt
** keys are not installed yet and count as ordinary extended keys.
*/
#include "terminal/sysopkeys.h"

#include "platform/console_keys.h"
#include "terminal/console.h"

int PerformSysopKey(int scan) {
  if (scan >= SCAN_F1 && scan <= SCAN_F7) {
    SelectStatusPage(scan - SCAN_F1);
    return 1;
  }
  return 0;
}

void WatchModemForRing() {}

/*
** pending.cpp -- the session operations whose own files have not been
** written yet.  Each answers as plainly as it can and says on the local
** console what is missing; each goes away when its file lands.
*/
#include "platform/clock.h"
#include "session/callerlog.h"
#include "session/dispatcher.h"
#include "session/exit.h"
#include "session/logoff.h"
#include "session/modem.h"
#include "session/state.h"
#include "session/timelimits.h"
#include "startup/config.h"
#include "startup/fatal.h"
#include "terminal/console.h"
#include "terminal/serial.h"

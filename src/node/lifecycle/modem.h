/*
** modem.h -- waiting for a call and answering the modem, and the two
** steps the rest of the node shares with it: the local log-on set-up and
** the off-hook command.
*/
#ifndef TARN_NODE_LIFECYCLE_MODEM_H
#define TARN_NODE_LIFECYCLE_MODEM_H

#include <string>

#include "terminal/console.h"

/* The modem's side of the run: the result line being read, the rings
** and initialisations counted, and the modem window's own cursor. */
struct ModemState {
  std::string ModemResponse;               /* result line being read from the modem */
  int RingCount = 0;                       /* RING lines let pass this run (modem answer) */
  int InitAttempts = 0;                    /* failed modem initialisations this run */
  int ModemWindowRow = WAIT_MODEM_TOP;     /* the modem window's own cursor, */
  int ModemWindowColumn = WAIT_MODEM_LEFT; /* kept for the whole run */
};

extern ModemState Modem;

/* Wait at the waiting screen until a caller is connected (returns 1:
** LocalLogon clear, ConnectBps and PortBps set) or the sysop chooses a
** local log-on (returns 0: LocalLogon set).  Leaves the run for ESC (or
** SIGINT), SIGTERM or SIGHUP, DropToDos in the own node record, or a daily
** event that falls due. */
int WaitForCall();

/* After a connect: wait up to 10 seconds for carrier; none ends the call
** as a dropped carrier.  Nothing for a local log-on. */
void WaitForCarrier();

/* Reset the modem: hang up, then up to five attempts at InitString until
** the modem answers "OK"; "Modem Initialization Failure" after the fifth
** unless IgnoreInitFailure is set. */
void ModemInit();

/* The modem's result line in ModemResponse holds word ("CONNECT" or
** "CARRIER") at position: take the speed after it, program the port and
** leave the waiting screen. */
void AcceptConnect(size_t position);

/* Write one character the modem sent into the modem window; the serial
** line's read hands over every character received while WaitingForCall
** is set. */
void ShowModemChar(char ch);

/* The node's own keyboard takes the call: WaitingForCall cleared,
** EightBitLine and LocalLogon set, ConnectBps and PortBps = ModemPortSpeed,
** the local screen cleared and the cursor shown. */
void StartLocalLogon();

/* Take the modem off hook (OffHookString and CR), so that callers find
** the line busy while the node is away.  Nothing on a line handed over
** (stdio, fd:N): there is no modem, only the caller. */
void SendOffHook();

#endif

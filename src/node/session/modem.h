/*
** modem.h -- waiting for a call and answering the modem.
*/
#ifndef TARN_NODE_SESSION_MODEM_H
#define TARN_NODE_SESSION_MODEM_H

#include <string>

/* Wait at the waiting screen until a caller is connected (returns 1:
** LocalLogon clear, ConnectBps and PortBps set) or the sysop chooses a
** local log-on (returns 0: LocalLogon set).  Leaves the run for ESC,
** DropToDos in the own node record, or a daily event that falls due. */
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

/* Write one character the modem sent into the modem window. */
void ShowModemChar(char ch);

/* A character received while waiting for a call (the serial line's read
** hands every one over): it is shown in the modem window. */
void ModemResponseChar(char ch);

#endif

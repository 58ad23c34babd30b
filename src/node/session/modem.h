/*
** modem.h -- waiting for a call and answering the modem.
*/
#ifndef TARN_NODE_SESSION_MODEM_H
#define TARN_NODE_SESSION_MODEM_H

/* Wait at the waiting screen until a caller is connected or the sysop
** chooses a local log-on; may leave the run (ESC, DropToDos, an event). */
void WaitForCall();

/* After a connect: wait up to 10 seconds for carrier; none ends the call. */
void WaitForCarrier();

/* A character received while waiting for a call: the modem-response
** reader collects the modem's result lines from these. */
void ModemResponseChar(char ch);

#endif

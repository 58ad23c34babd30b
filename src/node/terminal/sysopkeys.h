/*
** sysopkeys.h -- the sysop's function and Alt keys, performed from inside
** every poll of the local keyboard (PollLocalKey), in the middle of
** whatever the caller was doing.
*/
#ifndef TARN_NODE_TERMINAL_SYSOPKEYS_H
#define TARN_NODE_TERMINAL_SYSOPKEYS_H

/* Perform the extended key with this scan code: 1 when it is a sysop key
** (it has been carried out; it may not return), 0 when it is not. */
int PerformSysopKey(int scan);

/* A local log-on that keeps the modem ready: look for a ring. */
void WatchModemForRing();

#endif

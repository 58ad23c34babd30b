/*
** relay.h -- an external program run for the call: on a terminal of its
** own whose other side the node relays to the caller's line and to the
** local screen until the program ends.
**
** This is how a door reaches its caller on every kind of line (a serial
** device, the telnet socket of the virtual modem, a caller on standard
** input and output): the program reads and writes an ordinary terminal,
** the node carries the bytes, so nothing of the line has to be handed to
** the program.
**
** Invariants:
**   1. The program's output goes to the local screen always, and to the
**      caller when toCaller is set, as the node's own text would (code
**      page 437, translated for a UTF-8 caller by the line).
**   2. The caller's keys (toCaller) and the sysop's ordinary keys reach
**      the program as typed, those typed ahead of it first; the sysop's Alt and function keys are read
**      and dropped while it runs.  Backspace and DEL both erase while the
**      program reads whole lines.
**   3. With watchCarrier set, a carrier that drops hangs the program up
**      (it gets SIGHUP, and is killed after a short grace): no program is
**      left running for a caller who is gone.
**   4. The relay ends when the program has ended and its last output has
**      been passed on; however it ends (an exit of the node included), the
**      program is not left behind.
*/
#ifndef TARN_NODE_DOORS_RELAY_H
#define TARN_NODE_DOORS_RELAY_H

#include <string>

struct RelayResult {
  int started = 0;     /* the program could be started */
  int status = -1;     /* its exit status, -1 when killed or not started */
  int carrierLost = 0; /* it was hung up because the carrier dropped */
};

/* Run commandLine through the command interpreter on a terminal of its
** own in the node's directory, relaying as above, and wait for it. */
RelayResult RunRelayed(const std::string &commandLine, int toCaller, int watchCarrier);

/* The grace a hung-up program gets before it is killed, in ms. */
constexpr int RELAY_HANGUP_GRACE_MS = 2000;

#endif

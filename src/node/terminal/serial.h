/*
** serial.h -- the node's serial line: the operations every part of the
** node uses to reach the modem and the caller, over the backend that
** SerialPort selects (a serial device, the virtual modem on TCP, or a
** caller already connected on a descriptor).
**
** With NoModem set every operation returns at once: CarrierLost answers
** 1, RemoteKeyReady 0, ReadRemoteKey 0.
*/
#ifndef TARN_NODE_TERMINAL_SERIAL_H
#define TARN_NODE_TERMINAL_SERIAL_H

#include <cstddef>
#include <string>

#include "terminal/screen.h"

void FossilInit();
void FossilSetLine();
void SwitchTo7E1();
void FossilDeinit();
void SendRemoteChar(char ch);
void SendRemote(const std::string &text);
/* The caller's screen as the text sent by the two above draws it (a form
** feed clears it), apart from the console's own: the sysop chat window
** gives the caller back this screen, not the console's, which also holds
** what only the sysop was shown (the page's "(Space)=answer page"). */
ScreenModel CallerScreen();
void ResetCallerScreen(); /* a new call: a blank screen */
int RemoteKeyReady();
int ReadRemoteKey();
int CarrierLost();
void PurgeInput();
/* What the line gathered for the caller goes out now (before the node
** sleeps without waiting for input; every wait for input does it by
** itself). */
void FlushRemote();
void DrainOutput();
void HangUp();

/* True when the line is a call handed over already connected (SerialPort
** "stdio" or "fd:N"): no modem answers on it, so the node skips the waits
** a modem needs after a connect and around a hang-up. */
bool LineIsHandedOver();

/* How the node watches the modem on a serial device, for the sysop: in
** a sentence (brief: a few words for the modem window); empty when the
** line is no serial device. */
std::string SerialCarrierText(bool brief);

/* The file transfers' data stream: bytes to and from the caller exactly as
** they are, never translated for a UTF-8 caller.  ReadRemoteBytes takes
** what waits, at most n, and answers the count (0 when nothing waits). */
void SendRemoteBytes(const char *data, size_t n);
size_t ReadRemoteBytes(char *buf, size_t n);

#endif

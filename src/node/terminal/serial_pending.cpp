/*
** serial_pending.cpp -- the serial line answers as a node without a modem
** port until its backends land.
*/
#include "startup/config.h"
#include "startup/startup.h"
#include "platform/dos.h"
#include "terminal/serial.h"

void FossilInit() {}
void FossilSetLine() {}
void SwitchTo7E1() {}
void FossilDeinit() {}
void SendRemoteChar(char) {}
void SendRemote(const std::string &) {}
int RemoteKeyReady() { return 0; }
int ReadRemoteKey() { return 0; }
int CarrierLost() { return 1; }
void PurgeInput() {}
void DrainOutput() {}
void HangUp() {}
void ReturnHome() { ChangeDirectory(HomeDirectory); }
int LineParameterByte() { return 0; }

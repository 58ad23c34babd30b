/*
** state.cpp -- the call's state that every layer reads.
*/
#include "call/state.h"

ConnectionState Connection;
CallerState Caller;
TimeState CallTime;
NodeState Node;

std::string CallerAddressText() {
  if (Connection.CallerVia.empty()) return Connection.CallerAddress;
  return Connection.CallerAddress + " (" + Connection.CallerVia + ")";
}

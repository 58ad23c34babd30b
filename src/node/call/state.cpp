/*
** state.cpp -- the call's state that every layer reads.
*/
#include "call/state.h"

ConnectionState Connection;
CallerState Caller;
TimeState CallTime;
NodeState Node;

/*
** state.cpp -- the one SessionState of the run.
*/
#include "session/state.h"

SessionValues SessionState;

void ClearSessionState() { SessionState = SessionValues(); }

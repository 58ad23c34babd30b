/*
** termstate.cpp -- the caller's terminal state of the run.
*/
#include "terminal/termstate.h"

TerminalState Term;
EditorState Editor;

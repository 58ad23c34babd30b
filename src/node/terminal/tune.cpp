/*
** tune.cpp -- the tune player, in its least form: the terminal bell has one
** note, so a line of music rings it once.
*/
#include "terminal/tune.h"

#include "session/state.h"
#include "terminal/console.h"

void TunePlayer(const std::string &line) {
  if (!SessionState.BeepsOn || line.empty()) return;
  LocalBeep(1000, 150);
}

/*
** settings.h -- what tarnd reads at start: the [frontend] table of the
** system description (system.toml, through tarnsetup's reader), the nodes
** it runs and, from each node's TARN.DAT, the files it watches.
*/
#ifndef TARN_FRONTEND_SETTINGS_H
#define TARN_FRONTEND_SETTINGS_H

#include <string>
#include <vector>

#include "description.h"

/* One node of the hunt group. */
struct NodePlace {
  int number = 0;
  std::string dir;               /* the node's directory, absolute */
  std::string callerLog;         /* its caller log (failed logons are read there) */
  std::string nodeInfo;          /* the node information file (who is on) */
  std::vector<int> eventMinutes; /* the minutes of the day of its daily events */
};

struct FrontEndSettings {
  std::string systemDir; /* absolute */
  FrontEndDescription frontEnd;
  std::vector<NodePlace> nodes; /* by number, lowest first */
};

/* Read DIR/system.toml and each node's TARN.DAT.  0, or -1 with the reason
** in *error. */
int LoadFrontEndSettings(const std::string &dir, FrontEndSettings *out, std::string *error);

#endif

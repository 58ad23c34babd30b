/*
** settings.cpp -- LoadFrontEndSettings.
*/
#include "frontend/settings.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <utility>

#include "build.h"
#include "platform/files.h"
#include "records/config.h"

/* A path from TARN.DAT, which the node takes relative to its directory. */
static std::string FromNodeDirectory(const std::string &dir, const std::string &path) {
  std::string p = path;
  // Backslashes are turned first, so a path with a leading backslash also counts as absolute
  // below; with dir "/b/n1", "LOGS\X" becomes "/b/n1/LOGS/X".
  for (char &c : p)
    if (c == '\\') c = '/';
  return !p.empty() && p[0] == '/' ? p : dir + "/" + p;
}

/* "HH:MM" as minutes of the day, or -1. */
static int MinuteOfDay(const std::string &time) {
  int h, m;
  char end;
  // The trailing %c must find nothing: any character after the minutes makes the count 3 and the
  // time is refused. "7:05" gives 2 fields and 7 * 60 + 5 = 425.
  if (sscanf(time.c_str(), "%2d:%2d%c", &h, &m, &end) != 2 || h < 0 || h > 23 || m < 0 || m > 59) return -1;
  return h * 60 + m;
}

/* The enabled daily events of a node: when the front end looks whether
** one is due (the node itself decides, from its record). */
static std::vector<int> EventMinutes(const SystemConfiguration &c) {
  std::vector<int> out;
  const std::pair<int, const std::string *> events[] = {
      {c.Event1On, &c.Event1Time}, {c.Event2On, &c.Event2Time}, {c.Event3On, &c.Event3Time}};
  for (const auto &e : events) {
    // An event switched off and a malformed time both come out as -1 and are dropped; 0 is
    // midnight and must be kept.
    int minute = e.first ? MinuteOfDay(*e.second) : -1;
    if (minute >= 0) out.push_back(minute);
  }
  return out;
}

// Works on a local NodePlace, so *out is unchanged when the node's record is missing or cannot be
// parsed.
static int LoadNode(const std::string &systemDir, int number, NodePlace *out, std::string *error) {
  NodePlace n;
  n.number = number;
  n.dir = systemDir + "/" + NodeDirectoryName(number);
  std::string text;
  if (!ReadWholeFile(n.dir + "/TARN.DAT", &text)) {
    *error = n.dir + "/TARN.DAT: missing (run tarnsetup build " + systemDir + ")";
    return -1;
  }
  SystemConfiguration c;
  if (LoadConfigurationText(text, &c, error) != 0) {
    *error = n.dir + "/" + *error;
    return -1;
  }
  n.callerLog = FromNodeDirectory(n.dir, c.CallerLogPath);
  n.nodeInfo = FromNodeDirectory(n.dir, c.NodeInfoPath);
  n.eventMinutes = EventMinutes(c);
  *out = n;
  return 0;
}

int LoadFrontEndSettings(const std::string &dir, FrontEndSettings *out, std::string *error) {
  char real[PATH_MAX];
  // realpath makes the directory absolute and resolves links, so the node paths built from it do
  // not depend on the working directory.
  if (!realpath(dir.c_str(), real)) {
    *error = dir + ": no such directory";
    return -1;
  }
  FrontEndSettings s;
  s.systemDir = real;
  std::string file = s.systemDir + "/system.toml", text;
  if (!ReadWholeFile(file, &text)) {
    *error = file + ": cannot be read";
    return -1;
  }
  SystemDescription d;
  if (ParseDescription(text, file, &d, error) != 0) return -1;
  s.frontEnd = d.frontEnd;
  std::vector<int> numbers = d.frontEnd.Nodes;
  // An empty Nodes list means every node the description has.
  if (numbers.empty())
    for (const NodeDescription &n : d.nodes) numbers.push_back(n.NodeNumber);
  for (int number : numbers) {
    NodePlace n;
    // One node that fails to load fails the whole call, and *out keeps its old contents.
    if (LoadNode(s.systemDir, number, &n, error) != 0) return -1;
    s.nodes.push_back(n);
  }
  *out = s;
  return 0;
}

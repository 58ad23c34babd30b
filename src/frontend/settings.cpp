/*
** settings.cpp -- LoadFrontEndSettings.
*/
#include "frontend/settings.h"

#include <limits.h>
#include <stdlib.h>

#include "build.h"
#include "platform/files.h"
#include "records/config.h"

/* A path from TARN.DAT, which the node takes relative to its directory. */
static std::string FromNodeDirectory(const std::string &dir, const std::string &path) {
  std::string p = path;
  for (char &c : p)
    if (c == '\\') c = '/';
  return !p.empty() && p[0] == '/' ? p : dir + "/" + p;
}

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
  *out = n;
  return 0;
}

int LoadFrontEndSettings(const std::string &dir, FrontEndSettings *out, std::string *error) {
  char real[PATH_MAX];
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
  if (numbers.empty())
    for (const NodeDescription &n : d.nodes) numbers.push_back(n.NodeNumber);
  for (int number : numbers) {
    NodePlace n;
    if (LoadNode(s.systemDir, number, &n, error) != 0) return -1;
    s.nodes.push_back(n);
  }
  *out = s;
  return 0;
}

/*
** variants.cpp -- ResolveDisplayFile.  See variants.h.
*/
#include "display/variants.h"

#include "platform/files.h"
#include "session/state.h"

/* The path of name on the disk when it is an existing regular file. */
static bool Found(const std::string &name, std::string *path) {
  if (!FileExists(name)) return false;
  *path = ResolveDosPath(name);
  return true;
}

std::string ResolveDisplayFile(const std::string &base) {
  /* An unset file name (a conference without a menu) names no file; it
  ** must not find "G" or ".20" in the node's own directory. */
  if (base.empty()) return std::string();
  bool graphics = SessionState.TerminalType != 0 && !SessionState.NoGraphicsVariant;
  std::string level = std::to_string(SessionState.User.SecurityLevel);
  std::string path;
  if (!SessionState.NoSecurityVariant) {
    if (graphics && Found(base + "G." + level, &path)) return path;
    if (Found(base + "." + level, &path)) return path;
  }
  if (graphics && Found(base + "G", &path)) return path;
  if (Found(base, &path)) return path;
  return std::string();
}

/*
** variants.cpp -- ResolveDisplayFile.  See variants.h.
*/
#include "display/variants.h"

#include "platform/files.h"
#include "session/state.h"

std::string ResolveDisplayFile(const std::string &base) {
  /* An unset file name (a conference without a menu) names no file; it
  ** must not find "G" or ".20" in the node's own directory. */
  if (base.empty()) return std::string();
  bool graphics = SessionState.TerminalType != 0 && !SessionState.NoGraphicsVariant;
  std::string level = std::to_string(SessionState.User.SecurityLevel);
  std::string path;
  if (!SessionState.NoSecurityVariant) {
    if (graphics && ResolveExistingFile(base + "G." + level, &path)) return path;
    if (ResolveExistingFile(base + "." + level, &path)) return path;
  }
  if (graphics && ResolveExistingFile(base + "G", &path)) return path;
  if (ResolveExistingFile(base, &path)) return path;
  return std::string();
}

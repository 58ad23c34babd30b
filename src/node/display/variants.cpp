/*
** variants.cpp -- ResolveDisplayFile.  See variants.h.
*/
#include "display/variants.h"

#include "call/state.h"
#include "platform/files.h"
#include "terminal/termstate.h"

std::string ResolveDisplayFile(const std::string &base) {
  /* An unset file name (a conference without a menu) names no file; it
  ** must not find "G" or ".20" in the node's own directory. */
  if (base.empty()) return std::string();
  bool graphics = Caller.TerminalType != TerminalKind::NonAnsi && !Term.NoGraphicsVariant;
  std::string level = std::to_string(Caller.User.SecurityLevel);
  std::string path;
  if (!Term.NoSecurityVariant) {
    if (graphics && ResolveExistingFile(base + "G." + level, &path)) return path;
    if (ResolveExistingFile(base + "." + level, &path)) return path;
  }
  if (graphics && ResolveExistingFile(base + "G", &path)) return path;
  if (ResolveExistingFile(base, &path)) return path;
  return std::string();
}

/*
** msgfiles.cpp -- the n.MSG files of the FidoNet directory, notes and the
** waiting line.
**
** The directory is searched once per run and its names kept by their upper
** case, so that "2.msg" answers for "2.MSG" as on DOS, without a search of
** the directory for every number probed (a directory of 10,000 messages
** would otherwise cost 10,000 searches).  The run holds the base lock; the
** mail processor adds files between runs, not during one.
*/
#include <cstdarg>
#include <cstdio>

#include "netxchg.h"
#include "platform/files.h"
#include "platform/text.h"

bool ListMessageDirectory(NetxchgRun *run) {
  run->RealDirectory = ResolveDosPath(run->Directory);
  if (!run->RealDirectory.empty() && run->RealDirectory.back() != '/') run->RealDirectory += '/';
  run->Names.clear();
  std::vector<std::string> names;
  if (ListDirectory(run->Directory, &names) != 0) {
    std::string shown = run->Directory.substr(0, run->Directory.size() - 1); /* as given */
    printf("Cannot Read FIDO Message Directory %s!\n", shown.c_str());
    fflush(stdout);
    return false;
  }
  for (const std::string &name : names) run->Names.emplace(UpperText(name), name);
  return true;
}

std::string FindMessageFile(const NetxchgRun *run, long n) {
  auto it = run->Names.find(std::to_string(n) + ".MSG");
  return it == run->Names.end() ? std::string() : run->RealDirectory + it->second;
}

/* The number of a name "digits.MSG" in any case, or -1. */
static long NumberOf(const std::string &name) {
  if (name.size() < 5 || UpperText(name.substr(name.size() - 4)) != ".MSG") return -1;
  long n = 0;
  for (size_t i = 0; i + 4 < name.size(); i++) {
    if (name[i] < '0' || name[i] > '9' || n > 100000000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

long FirstMessageNumber(const NetxchgRun *run) {
  long lowest = -1;
  for (const auto &entry : run->Names) {
    long n = NumberOf(entry.second);
    if (n >= 2 && (lowest < 0 || n < lowest)) lowest = n;
  }
  return lowest < 0 ? 2 : lowest;
}

std::string NewFileSuffix(const NetxchgRun *run) {
  long highest = -1;
  std::string suffix = ".msg";
  for (const auto &entry : run->Names) {
    long n = NumberOf(entry.second);
    if (n > highest) {
      highest = n;
      suffix = entry.second.substr(entry.second.size() - 4);
    }
  }
  return suffix;
}

void AddMessageFile(NetxchgRun *run, const std::string &name) { run->Names.emplace(UpperText(name), name); }

void Note(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  fputc('\n', stdout);
  vfprintf(stdout, format, ap);
  va_end(ap);
  fflush(stdout);
}

void ShowBaseLocked(void *context) {
  fputs("SysOp: Message Base Locked by other Node.  Waiting ...\r", stdout);
  fflush(stdout);
}

void ShowBaseDamaged(const NetxchgRun *run) {
  printf(
      "Tarnwick Message Base is Damaged!\n%s: %s.  Nothing was changed.\n"
      "msgview /B %s rebuilds its header from the messages.\n",
      UpperText(run->Prefix).c_str(), run->Base.Damage.c_str(), run->Prefix.c_str());
  fflush(stdout);
}

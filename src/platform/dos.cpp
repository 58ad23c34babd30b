/*
** dos.cpp -- version, break handler, directories and the command
** interpreter on Linux.  See dos.h.
*/
#include "platform/dos.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

static int fakeMajor = -1, fakeMinor = 0;

void DosVersion(int *major, int *minor) {
  if (fakeMajor >= 0) {
    *major = fakeMajor;
    *minor = fakeMinor;
    return;
  }
  *major = 5;
  *minor = 0;
}

void SetFakeDosVersion(int major, int minor) {
  fakeMajor = major;
  fakeMinor = minor;
}

static bool breakReplaced = false;
static struct sigaction oldInt, oldQuit;

void ReplaceBreakHandler() {
  if (breakReplaced) return;
  struct sigaction ign = {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &oldInt);
  sigaction(SIGQUIT, &ign, &oldQuit);
  breakReplaced = true;
}

void RestoreBreakHandler() {
  if (!breakReplaced) return;
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  breakReplaced = false;
}

std::string CurrentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

int ChangeDirectory(const std::string &dir) { return chdir(dir.c_str()) == 0 ? 0 : -1; }

std::string CommandInterpreter() {
  const char *c = getenv("COMSPEC");
  if (c && *c) return c;
  return "/bin/sh";
}

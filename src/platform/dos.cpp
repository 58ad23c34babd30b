/*
** dos.cpp -- version, break handler, directories and the command
** interpreter on Linux.  See dos.h.
*/
#include "platform/dos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

bool BreakHandlerReplaced() { return breakReplaced; }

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

int RunCommandLine(const std::string &commandLine) {
  std::string shell = CommandInterpreter();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    /* The child gets the default break behaviour back: a door may be
    ** interrupted by its own user even while the node ignores breaks. */
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execl(shell.c_str(), shell.c_str(), "-c", commandLine.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

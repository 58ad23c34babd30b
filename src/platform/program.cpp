/*
** program.cpp -- programs on pipes with a fixed argument vector.  See
** program.h.
*/
#include "platform/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"

extern char **environ;

static void CloseFd(int *fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

/* A pipe whose both ends are close-on-exec; the node's end non-blocking.
** A megabyte of room (where the system allows it) lets a transfer program
** write ahead while the node is busy with the line. */
static int MakePipe(int fds[2], int nodeEnd) {
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  fcntl(fds[nodeEnd], F_SETFL, fcntl(fds[nodeEnd], F_GETFL) | O_NONBLOCK);
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
  return 0;
}

/* The node's environment with extra put in (NAME=VALUE replaces NAME). */
static std::vector<std::string> Environment(const std::vector<std::string> &extra) {
  std::vector<std::string> env;
  for (char **e = environ; e && *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string &x : extra)
      if (x.compare(0, name.size(), name) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string &x : extra) env.push_back(x);
  return env;
}

/* In the child: the pipes on 0, 1, 2, the defaults, the program. */
[[noreturn]] static void RunInChild(char *const *argv, char *const *envp, const std::string &dir, int in, int out,
                                    int err) {
  setsid();
  for (int s = 1; s < NSIG; s++)
    if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  execvpe(argv[0], argv, envp);
  _exit(127);
}

int ProgramStart(const std::vector<std::string> &argv, const std::string &dir, const std::vector<std::string> &env,
                 PipedProgram *p, std::string *error) {
  *p = PipedProgram();
  if (argv.empty()) {
    *error = "no program";
    return -1;
  }
  int in[2], out[2], err[2];
  if (MakePipe(in, 1) != 0) {
    *error = strerror(errno);
    return -1;
  }
  if (MakePipe(out, 0) != 0 || MakePipe(err, 0) != 0) {
    *error = strerror(errno);
    close(in[0]);
    close(in[1]);
    return -1;
  }
  std::vector<std::string> envStrings = Environment(env);
  std::vector<char *> args, envp;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string &e : envStrings) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) RunInChild(args.data(), envp.data(), dir, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    *error = strerror(errno);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return -1;
  }
  p->pid = pid;
  p->input = in[1];
  p->output = out[0];
  p->errors = err[0];
  return 0;
}

long ProgramRead(int fd, char *buf, size_t n) {
  if (fd < 0) return -1;
  ssize_t r = read(fd, buf, n);
  if (r > 0) return static_cast<long>(r);
  if (r == 0) return -1;
  return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
}

long ProgramWrite(PipedProgram *p, const char *data, size_t n) {
  if (p->input < 0) return -1;
  /* A program that ended while the caller still sends is no SIGPIPE: its
  ** input is closed, and the transfer sees it end. */
  long w = WriteHoldingSigpipe(p->input, data, n);
  if (w >= 0) return static_cast<long>(w);
  if (errno == EAGAIN || errno == EINTR) return 0;
  CloseFd(&p->input);
  return -1;
}

/* Take the program's exit status when it has ended (block: wait too). */
static bool Reap(PipedProgram *p, bool block) {
  if (p->exited) return true;
  if (p->pid < 0) return true;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(p->pid, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  p->exited = true;
  p->status = (r > 0 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  return true;
}

bool ProgramEnded(PipedProgram *p) { return Reap(p, false); }

void ProgramStop(PipedProgram *p, int graceMs) {
  if (p->pid < 0 || Reap(p, false)) return;
  kill(-p->pid, SIGTERM);
  kill(p->pid, SIGTERM);
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (Reap(p, false)) return;
    poll(nullptr, 0, 10);
  }
  kill(-p->pid, SIGKILL);
  kill(p->pid, SIGKILL);
  Reap(p, true);
}

void ProgramClose(PipedProgram *p) {
  CloseFd(&p->input);
  if (p->pid >= 0 && !p->exited) ProgramStop(p, 1000);
  CloseFd(&p->output);
  CloseFd(&p->errors);
}

bool ProgramInstalled(const std::string &name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char *path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string d = dirs.substr(at, end - at);
    if (d.empty()) d = ".";
    std::string full = d + "/" + name;
    struct stat st;
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

/*
** child.cpp -- programs on a pseudo-terminal, and the interpreter on the
** node's own terminal.  See child.h.
*/
#include "platform/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"

extern char **environ;

/* ------------------------------------------------------------ helpers */

/* In a new child, before exec: every signal back to its default and none
** blocked, whatever the node ignores or holds back. */
static void DefaultSignals() {
  for (int s = 1; s < NSIG; s++) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    signal(s, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

/* The node's environment with the entries of extra put in: an entry
** NAME=VALUE replaces the node's NAME. */
static std::vector<std::string> MergedEnvironment(const std::vector<std::string> &extra) {
  std::vector<std::string> env;
  for (char **e = environ; e && *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string &x : extra)
      if (x.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string &x : extra) env.push_back(x);
  return env;
}

/* The terminal a login would get: lines edited by the terminal with echo,
** CR taken as the line end, NL sent as CR LF, the usual control keys. */
static void LoginTerminal(int fd, const PtyOptions &o) {
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    t.c_iflag = ICRNL | IXON;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8 | CREAD;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 28;
    t.c_cc[VERASE] = 127;
    t.c_cc[VKILL] = 21;
    t.c_cc[VEOF] = 4;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  struct winsize w = {};
  w.ws_row = static_cast<unsigned short>(o.rows > 0 ? o.rows : 24);
  w.ws_col = static_cast<unsigned short>(o.columns > 0 ? o.columns : 80);
  ioctl(fd, TIOCSWINSZ, &w);
}

/* Wait without the node's clock: the grace of a hang-up is real time even
** while tests drive the clock. */
static void PauseMs(int ms) { poll(nullptr, 0, ms); }

/* ------------------------------------------------- pseudo-terminal */

int ChildStart(const std::string &commandLine, const PtyOptions &options, PtyChild *child, std::string *error) {
  ChildClose(child);
  *child = PtyChild();
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    if (master >= 0) close(master);
    *error = std::string("no pseudo-terminal: ") + strerror(errno);
    return -1;
  }
  char name[128];
  int slave = -1;
  if (ptsname_r(master, name, sizeof name) == 0) slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    *error = std::string("cannot open the pseudo-terminal: ") + strerror(errno);
    close(master);
    return -1;
  }
  LoginTerminal(slave, options);

  /* Everything the child needs is made before the fork. */
  std::string shell = CommandInterpreter();
  std::vector<std::string> env = MergedEnvironment(options.environment);
  std::vector<char *> envp;
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string dashC = "-c", line = commandLine;
  char *argv[] = {shell.data(), dashC.data(), line.data(), nullptr};

  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start a process: ") + strerror(errno);
    close(slave);
    close(master);
    return -1;
  }
  if (pid == 0) {
    DefaultSignals();
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    execve(shell.c_str(), argv, envp.data());
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  child->pid = pid;
  child->master = master;
  return 0;
}

long ChildRead(PtyChild *child, char *buf, size_t n) {
  if (child->master < 0) return -1;
  for (;;) {
    ssize_t r = read(child->master, buf, n);
    if (r > 0) return static_cast<long>(r);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1; /* EIO: nobody holds the terminal any more */
  }
}

long ChildWrite(PtyChild *child, const char *data, size_t n) {
  if (child->master < 0) return -1;
  for (;;) {
    ssize_t w = write(child->master, data, n);
    if (w >= 0) return static_cast<long>(w);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

int ChildEraseKey(PtyChild *child) {
  struct termios t;
  if (child->master < 0 || tcgetattr(child->master, &t) != 0) return -1;
  if (!(t.c_lflag & ICANON)) return -1;
  return static_cast<unsigned char>(t.c_cc[VERASE]);
}

/* Take the program's exit status if it has ended; block when asked. */
static bool Reap(PtyChild *child, bool wait) {
  if (child->exited) return true;
  if (child->pid <= 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(child->pid, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  child->exited = true;
  child->status = (r > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ChildEnded(PtyChild *child) { return Reap(child, false); }

void ChildHangUp(PtyChild *child, int graceMs) {
  if (child->pid <= 0 || Reap(child, false)) {
    if (child->master >= 0) close(child->master);
    child->master = -1;
    return;
  }
  /* The program leads its own session: its process group is its pid.
  ** Closing the master hangs the terminal up for the rest of the session. */
  kill(-child->pid, SIGHUP);
  kill(-child->pid, SIGCONT);
  if (child->master >= 0) close(child->master);
  child->master = -1;
  for (int waited = 0; waited < graceMs; waited += 10) {
    if (Reap(child, false)) return;
    PauseMs(10);
  }
  kill(-child->pid, SIGKILL);
  Reap(child, true);
}

void ChildClose(PtyChild *child) {
  if (child->pid > 0 && !Reap(child, false)) ChildHangUp(child, 2000);
  if (child->master >= 0) close(child->master);
  child->master = -1;
  child->pid = -1;
}

int ChildDescriptor(const PtyChild *child) { return child->master; }

void ChildWaitForOutput(PtyChild *child, int ms) {
  if (child->master < 0) {
    PauseMs(ms);
    return;
  }
  struct pollfd p = {child->master, POLLIN, 0};
  poll(&p, 1, ms);
}

/* ------------------------------------------ the node's own terminal */

int RunInterpreterOnTerminal() {
  std::string shell = CommandInterpreter();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    DefaultSignals();
    /* The shell prompts, and takes itself for interactive at all, only
    ** when its standard error is a terminal too: a node whose own standard
    ** error goes to a log would give the sysop a shell without a prompt. */
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !isatty(STDERR_FILENO)) dup2(STDOUT_FILENO, STDERR_FILENO);
    execl(shell.c_str(), shell.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  /* An interactive shell moves the terminal's foreground to its own jobs;
  ** should it leave it there, the node would be stopped at its next
  ** write.  Take it back (the node is the background then, hence the
  ** SIGTTOU held back meanwhile). */
  if (isatty(STDIN_FILENO)) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

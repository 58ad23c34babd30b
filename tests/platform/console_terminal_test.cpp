// The sysop's terminal as the local keyboard and display: keys typed ahead
// stay in the terminal until the node takes them; a burst of screens is
// drawn at the display's pace, its last one before the node waits.
//
// The backend runs in a child process whose standard input and output are a
// pseudo-terminal of the test's; the test types at its far side.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/console_keys.h"

namespace {

struct Taken {
  std::string keys; /* what ReadKey gave */
  std::string left; /* what was still unread at the terminal after Close */
};

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

void WriteAll(int fd, const std::string &s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
}

/* In the child: open the display on the terminal, read `count` key bytes,
** close it, then read what the terminal still holds; both go to `out`
** with their lengths in front. */
[[noreturn]] void ReadInChild(int terminal, int count, int out) {
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDOUT_FILENO);
  setenv("TERM", "xterm", 1);
  const ConsoleBackend *b = TerminalConsoleBackend();
  std::string error;
  if (b->Open(&error) != 0) _exit(2);
  std::string keys;
  for (int i = 0; i < count; i++) {
    int k = b->ReadKey();
    if (k < 0) break;
    keys.push_back(static_cast<char>(k));
  }
  b->Close();
  fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  std::string left;
  char buf[256];
  for (ssize_t n; (n = read(STDIN_FILENO, buf, sizeof buf)) > 0;) left.append(buf, static_cast<size_t>(n));
  for (const std::string *s : {&keys, &left}) {
    WriteAll(out, std::string(1, static_cast<char>(s->size())));
    WriteAll(out, *s);
  }
  _exit(0);
}

/* An 80x25 pseudo-terminal in raw mode: its far side in *master. */
int OpenTerminal(int *master) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(*master, 0);
  grantpt(*master);
  unlockpt(*master);
  int terminal = open(ptsname(*master), O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(terminal, TIOCSWINSZ, &size);
  struct termios raw;
  tcgetattr(terminal, &raw);
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  return terminal;
}

/* Type `typed` at an 80x25 terminal, then let the backend take `count`
** key bytes from it. */
Taken TypeThenTake(const std::string &typed, int count) {
  int master;
  int terminal = OpenTerminal(&master);
  EXPECT_EQ(static_cast<ssize_t>(typed.size()), write(master, typed.data(), typed.size()));

  int report[2];
  EXPECT_EQ(0, pipe(report));
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    close(report[0]);
    ReadInChild(terminal, count, report[1]);
  }
  close(terminal);
  close(report[1]);
  /* What curses draws is read away, so that it never fills the terminal. */
  std::string reported;
  for (;;) {
    struct pollfd p[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (poll(p, 2, 10000) <= 0) break;
    char buf[4096];
    if (p[0].revents & POLLIN) {
      if (read(master, buf, sizeof buf) < 0) p[0].fd = -1;
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(report[0], buf, sizeof buf);
      if (n <= 0) break;
      reported.append(buf, static_cast<size_t>(n));
    }
  }
  int status = -1;
  waitpid(pid, &status, 0);
  close(report[0]);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;

  Taken t;
  size_t at = 0;
  for (std::string *s : {&t.keys, &t.left}) {
    if (at >= reported.size()) break;
    size_t n = static_cast<unsigned char>(reported[at++]);
    *s = reported.substr(at, n);
    at += n;
  }
  return t;
}

}  // namespace

TEST(ConsoleTerminal, KeysTypedAheadStayInTheTerminalUntilTaken) {
  struct Case {
    const char *what;
    std::string typed;
    int count;
    std::string keys, left;
  } cases[] = {
      {"ordinary keys", "Lq", 1, "L", "q"},
      {"the shell's key and the command typed for the shell", "\x1bjls -l\r", 2, Ext(SCAN_ALT_J), "ls -l\r"},
      {"a function key's sequence", "\x1b[15~\x1bp", 2, Ext(SCAN_F5), "\x1bp"},
      {"a character of two UTF-8 bytes", "\xc3\xa9Z", 1, "\x82", "Z"},
      {"every key taken", "ab", 2, "ab", ""},
  };
  for (const Case &c : cases) {
    Taken t = TypeThenTake(c.typed, c.count);
    EXPECT_EQ(c.keys, t.keys) << c.what;
    EXPECT_EQ(c.left, t.left) << c.what;
  }
}

namespace {

/* In the child: open the display on the terminal, hand it `count`
** screens in a burst, each with one more cell written, and a last one
** with "LAST" on row 10; then what the node does before it waits. */
[[noreturn]] void PresentInChild(int terminal, int count) {
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDOUT_FILENO);
  setenv("TERM", "xterm", 1);
  const ConsoleBackend *b = TerminalConsoleBackend();
  std::string error;
  if (b->Open(&error) != 0) _exit(2);
  static ConsoleScreen screen;
  for (int i = 0; i < count; i++) {
    screen.cells[2 + i / 80 % 20][i % 80].ch = static_cast<uint8_t>('0' + i % 10);
    b->Present(&screen);
  }
  for (int c = 0; c < 4; c++) screen.cells[9][c].ch = static_cast<uint8_t>("LAST"[c]);
  b->Present(&screen);
  int fds[4];
  b->WaitDescriptors(fds, 4);
  /* What the terminal was sent up to here is followed by a mark. */
  fflush(stdout);
  if (write(STDOUT_FILENO, "<mark>", 6) != 6) _exit(3);
  b->Close();
  _exit(0);
}

/* What the terminal was sent before the mark. */
std::string DrawnBeforeTheWait(int count) {
  int master;
  int terminal = OpenTerminal(&master);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    PresentInChild(terminal, count);
  }
  close(terminal);
  std::string out;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  int status = -1;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
  size_t mark = out.find("<mark>");
  EXPECT_NE(std::string::npos, mark);
  return out.substr(0, mark);
}

}  // namespace

TEST(ConsoleTerminal, ABurstOfScreensIsDrawnAtThePaceAndWhollyBeforeAWait) {
  const int count = 4000;
  std::string drawn = DrawnBeforeTheWait(count);
  /* The screen the node last presented is on the terminal before it
  ** waits. */
  EXPECT_NE(std::string::npos, drawn.find("LAST"));
  /* A draw per screen would send a cell and a cursor move for each:
  ** several bytes a screen.  At the pace it is a few draws in all. */
  EXPECT_LT(drawn.size(), static_cast<size_t>(count)) << "bytes sent for " << count << " screens";
}

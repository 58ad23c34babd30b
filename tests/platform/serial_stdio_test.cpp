// A caller already connected on inherited descriptors: a socketpair, pipes
// and a pseudo-terminal stand in for what inetd, socat and sshd hand over.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "peer.h"
#include "platform/pace.h"
#include "platform/serial.h"

namespace {

std::string NodeRead(const SerialDriver *d) {
  std::string got;
  usleep(20000);
  while (d->Status() & SERIAL_STATUS_DATA_READY) got.push_back(static_cast<char>(d->Receive()));
  return got;
}

bool Carrier(const SerialDriver *d) { return (d->Status() & SERIAL_STATUS_CARRIER) != 0; }

class StdioLine : public ::testing::Test {
 protected:
  void TearDown() override { CloseSerialLines(); }
};

TEST_F(StdioLine, CallerOnOneSocket) {
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  std::string error;
  const SerialDriver *d = OpenStdioDriver(sv[0], sv[0], &error);
  ASSERT_NE(nullptr, d) << error;
  EXPECT_EQ(-1, fcntl(sv[0], F_GETFD)) << "the driver keeps its own copy only";
  EXPECT_EQ(SERIAL_DRIVER_PRESENT, d->Init());
  EXPECT_TRUE(Carrier(d));
  std::string text = "Welcome \xff\r\n";
  d->Send(text.data(), text.size());
  d->Flush();
  EXPECT_EQ(text, PeerRead(sv[1], 200));  // no telnet here: bytes as they are
  ASSERT_EQ(3, write(sv[1], "abc", 3));
  EXPECT_EQ("abc", NodeRead(d));
  ASSERT_EQ(2, write(sv[1], "zz", 2));
  usleep(20000);
  d->PurgeReceive();
  EXPECT_EQ("", NodeRead(d));
  EXPECT_TRUE(d->Status() & SERIAL_STATUS_OUTPUT_EMPTY);
  // DTR low hangs up: the peer sees the end of the call.
  d->Dtr(0);
  bool closed = false;
  PeerRead(sv[1], 500, &closed);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Carrier(d));
  d->Send("x", 1);  // nothing left to write to, and no harm
  close(sv[1]);
}

TEST_F(StdioLine, PeerThatClosesEndsTheCarrier) {
  struct Case {
    const char *what;
    bool closeInput;  // the peer closes its writing end (else its reading end)
  } cases[] = {{"input closed", true}, {"output reader gone", false}};
  for (const Case &c : cases) {
    int in[2], out[2];
    ASSERT_EQ(0, pipe(in));
    ASSERT_EQ(0, pipe(out));
    std::string error;
    const SerialDriver *d = OpenStdioDriver(in[0], out[1], &error);
    ASSERT_NE(nullptr, d) << error;
    d->Init();
    EXPECT_TRUE(Carrier(d)) << c.what;
    ASSERT_EQ(1, write(in[1], "k", 1));
    EXPECT_EQ("k", NodeRead(d));
    close(c.closeInput ? in[1] : out[0]);
    usleep(PACE_LOOK_LATEST_MS * 1000);  // the next look at the line
    EXPECT_FALSE(Carrier(d)) << c.what;
    std::string big(1 << 20, 'x');
    d->Send(big.data(), big.size());  // returns at once, no SIGPIPE
    close(c.closeInput ? out[0] : in[1]);
    CloseSerialLines();
  }
}

// What the node sends is gathered: it reaches the caller in one piece when
// the node flushes, waits, purges or hangs up, when the oldest text has
// waited the time bound, or when the gather is full; and a key that came
// while the node talked is seen at once after a wait.
TEST_F(StdioLine, OutputIsGatheredUntilAFlushAWaitOrABound) {
  const std::string full(PACE_GATHER_MAX, 'f');
  struct Case {
    const char *what;
    void (*after)(const SerialDriver *d);
    std::string extra;  // sent by `after` itself
  } cases[] = {
      {"a flush", [](const SerialDriver *d) { d->Flush(); }, ""},
      {"a wait",
       [](const SerialDriver *d) {
         int fds[4];
         d->WaitDescriptors(fds, 4);
       },
       ""},
      {"a purge", [](const SerialDriver *d) { d->PurgeReceive(); }, ""},
      {"a hang-up", [](const SerialDriver *d) { d->Dtr(0); }, ""},
      {"the time bound",
       [](const SerialDriver *d) {
         usleep(PACE_LOOK_LATEST_MS * 1000);
         d->Send("!", 1);
       },
       "!"},
      {"a full gather",
       [](const SerialDriver *d) { d->Send(std::string(PACE_GATHER_MAX, 'f').data(), PACE_GATHER_MAX); }, full},
  };
  for (const Case &c : cases) {
    int sv[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    std::string error;
    const SerialDriver *d = OpenStdioDriver(sv[0], sv[0], &error);
    ASSERT_NE(nullptr, d) << error;
    d->Init();
    auto talkStart = std::chrono::steady_clock::now();
    for (const char *piece : {"Hel", "lo", ", caller"}) d->Send(piece, strlen(piece));
    /* Unless the test itself was held up for the time bound between the
    ** pieces (a busy machine), none of it has gone yet. */
    if (std::chrono::steady_clock::now() - talkStart < std::chrono::milliseconds(PACE_LOOK_MS - 1)) {
      EXPECT_EQ("", PeerRead(sv[1], 20)) << c.what;
    }
    c.after(d);
    std::string got;
    while (got.size() < 13 + c.extra.size()) {
      std::string more = PeerRead(sv[1], 500);
      if (more.empty()) break;
      got += more;
    }
    EXPECT_EQ("Hello, caller" + c.extra, got) << c.what;
    CloseSerialLines();
    close(sv[1]);
  }
  // A key typed while the node talked: seen at the first look after a wait.
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  std::string error;
  const SerialDriver *d = OpenStdioDriver(sv[0], sv[0], &error);
  ASSERT_NE(nullptr, d) << error;
  d->Init();
  EXPECT_FALSE(d->Status() & SERIAL_STATUS_DATA_READY);
  ASSERT_EQ(1, write(sv[1], "\x18", 1));
  int fds[4];
  ASSERT_EQ(1, d->WaitDescriptors(fds, 4));
  struct pollfd p = {fds[0], POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 1000));
  EXPECT_TRUE(d->Status() & SERIAL_STATUS_DATA_READY);
  EXPECT_EQ(0x18, d->Receive());
  close(sv[1]);
}

TEST_F(StdioLine, StandardDescriptorsThatLeadToTheCallerAreHidden) {
  // In a child: the caller's socket on 0 and 1, as inetd leaves it.
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(sv[0], 0);
    dup2(sv[0], 1);
    close(sv[0]);
    close(sv[1]);
    std::string error;
    const SerialDriver *d = OpenStdioDriver(0, 1, &error);
    if (!d) _exit(2);
    d->Init();
    (void)!write(1, "stray message ", 14);  // /dev/null now
    char c = 0;
    (void)!read(0, &c, 1);  // /dev/null: end of file at once
    d->Send("from the driver", 15);
    d->Flush();
    _exit(0);
  }
  close(sv[0]);
  bool closed = false;
  EXPECT_EQ("from the driver", PeerRead(sv[1], 2000, &closed));
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(sv[1]);
}

TEST_F(StdioLine, CallerOnATerminalRunsRawAtTheLineSpeed) {
  int master, slave;
  ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, nullptr));
  struct termios before;
  tcgetattr(slave, &before);
  int watch = dup(slave);  // to look at the terminal as the test
  std::string error;
  const SerialDriver *d = OpenStdioDriver(slave, slave, &error);
  ASSERT_NE(nullptr, d) << error;
  d->SetLine(0x03);  // 19200 8N1, set before Init as start-up does
  d->Init();
  struct termios t;
  tcgetattr(watch, &t);
  EXPECT_EQ(B19200, cfgetospeed(&t));
  EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
  EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO));
  d->SetLine(0xBA);  // 2400 7E1 (a pty keeps 8 data bits: framing is the tty test's)
  tcgetattr(watch, &t);
  EXPECT_EQ(B2400, cfgetospeed(&t));
  // Keys arrive one by one, without waiting for a line end.
  ASSERT_EQ(1, write(master, "y", 1));
  EXPECT_EQ("y", NodeRead(d));
  // Released, the terminal is as it was found.
  d->Deinit();
  tcgetattr(watch, &t);
  EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&t));
  EXPECT_EQ(before.c_lflag, t.c_lflag);
  close(watch);
  close(master);
}

TEST_F(StdioLine, DescriptorThatIsNotOpen) {
  std::string error;
  EXPECT_EQ(nullptr, OpenStdioDriver(987, 987, &error));
  EXPECT_EQ("Cannot Open Serial Port: descriptor 987 is not open", error);
}

// The front end keeps the window size in a file as the caller resizes: the
// file's size wins over the size said at the start, and a file that is
// missing or not two sizes leaves that one.
TEST_F(StdioLine, WindowFileOverridesTheSizeSaidAtTheStart) {
  int sv[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
  std::string error;
  const SerialDriver *d = OpenStdioDriver(sv[0], sv[0], &error);
  ASSERT_NE(nullptr, d) << error;
  SerialCallerInfo start;
  start.terminalType = "xterm";
  start.columns = 80;
  start.rows = 25;
  SetHandedOverCallerInfo(start);
  char path[] = "/tmp/tarn-window-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  SetHandedOverWindowFile(path);
  const struct {
    const char *text; /* nullptr: no file */
    int columns, rows;
  } cases[] = {
      {"120 40\n", 120, 40}, {"", 80, 25},        {"wide\n", 80, 25}, {"0 40\n", 80, 25},
      {"5000 40\n", 80, 25}, {"132 60", 132, 60}, {nullptr, 80, 25},
  };
  for (const auto &c : cases) {
    remove(path);
    if (c.text) {
      FILE *f = fopen(path, "w");
      ASSERT_NE(nullptr, f);
      fputs(c.text, f);
      fclose(f);
    }
    SerialCallerInfo got;
    d->CallerInfo(&got);
    EXPECT_EQ(c.columns, got.columns) << (c.text ? c.text : "no file");
    EXPECT_EQ(c.rows, got.rows) << (c.text ? c.text : "no file");
    EXPECT_EQ("xterm", got.terminalType);
  }
  remove(path);
  SetHandedOverWindowFile("");
  SetHandedOverCallerInfo(SerialCallerInfo());
  close(sv[1]);
}

}  // namespace

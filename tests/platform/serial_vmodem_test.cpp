// The virtual modem over loopback TCP: the AT command state, rings and
// the answer, the telnet data path, busy callers, and callers who vanish.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "peer.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace {

// WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY, DO NAWS, DO TTYPE.
const std::string NEGOTIATION("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f\xff\xfd\x18",
                              21);

class VirtualModem : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFakeClock(700000000);
    std::string error;
    d = OpenVirtualModem("127.0.0.1:0", &error);
    ASSERT_NE(nullptr, d) << error;
    InstallSerialDriver(d);
    port = VirtualModemPort();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    CloseSerialLines();
    SetSerialSendStallLimit(0);
    UseRealClock();
  }

  int Connect() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
    return fd;
  }

  // What the client receives within ms milliseconds; *closed when the
  // connection ended.
  static std::string ClientRead(int fd, int ms, bool *closed = nullptr) { return PeerRead(fd, ms, closed); }

  static void ClientSend(int fd, const std::string &s) {
    ASSERT_EQ(static_cast<ssize_t>(s.size()), write(fd, s.data(), s.size()));
  }

  // Everything the modem has for the node, after the network had a moment.
  std::string NodeRead(int settleMs = 50) {
    std::string got;
    for (int i = 0; i < settleMs / 10 + 1; i++) {
      while (d->Status() & SERIAL_STATUS_DATA_READY) got.push_back(static_cast<char>(d->Receive()));
      usleep(10000);
    }
    while (d->Status() & SERIAL_STATUS_DATA_READY) got.push_back(static_cast<char>(d->Receive()));
    return got;
  }

  std::string Command(const std::string &text) {
    d->Send(text.data(), text.size());
    return NodeRead(0);
  }

  bool Carrier() { return (d->Status() & SERIAL_STATUS_CARRIER) != 0; }

  // A connected call: init, a caller rings, the node answers.
  int ConnectedCall() {
    d->Init();
    d->SetLine(0x23);
    int c = Connect();
    EXPECT_EQ("\r\nRING\r\n", NodeRead());
    EXPECT_EQ("ATA\r\r\nCONNECT 38400\r\n", Command("ATA\r"));
    EXPECT_TRUE(Carrier());
    EXPECT_EQ(NEGOTIATION, ClientRead(c, 200));
    return c;
  }

  const SerialDriver *d = nullptr;
  int port = 0;
};

TEST_F(VirtualModem, CommandStateAnswersLikeAHayesModem) {
  ASSERT_EQ(SERIAL_DRIVER_PRESENT, d->Init());
  struct Case {
    const char *sent;
    const char *answer;
  } cases[] = {
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},  // echo is on after a reset
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},
      {"AT&C1&D2 S0=0 V1 X4\r", "\r\nOK\r\n"},
      {"at\r", "\r\nOK\r\n"},
      {"ATS0?\r", "\r\n000\r\nOK\r\n"},
      {"\r\r", ""},                     // empty lines are not commands
      {"hello\r", ""},                  // nor is text without AT
      {"ATA\r", "\r\nNO CARRIER\r\n"},  // nothing rings
      {"ATDT5551234\r", "\r\nNO CARRIER\r\n"},
      {"ATH1\r", "\r\nOK\r\n"},
      {"ATH0\r", "\r\nOK\r\n"},
      {"AT", ""},  // a command line waits for its CR
      {"Z\r", "\r\nOK\r\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.answer, Command(c.sent)) << c.sent;
  EXPECT_FALSE(Carrier());
  EXPECT_TRUE(d->Status() & SERIAL_STATUS_OUTPUT_EMPTY);
}

TEST_F(VirtualModem, ACallRingsEveryThreeSecondsAndConnectsOnTheAnswer) {
  d->Init();
  d->SetLine(0xA3);
  int c = Connect();
  EXPECT_EQ("\r\nRING\r\n", NodeRead());
  EXPECT_EQ(NEGOTIATION, ClientRead(c, 200));
  ClientSend(c, "typed before the answer");
  AdvanceFakeClock(2999);
  EXPECT_EQ("", NodeRead());
  AdvanceFakeClock(1);
  EXPECT_EQ("\r\nRING\r\n", NodeRead());
  EXPECT_FALSE(Carrier());
  EXPECT_EQ("ATA\r\r\nCONNECT 2400\r\n", Command("ATA\r"));
  EXPECT_TRUE(Carrier());
  AdvanceFakeClock(10000);
  EXPECT_EQ("", NodeRead());  // no more rings, nothing typed before the answer

  // The data path: IAC doubled out, telnet stripped and CR LF made CR in.
  std::string hello = "Hello \xff\r\n";
  d->Send(hello.data(), hello.size());
  d->Flush();
  EXPECT_EQ("Hello \xff\xff\r\n", ClientRead(c, 200));
  ClientSend(c, std::string("\xff\xfd\x00\xff\xfb\x18hi\r\n\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 19));
  EXPECT_EQ("hi\r", NodeRead());
  EXPECT_EQ(std::string("\xff\xfa\x18\x01\xff\xf0", 6), ClientRead(c, 200));  // TTYPE SEND
  ClientSend(c, std::string("\xff\xfa\x18\x00", 4) + "ANSI" + "\xff\xf0");
  NodeRead();
  SerialCallerInfo info = CurrentCallerInfo();
  EXPECT_EQ("ANSI", info.terminalType);
  EXPECT_EQ(80, info.columns);
  EXPECT_EQ(25, info.rows);

  // Text of the call is not read as commands.
  EXPECT_EQ("", Command("ATH\r"));
  EXPECT_EQ("ATH\r", ClientRead(c, 200));

  // DTR low ends the call: the caller sees the end, the node no result.
  d->Dtr(0);
  d->Dtr(1);
  bool closed = false;
  ClientRead(c, 500, &closed);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Carrier());
  EXPECT_EQ("", NodeRead());
  close(c);
}

TEST_F(VirtualModem, CallerWhoLeavesBeforeTheAnswerIsNoCarrier) {
  d->Init();
  int c = Connect();
  EXPECT_EQ("\r\nRING\r\n", NodeRead());
  close(c);
  EXPECT_EQ("\r\nNO CARRIER\r\n", NodeRead(100));
  EXPECT_EQ("ATA\r\r\nNO CARRIER\r\n", Command("ATA\r"));
  EXPECT_FALSE(Carrier());
}

TEST_F(VirtualModem, CallersWhileTheNodeIsBusyHearTheBusyText) {
  SetSerialBusyText("Node 1 is busy.\r\n");
  struct Case {
    const char *what;
    void (*setUp)(const SerialDriver *d);
  } cases[] = {
      {"not initialised (a local session)", [](const SerialDriver *) {}},
      {"off hook",
       [](const SerialDriver *d) {
         d->Init();
         d->Send("ATH1\r", 5);
       }},
      {"DTR low",
       [](const SerialDriver *d) {
         d->Init();
         d->Dtr(0);
       }},
  };
  for (const Case &k : cases) {
    CloseSerialLines();
    std::string error;
    d = OpenVirtualModem("127.0.0.1:0", &error);
    port = VirtualModemPort();
    k.setUp(d);
    int c = Connect();
    int fds[4];
    usleep(20000);
    d->WaitDescriptors(fds, 4);  // what the node does between its passes
    bool closed = false;
    EXPECT_EQ("Node 1 is busy.\r\n", ClientRead(c, 500, &closed)) << k.what;
    EXPECT_TRUE(closed) << k.what;
    close(c);
    d->Dtr(1);
  }

  // One call rings; a second caller is turned away, the first still rings.
  d->Send("ATH0\r", 5);
  NodeRead();
  int first = Connect();
  EXPECT_EQ("\r\nRING\r\n", NodeRead());
  int second = Connect();
  bool closed = false;
  usleep(20000);
  d->Status();
  EXPECT_EQ("Node 1 is busy.\r\n", ClientRead(second, 500, &closed));
  EXPECT_TRUE(closed);
  // The node goes off hook (a local log-on): the ringing caller too.
  EXPECT_EQ("ATH1\r\r\nOK\r\n", Command("ATH1\r"));
  EXPECT_EQ(NEGOTIATION + "Node 1 is busy.\r\n", ClientRead(first, 500, &closed));
  EXPECT_TRUE(closed);
  close(first);
  close(second);
}

TEST_F(VirtualModem, CallerWhoLeavesDuringInputDropsTheCarrier) {
  int c = ConnectedCall();
  ClientSend(c, "ab");
  close(c);
  int64_t deadline = 2000;
  while (Carrier() && deadline > 0) {
    usleep(10000);
    deadline -= 10;
  }
  EXPECT_FALSE(Carrier());
  // What the caller typed before leaving is still read; no result follows.
  EXPECT_EQ("ab", NodeRead());
}

TEST_F(VirtualModem, CallerWhoLeavesDuringOutputDropsTheCarrier) {
  int c = ConnectedCall();
  // The caller reads a little of a long text, then hangs up.
  std::thread caller([c] {
    char buf[4096];
    for (int i = 0; i < 20; i++)
      if (read(c, buf, sizeof buf) <= 0) break;
    usleep(100000);
    close(c);
  });
  std::string block(1 << 20, 'x');
  int sends = 0;
  while (Carrier() && sends < 200) {
    d->Send(block.data(), block.size());
    sends++;
  }
  caller.join();
  EXPECT_FALSE(Carrier());
  EXPECT_LT(sends, 200);
}

// A caller who reads nothing: the send gives up after the stall limit,
// and what the node put on its way to him meanwhile is bounded by the
// socket's send buffer and his receive window, not megabytes.
TEST_F(VirtualModem, CallerWhoTakesNoOutputCountsAsGone) {
  int c = ConnectedCall();
  SetSerialSendStallLimit(300);
  std::string block(8 << 20, 'x');
  d->Send(block.data(), block.size());  // returns: the caller never reads
  EXPECT_FALSE(Carrier());
  size_t arrived = 0;
  char buf[65536];
  for (;;) {
    struct pollfd p = {c, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) break;
    ssize_t n = read(c, buf, sizeof buf);
    if (n <= 0) break;
    arrived += static_cast<size_t>(n);
  }
  EXPECT_LT(arrived, static_cast<size_t>(512 * 1024));
  close(c);
}

// A file transfer's data stream: every byte value both ways, 0xFF doubled
// on the wire only, CR NUL and CR LF left as they are, taken by the node
// in blocks (the client receives binary); afterwards the caller's text is
// the telnet line's again.
TEST_F(VirtualModem, TransferDataPassesWholeInBlocksBothWays) {
  int c = ConnectedCall();
  std::string data;
  for (int i = 0; i < 4096; i++)
    for (int b = 0; b < 256; b++) data.push_back(static_cast<char>((b + i) & 0xFF));
  data += std::string("\r\0\r\n", 4);
  std::string wire;
  for (char ch : data) {
    wire.push_back(ch);
    if (ch == '\xff') wire.push_back(ch);
  }
  ClientSend(c, std::string("\xff\xfd\x00\xff\xfb\x00", 6));  // DO BINARY, WILL BINARY
  EXPECT_EQ("", NodeRead());
  SetSerialTransparent(1);
  std::string sent;
  std::thread caller([&] {
    ClientSend(c, wire);
    sent = ClientRead(c, 2000);
  });
  std::string got;
  char buf[65536];
  size_t biggest = 0;
  for (int i = 0; i < 2000 && got.size() < data.size(); i++) {
    size_t n = d->ReceiveBlock(buf, sizeof buf);
    biggest = n > biggest ? n : biggest;
    got.append(buf, n);
    if (n == 0) usleep(1000);
  }
  d->Send(data.data(), data.size());
  caller.join();
  EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes";
  EXPECT_GT(biggest, static_cast<size_t>(4096));
  EXPECT_TRUE(sent == wire) << sent.size() << " of " << wire.size() << " bytes";

  SetSerialTransparent(0);
  ClientSend(c, std::string("a\r\0", 3));
  EXPECT_EQ("a\r", NodeRead());
  close(c);
}

TEST_F(VirtualModem, AddressesThatCannotBeListenedOn) {
  std::string error;
  int taken = VirtualModemPort();
  CloseSerialLines();
  // Hold a port, then ask for it.
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(holder, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
  ASSERT_EQ(0, listen(holder, 1));
  socklen_t len = sizeof a;
  getsockname(holder, reinterpret_cast<struct sockaddr *>(&a), &len);
  std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  EXPECT_EQ(nullptr, OpenVirtualModem(address, &error));
  EXPECT_EQ("Cannot Listen on tcp:" + address + ": Address already in use", error);
  close(holder);
  EXPECT_EQ(nullptr, OpenVirtualModem("no-such-host.invalid:23", &error));
  EXPECT_EQ(0u, error.find("Cannot Listen on tcp:no-such-host.invalid:23: "));
  (void)taken;
}

}  // namespace

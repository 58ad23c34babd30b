// The serial device backend on a pseudo-terminal: speed and framing from
// the line-parameter byte, flow control, bytes both ways, purging.  A
// pseudo-terminal has no modem-control signals, so the line takes its
// carrier from the modem's result codes and hangs up with the escape
// dialogue; the test plays the modem on the master side, under the fake
// clock.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/clock.h"
#include "platform/serial.h"

namespace {

class TtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFakeClock(700000000);
    char name[PATH_MAX];
    ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
    path = name;
    std::string error;
    d = OpenTtyDriver(path, SerialCarrierWay::Auto, &error);
    ASSERT_NE(nullptr, d) << error;
  }
  void TearDown() override {
    CloseSerialLines();
    close(slave);
    if (master >= 0) close(master);
    UseRealClock();
  }
  // The modem says something; the line sees it at its next status call.
  void ModemSays(const std::string &text) {
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(master, text.data(), text.size()));
    usleep(20000);
  }
  bool Carrier() { return (d->Status() & SERIAL_STATUS_CARRIER) != 0; }
  struct termios Settings() {
    struct termios t;
    tcgetattr(slave, &t);
    return t;
  }
  std::string MasterRead() {
    std::string got;
    struct pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
      char buf[256];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  int master = -1, slave = -1;
  std::string path;
  const SerialDriver *d = nullptr;
};

TEST_F(TtyLine, LineByteSetsSpeedAndFraming) {
  EXPECT_EQ(SERIAL_DRIVER_PRESENT, d->Init());
  struct Case {
    uint8_t byte;
    speed_t speed;
    tcflag_t size;
    bool parity;
  } cases[] = {
      {0xA3, B2400, CS8, false}, {0xBA, B2400, CS7, true},  {0x43, B300, CS8, false},   {0x83, B1200, CS8, false},
      {0xC3, B4800, CS8, false}, {0xE3, B9600, CS8, false}, {0x03, B19200, CS8, false}, {0x23, B38400, CS8, false},
  };
  for (const Case &c : cases) {
    // The settings as made (a pty forces 8 data bits, so framing is
    // checked here) and as the device took them (speed, raw, CLOCAL).
    struct termios made = Settings();
    MakeLineTermios(c.byte, 0, &made);
    EXPECT_EQ(c.size, made.c_cflag & CSIZE) << std::hex << int(c.byte);
    EXPECT_EQ(c.parity, (made.c_cflag & PARENB) != 0) << std::hex << int(c.byte);
    EXPECT_FALSE(made.c_cflag & PARODD);
    d->SetLine(c.byte);
    struct termios t = Settings();
    EXPECT_EQ(c.speed, cfgetospeed(&t)) << std::hex << int(c.byte);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & HUPCL);
    EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO));
  }
  d->FlowControl(0xF2);
  EXPECT_TRUE(Settings().c_cflag & CRTSCTS);
  d->FlowControl(0xF0);
  EXPECT_FALSE(Settings().c_cflag & CRTSCTS);
}

TEST_F(TtyLine, BytesBothWaysAndPurge) {
  d->Init();
  d->SetLine(0xA3);
  d->Send("ATZ\r", 4);
  EXPECT_EQ("ATZ\r", MasterRead());
  EXPECT_TRUE(d->Status() & SERIAL_STATUS_OUTPUT_EMPTY);
  ModemSays("\r\nOK\r\n");
  std::string got;
  while (d->Status() & SERIAL_STATUS_DATA_READY) got.push_back(static_cast<char>(d->Receive()));
  EXPECT_EQ("\r\nOK\r\n", got);
  EXPECT_EQ(0, d->Receive());  // nothing waits: no block
  ModemSays("noise");
  d->PurgeReceive();
  EXPECT_FALSE(d->Status() & SERIAL_STATUS_DATA_READY);
}

TEST_F(TtyLine, ALineWithoutModemSignalsTakesCarrierFromResultCodes) {
  EXPECT_EQ(SerialCarrierWay::ResultCodes, TtyCarrierWay());
  // A run may start in a call (back from a door, tarn <speed>): the
  // carrier counts until the modem says otherwise.
  EXPECT_TRUE(Carrier());
  struct Case {
    const char *modem;
    bool carrier;
  } cases[] = {
      {"\r\nNO CARRIER\r\n", false},
      {"\r\nRING\r\n", false},
      {"\r\nCONNECT 2400\r\n", true},
      {"caller types NO CARRIER without a line end", true},
      {"\r\n", true},  // a line that does not start with the words
      {"\r\nNO CARRIER\r", false},
      {"\r\nCONN", false},  // half a result line moves nothing
      {"ECT\r\n", true},
      {"\r\nNO CARRIER\r\n\r\nCARRIER 9600\r\n", true},
      {"\n  NO CARRIER\n", false},
  };
  for (const Case &c : cases) {
    ModemSays(c.modem);
    EXPECT_EQ(c.carrier, Carrier()) << c.modem;
  }
  // The node still reads every byte the modem sent.
  std::string got;
  while (d->Status() & SERIAL_STATUS_DATA_READY) got.push_back(static_cast<char>(d->Receive()));
  EXPECT_NE(std::string::npos, got.find("CONNECT 2400"));
}

TEST_F(TtyLine, HangUpIsTheEscapeDialogueWithItsGuardTimes) {
  d->Send("Goodbye", 7);
  EXPECT_EQ("Goodbye", MasterRead());
  int64_t sent = MonotonicMs();
  // The modem's answers to "+++" and to ATH0, waiting on the line.
  ModemSays("\r\nOK\r\n");
  d->Dtr(0);
  EXPECT_GE(MonotonicMs() - sent, 1100);  // a second's silence before "+++"
  EXPECT_EQ("+++ATH0\r", MasterRead());
  EXPECT_FALSE(Carrier());
  EXPECT_FALSE(d->Status() & SERIAL_STATUS_DATA_READY);  // the answers were the dialogue's
  d->Dtr(1);
  EXPECT_EQ("", MasterRead());

  // On hook, or after NO CARRIER, the modem takes commands: ATH0 alone,
  // given up on when the modem never answers.
  ModemSays("\r\nCONNECT 1200\r\n\r\nNO CARRIER\r\n");
  d->Status();
  int64_t before = MonotonicMs();
  d->Dtr(0);
  EXPECT_EQ("ATH0\r", MasterRead());
  EXPECT_LE(MonotonicMs() - before, 3100);
  EXPECT_FALSE(Carrier());
}

TEST_F(TtyLine, FarSideClosedIsALostCarrierForGood) {
  for (SerialCarrierWay way : {SerialCarrierWay::ResultCodes, SerialCarrierWay::ModemLines}) {
    if (master < 0) {
      char name[PATH_MAX];
      ASSERT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
      path = name;
    }
    std::string error;
    d = OpenTtyDriver(path, way, &error);
    ASSERT_NE(nullptr, d) << error;
    EXPECT_TRUE(Carrier());
    close(slave);
    slave = -1;
    close(master);
    master = -1;
    EXPECT_FALSE(Carrier());
    EXPECT_FALSE(d->Status() & SERIAL_STATUS_DATA_READY);
    int fds[2];
    EXPECT_EQ(0, d->WaitDescriptors(fds, 2));  // poll would report the hang-up for ever
    d->Send("lost", 4);
    d->Dtr(0);
    EXPECT_FALSE(Carrier());
  }
}

TEST_F(TtyLine, PathsThatAreNoSerialPort) {
  std::string error;
  EXPECT_EQ(nullptr, OpenTtyDriver("/nonexistent/ttyS9", SerialCarrierWay::Auto, &error));
  EXPECT_EQ("Cannot Open Serial Port /nonexistent/ttyS9: No such file or directory", error);
  EXPECT_EQ(nullptr, OpenTtyDriver("/dev/null", SerialCarrierWay::Auto, &error));
  EXPECT_EQ("Cannot Open Serial Port /dev/null: not a terminal device", error);
}

TEST(LineByte, DecodesBitByBit) {
  struct Case {
    uint8_t byte;
    int32_t bps;
    int dataBits, stopBits;
    char parity;
  } cases[] = {
      {0xA3, 2400, 8, 1, 'N'},  {0xBA, 2400, 7, 1, 'E'},  {0x43, 300, 8, 1, 'N'},   {0x83, 1200, 8, 1, 'N'},
      {0xC3, 4800, 8, 1, 'N'},  {0xE3, 9600, 8, 1, 'N'},  {0x03, 19200, 8, 1, 'N'}, {0x23, 38400, 8, 1, 'N'},
      {0x3A, 38400, 7, 1, 'E'}, {0x0E, 19200, 7, 2, 'O'}, {0x60, 600, 5, 1, 'N'},
  };
  for (const Case &c : cases) {
    SerialLineSettings s = DecodeLineByte(c.byte);
    EXPECT_EQ(c.bps, s.bps) << std::hex << int(c.byte);
    EXPECT_EQ(c.dataBits, s.dataBits) << std::hex << int(c.byte);
    EXPECT_EQ(c.stopBits, s.stopBits) << std::hex << int(c.byte);
    EXPECT_EQ(c.parity, s.parity) << std::hex << int(c.byte);
  }
}

TEST(SerialOpen, SerialPortChoosesTheBackend) {
  struct Case {
    const char *port;
    const char *driver;  // null: refused
    const char *error;
  } cases[] = {
      {"none", "none", ""},
      {"tcp:127.0.0.1:0", "vmodem", ""},
      {"fd:987", nullptr, "Cannot Open Serial Port: descriptor 987 is not open"},
      {"/nonexistent/ttyS9", nullptr, "Cannot Open Serial Port /nonexistent/ttyS9: No such file or directory"},
      {"com1", nullptr, "Serial Port com1 is not Supported"},
  };
  for (const Case &c : cases) {
    std::string error;
    int r = OpenSerialDriver(c.port, SerialCarrierWay::Auto, &error);
    if (c.driver) {
      EXPECT_EQ(0, r) << c.port << ": " << error;
      EXPECT_STREQ(c.driver, CurrentSerialDriver()->name);
    } else {
      EXPECT_EQ(-1, r) << c.port;
      EXPECT_EQ(c.error, error);
    }
    CloseSerialLines();
  }
  EXPECT_STREQ("none", CurrentSerialDriver()->name);
}

}  // namespace

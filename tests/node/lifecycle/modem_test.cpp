// Waiting for a call and answering, over the scripted serial line (a small
// Hayes modem written as a test script), the fake clock and the fake local
// console.
#include "lifecycle/modem.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "call/datafiles.h"
#include "call/exit.h"
#include "call/state.h"
#include "multinode/noderecord.h"
#include "nodefixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/serial.h"
#include "records/config.h"
#include "startup/datafiles.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/screen.h"
#include "terminal/serial.h"

namespace {

// The scripted modem: answers InitString and AnswerString, remembers what
// the node sent and when, and what the waiting screen showed at that
// moment.
struct Sent {
  int64_t ms;
  std::string text;
  std::string status;  // row 9 from column 15
  std::string window;  // rows 13-24, columns 28-53, one line each
};

struct Script {
  std::vector<std::string> initReplies;  // one per attempt; the last repeats
  int inits = 0;
  std::vector<std::string> answerReplies;  // one per answer; the last repeats
  int answers = 0;
  int64_t answerAfterMs = 1000;
  std::vector<Sent> sent;
  int64_t guardMs = 0;                                  // a run that never ends stops here (exit code 99)
  std::vector<std::pair<int64_t, void (*)()>> actions;  // run once at a time
} modem;

std::string Row(int row, int from = 1, int width = 80) {
  std::string text = ScreenRowText(&LocalScreen(), row);
  if (static_cast<int>(text.size()) < from) return "";
  return text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(width));
}

std::string Window() {
  std::string w;
  for (int r = 13; r <= 24; r++) {
    std::string line = Row(r, 28, 26);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) w += line + "|";
  }
  return w;
}

const std::string &Reply(const std::vector<std::string> &replies, int n) {
  static const std::string none;
  if (replies.empty()) return none;
  return replies[std::min(static_cast<size_t>(n), replies.size() - 1)];
}

void ModemHears(const std::string &text) {
  modem.sent.push_back({MonotonicMs(), text, Row(9, 15, 13), Window()});
  if (text == SystemConfig.InitString + "\r") FakeSerialFeed(Reply(modem.initReplies, modem.inits++));
  if (text == SystemConfig.AnswerString + "\r") {
    const std::string &r = Reply(modem.answerReplies, modem.answers++);
    if (!r.empty()) FakeSerialFeedAt(MonotonicMs() + modem.answerAfterMs, r);
  }
}

void ModemClock() {
  for (auto &a : modem.actions) {
    if (a.second && MonotonicMs() >= a.first) {
      void (*f)() = a.second;
      a.second = nullptr;
      f();
    }
  }
  if (modem.guardMs && MonotonicMs() > modem.guardMs) throw NodeExit{99};
}

class WaitingForCalls : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    modem = Script();
    modem.initReplies = {"\r\nOK\r\n"};
    modem.answerReplies = {"\r\nCONNECT 2400\r\n"};
    start = MonotonicMs();
    modem.guardMs = start + 600000;
    FakeSerialReset();
    FakeSerialSetCarrier(0);
    FakeSerialOnSend(ModemHears);
    FakeSerialOnStatus(ModemClock);
    InstallSerialDriver(FakeSerialDriver());
    SystemConfig.NoModem = 0;
    SystemConfig.NodeCheckInterval = 0;
    FakeConsoleReset();
    InstallConsoleBackend(FakeConsoleBackend());
    VideoInit();
  }
  void TearDown() override {
    VideoShutdown();
    InstallConsoleBackend(nullptr);
    FakeSerialReset();
    InstallSerialDriver(nullptr);
    NodeTest::TearDown();
  }

  // Rings from the modem at the given seconds after the start.
  void RingAt(std::initializer_list<int> seconds) {
    for (int s : seconds) FakeSerialFeedAt(start + s * 1000LL, "\r\nRING\r\n");
  }

  // WaitForCall to its end: its result, or the exit code (as 100 + code).
  int Run() {
    try {
      return WaitForCall();
    } catch (const NodeExit &e) {
      return 100 + e.code;
    }
  }

  int Count(const std::string &text) {
    int n = 0;
    for (const Sent &s : modem.sent) n += s.text == text;
    return n;
  }

  const Sent *First(const std::string &text, size_t from = 0) {
    for (size_t i = from; i < modem.sent.size(); i++)
      if (modem.sent[i].text == text) return &modem.sent[i];
    return nullptr;
  }

  int64_t start = 0;
};

TEST_F(WaitingForCalls, RingsToIgnorePassBeforeTheAnswer) {
  for (int ignore : {0, 2}) {
    modem = Script();
    modem.initReplies = {"\r\nOK\r\n"};
    modem.answerReplies = {"\r\nCONNECT 2400\r\n"};
    start = MonotonicMs();
    modem.guardMs = start + 600000;
    Modem.RingCount = 0;
    SystemConfig.RingsToIgnore = ignore;
    RingAt({20, 23, 26, 29});
    EXPECT_EQ(1, Run()) << ignore;
    const Sent *answer = First("ATA\r");
    ASSERT_NE(nullptr, answer);
    int64_t ringMs = start + (20 + 3 * ignore) * 1000LL;
    EXPECT_GE(answer->ms, ringMs) << "answered at ring " << ignore + 1;
    EXPECT_LT(answer->ms, ringMs + 1000);
    EXPECT_EQ(1, Count("ATA\r"));
    EXPECT_EQ(ignore, Modem.RingCount);
    // The modem window showed what the modem said, one line each.
    std::string rings;
    for (int i = 0; i <= ignore; i++) rings += "RING|";
    EXPECT_NE(std::string::npos, answer->window.find("OK|" + rings)) << answer->window;
    EXPECT_EQ("Waiting ... ", answer->status.substr(0, 12));
    FakeSerialTakeOutput();
    FakeSerialReset();
    FakeSerialSetCarrier(0);
    FakeSerialOnSend(ModemHears);
    FakeSerialOnStatus(ModemClock);
  }
}

TEST_F(WaitingForCalls, TheResultLineGivesTheSpeed) {
  struct Case {
    const char *result;
    int32_t lock, portSpeed;
    int32_t connectBps, portBps;
    int lineByte;
  } cases[] = {
      {"CONNECT 2400", 0, 38400, 2400, 2400, 0xA3},
      {"CONNECT", 0, 38400, 300, 300, 0x43},
      {"CARRIER", 0, 38400, 300, 300, 0x43},
      {"CARRIER 9600", 0, 38400, 9600, 9600, 0xE3},
      {"CONNECT 1200", 1, 19200, 1200, 19200, 0x03},
      {"CONNECT 110", 0, 38400, 300, 300, 0x43},
      {"CONNECT 14400/ARQ", 1, 38400, 14400, 38400, 0x23},
  };
  for (const Case &c : cases) {
    SystemConfig.LockPortSpeed = c.lock;
    SystemConfig.ModemPortSpeed = c.portSpeed;
    modem.answerReplies = {std::string("\r\n") + c.result + "\r\n"};
    modem.answers = 0;
    start = MonotonicMs();
    modem.guardMs = start + 600000;
    RingAt({20});
    ASSERT_EQ(1, Run()) << c.result;
    EXPECT_EQ(c.connectBps, Connection.ConnectBps) << c.result;
    EXPECT_EQ(c.portBps, Connection.PortBps) << c.result;
    EXPECT_EQ(c.lineByte, FakeSerialLineByte()) << c.result;
    EXPECT_EQ(0, Connection.WaitingForCall);
    EXPECT_EQ(0, Connection.LocalLogon);
    EXPECT_EQ("", Row(9)) << "the local screen is cleared for the call";
    Modem.RingCount = 0;
  }
}

TEST_F(WaitingForCalls, AnAnswerWithoutResultTimesOutAfter26Seconds) {
  modem.answerReplies = {"", "\r\nCONNECT 9600\r\n"};
  RingAt({20, 80});
  EXPECT_EQ(1, Run());
  ASSERT_EQ(2, Count("ATA\r"));
  const Sent *answer = First("ATA\r");
  // The give-up: "Time Out!", a CR to the modem, after 25 to 26 seconds.
  size_t i = static_cast<size_t>(answer - modem.sent.data());
  const Sent *cr = First("\r", i);
  ASSERT_NE(nullptr, cr);
  EXPECT_GE(cr->ms - answer->ms, 25000);
  EXPECT_LE(cr->ms - answer->ms, 26000);
  EXPECT_EQ("Time Out!", cr->status.substr(0, 9));
  EXPECT_EQ(9600, Connection.ConnectBps);
}

TEST_F(WaitingForCalls, NoCarrierAfterTheAnswerIsATimeOutAndNeverAConnection) {
  modem.answerReplies = {"\r\nNO CARRIER\r\n", "\r\nCARRIER 1200\r\n"};
  SystemConfig.LockPortSpeed = 0;
  RingAt({20, 40});
  EXPECT_EQ(1, Run());
  const Sent *answer = First("ATA\r");
  size_t i = static_cast<size_t>(answer - modem.sent.data());
  const Sent *cr = First("\r", i);
  ASSERT_NE(nullptr, cr);
  EXPECT_LT(cr->ms - answer->ms, 2000);  // at the result, not after 26 seconds
  EXPECT_EQ("Time Out!", cr->status.substr(0, 9));
  EXPECT_EQ(2, Count("ATA\r"));
  EXPECT_EQ(1200, Connection.ConnectBps);
}

TEST_F(WaitingForCalls, ModemThatNeverSaysOkStopsTheNodeAfterFiveAttempts) {
  modem.initReplies = {"\r\nERROR\r\n"};
  EXPECT_EQ(103, Run());
  EXPECT_EQ(5, modem.inits);
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("): Modem Initialization Failure\n"));
  const Sent *init = First("ATZ\r");
  ASSERT_NE(nullptr, init);
  EXPECT_EQ("Initializing", init->status.substr(0, 12));
}

TEST_F(WaitingForCalls, InitRetriesAndIgnoreInitFailure) {
  // OK at the third attempt: two failures counted, the node waits.
  modem.initReplies = {"\r\nERROR\r\n", "junk", "\r\nOK\r\n"};
  RingAt({60});
  EXPECT_EQ(1, Run());
  EXPECT_EQ(3, modem.inits);
  EXPECT_EQ(2, Modem.InitAttempts);
  const Sent *second = First("ATZ\r", static_cast<size_t>(First("ATZ\r") - modem.sent.data()) + 1);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(std::string::npos, second->window.find("ERROR|")) << second->window;

  // Never OK, but ignored: five attempts, then the node waits for calls.
  SetUp();
  modem.initReplies = {"\r\nERROR\r\n"};
  SystemConfig.IgnoreInitFailure = 1;
  RingAt({90});
  EXPECT_EQ(1, Run());
  EXPECT_EQ(5, modem.inits);
  EXPECT_FALSE(dir->Exists("TARN.ERR"));
}

TEST_F(WaitingForCalls, CarrierThatStaysAfterTheHangUpIsFatal) {
  FakeSerialSetCarrier(1);
  EXPECT_EQ(103, Run());
  EXPECT_GE(FakeSerialDtrDrops(), 2);  // before ModemInit, and inside it
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("): Cannot Hang Up Modem\n"));
}

TEST_F(WaitingForCalls, LocalKeys) {
  struct Case {
    const char *key;
    int result;
    bool offHook;
    int watchRings;
  } cases[] = {
      {"\x1b", 104, true, 0},  // ESC: the node stops
      {"l", 0, true, 0},       // local log-on, the line busy meanwhile
      {"S", 0, false, 1},      // snoop log-on, the modem stays ready
  };
  for (const Case &c : cases) {
    SetUp();
    SystemConfig.ModemPortSpeed = 9600;
    FakeConsoleFeedKeysAt(start + 30000, c.key);
    EXPECT_EQ(c.result, Run()) << c.key;
    EXPECT_EQ(c.offHook ? 1 : 0, Count("ATH1\r")) << c.key;
    EXPECT_EQ(c.watchRings, Connection.WatchRings) << c.key;
    if (c.result == 0) {
      EXPECT_EQ(1, Connection.LocalLogon);
      EXPECT_EQ(9600, Connection.ConnectBps);
      EXPECT_EQ(9600, Connection.PortBps);
      EXPECT_EQ(0, Connection.WaitingForCall);
    }
    EXPECT_GE(MonotonicMs(), start + 30000);
    EXPECT_LT(MonotonicMs(), start + 30200) << "a key is seen within a pass";
  }
}

TEST_F(WaitingForCalls, EscWhileAnsweringAbandonsTheAnswer) {
  modem.answerReplies = {""};
  RingAt({20});
  FakeConsoleFeedKeysAt(start + 25000, "\x1b");
  FakeConsoleFeedKeysAt(start + 40000, "\x1b");
  EXPECT_EQ(104, Run());
  const Sent *answer = First("ATA\r");
  ASSERT_NE(nullptr, answer);
  const Sent *cr = First("\r", static_cast<size_t>(answer - modem.sent.data()));
  ASSERT_NE(nullptr, cr);
  EXPECT_LT(cr->ms, start + 25200);
  EXPECT_EQ("Time Out!", cr->status.substr(0, 9));
  EXPECT_GE(MonotonicMs(), start + 40000);  // then waiting again until the second ESC
}

TEST_F(WaitingForCalls, ASignalBetweenCallsStopsTheNodeAsEscDoes) {
  // SIGINT is the sysop's break, read as ESC; SIGTERM and SIGHUP stop a
  // node that has no call.
  static int sig;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    SetUp();
    ReplaceBreakHandler();
    sig = s;
    modem.actions.push_back({start + 30000, [] { raise(sig); }});
    EXPECT_EQ(104, Run()) << strsignal(s);
    EXPECT_EQ(1, Count("ATH1\r")) << strsignal(s);
    EXPECT_LT(MonotonicMs(), start + 30200) << "seen within a pass";
    RestoreBreakHandler();
    ResetSignalFlags();
  }
}

TEST_F(WaitingForCalls, ASignalWhileAnsweringAbandonsTheAnswerAndStops) {
  ReplaceBreakHandler();
  modem.answerReplies = {""};
  RingAt({20});
  modem.actions.push_back({start + 25000, [] { raise(SIGTERM); }});
  EXPECT_EQ(104, Run());
  EXPECT_EQ(1, Count("ATA\r"));
  EXPECT_LT(MonotonicMs(), start + 27500);  // not the 26 seconds of the answer
}

void OtherNodeSetsDropToDos() {
  std::fstream f(SystemConfig.NodeInfoPath, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((SystemConfig.NodeNumber - 1) * 73 + 67);
  f.put(1);
}

TEST_F(WaitingForCalls, DropToDosInTheNodeRecordStopsTheNode) {
  OpenNodeInformationFile();
  SystemConfig.NodeCheckInterval = 5;
  int64_t at = start + 30000;
  modem.actions.push_back({at, OtherNodeSetsDropToDos});
  EXPECT_EQ(104, Run());
  EXPECT_GE(MonotonicMs(), at);
  EXPECT_LE(MonotonicMs(), at + 5200);
  EXPECT_EQ(1, Count("ATH1\r"));
  CloseDataFiles();
}

TEST_F(WaitingForCalls, WithoutAModemOnlyKeysNodeRecordAndEventCount) {
  SystemConfig.NoModem = 1;
  CallTime.EventsEnabled = 1;
  CallTime.NextEventNumber = 2;
  CallTime.NextEventDate = "12/20/91";
  CallTime.NextEventTime = "10:44";
  CallTime.NextEventSeconds = 10 * 3600 + 44 * 60;
  Node.NodeBuffer.LastEventDate = "12/19/91";
  Node.NodeBuffer.LastEventTime = "10:44";
  FakeConsoleFeedKeysAt(start + 5000, "x");  // not a key of this screen
  int code = 0;
  modem.guardMs = 0;
  try {
    WaitForCall();
  } catch (const NodeExit &e) {
    code = e.code;
  }
  EXPECT_EQ(EXIT_EVENT2, code);
  EXPECT_GE(MonotonicMs(), start + 120000);  // 10:42:00 to 10:44

  EXPECT_TRUE(modem.sent.empty() || (modem.sent.size() == 1 && modem.sent[0].text == "ATH1\r"));
  EXPECT_EQ(0, FakeSerialDtrDrops());
}

std::vector<std::string> shot;  // the local screen's rows at one moment
std::string shotTime;
void TakeShot() {
  shot.assign(1, "");
  for (int r = 1; r <= 25; r++) shot.push_back(ScreenRowText(&LocalScreen(), r));
  shotTime = TimeTextShort();
}
std::string ShotAt(int row, int column, size_t width) {
  const std::string &t = shot.at(static_cast<size_t>(row));
  return t.size() < static_cast<size_t>(column) ? "" : t.substr(static_cast<size_t>(column - 1), width);
}

TEST_F(WaitingForCalls, FieldsOfTheWaitingScreen) {
  SystemConfig.BbsName = "Harbour Lights";
  Node.BeepsOn = 1;
  Node.PageBell = 0;
  CallTime.EventsEnabled = 1;
  CallTime.NextEventDate = "12/21/91";
  CallTime.NextEventTime = "04:00";
  Node.NodeBuffer.LastEventDate = "12/20/91";
  Node.NodeBuffer.LastEventTime = "04:00";
  modem.actions.push_back({start + 130000, TakeShot});
  RingAt({200});
  EXPECT_EQ(1, Run());
  ASSERT_EQ(26u, shot.size());
  // "Harbour Lights (Node 1)" is 23 long: 19 blanks centre it in 62.
  EXPECT_EQ(std::string(19, ' ') + "Harbour Lights (Node 1)", ShotAt(2, 10, 42));
  EXPECT_EQ("12/20/91", ShotAt(7, 15, 8));
  EXPECT_EQ(shotTime, ShotAt(8, 15, 5));
  EXPECT_EQ("Waiting ... ", ShotAt(9, 15, 12));
  EXPECT_EQ("On ", ShotAt(10, 15, 3));
  EXPECT_EQ("Off", ShotAt(11, 15, 3));
  EXPECT_EQ("38400", ShotAt(12, 15, 5));
  EXPECT_EQ("2 mins", ShotAt(13, 15, 6));
  EXPECT_EQ("12/20/91", ShotAt(17, 70, 8));
  EXPECT_EQ("04:00", ShotAt(18, 70, 5));
  EXPECT_EQ("12/21/91", ShotAt(19, 70, 8));
  EXPECT_EQ("04:00", ShotAt(20, 70, 5));
  // The modem window shows the modem's words.
  std::string window;
  for (int r = 13; r <= 24; r++) window += ShotAt(r, 28, 26) + "|";
  EXPECT_NE(std::string::npos, window.find("OK")) << window;
}

int presentsAtMinute1 = 0, presentsAtMinute10 = 0;

TEST_F(WaitingForCalls, AnIdleWaitingScreenIsPresentedOnlyWhenAFieldChanges) {
  // Nothing rings and nothing is typed for ten minutes.  The loop makes a
  // pass every WAIT_PASS_MS (5400 passes from the first minute to the
  // tenth), but only the time and the idle minutes change, nine times
  // each: a pass that changes nothing presents nothing (a field's write is
  // the cursor's move and the text, two presents).
  modem.guardMs = start + 700000;
  modem.actions.push_back({start + 60500, [] { presentsAtMinute1 = FakeConsolePresents(); }});
  modem.actions.push_back({start + 600500, [] { presentsAtMinute10 = FakeConsolePresents(); }});
  FakeConsoleFeedKeysAt(start + 601000, "\x1b");
  EXPECT_EQ(104, Run());
  ASSERT_GT(presentsAtMinute1, 0);
  EXPECT_LE(presentsAtMinute10 - presentsAtMinute1, 2 * 2 * 10);
  EXPECT_GE(presentsAtMinute10 - presentsAtMinute1, 9) << "the idle minutes are shown as they pass";
}

TEST_F(WaitingForCalls, ModemWindowWrapsAndScrolls) {
  ShowWaitForCallScreen();
  Modem.ModemWindowRow = 13;
  Modem.ModemWindowColumn = 28;
  for (char c : std::string(30, 'A')) ShowModemChar(c);
  EXPECT_EQ(std::string(26, 'A'), Row(13, 28, 26));
  EXPECT_EQ("AAAA", Row(14, 28, 4));
  ShowModemChar('\r');
  EXPECT_EQ(28, Modem.ModemWindowColumn);
  for (int i = 0; i < 11; i++) {
    ShowModemChar('\n');
    ShowModemChar('\r');
    ShowModemChar(static_cast<char>('a' + i));
  }
  // Row 13 scrolled away; the rest moved up one line; the bottom is 'k'.
  EXPECT_EQ("AAAA", Row(13, 28, 4));
  EXPECT_EQ("a", Row(14, 28, 1));
  EXPECT_EQ("k", Row(24, 28, 1));
  EXPECT_EQ(24, Modem.ModemWindowRow);
  // What the window shows is bright white on black.
  EXPECT_EQ(0x0F, LocalScreen().screen.cells[12][27].attr);
  EXPECT_EQ(0x0F, LocalScreen().screen.cells[23][27].attr);
  // The box around the window (columns 27 and 54) is never touched.
  ShowWaitForCallScreen();
  ConsoleCell left = LocalScreen().screen.cells[17][26], right = LocalScreen().screen.cells[17][53];
  Modem.ModemWindowRow = 18;
  Modem.ModemWindowColumn = 28;
  for (char c : std::string(60, 'B')) ShowModemChar(c);
  EXPECT_EQ(left.ch, LocalScreen().screen.cells[17][26].ch);
  EXPECT_EQ(left.attr, LocalScreen().screen.cells[17][26].attr);
  EXPECT_EQ(right.ch, LocalScreen().screen.cells[17][53].ch);
  EXPECT_EQ(right.attr, LocalScreen().screen.cells[17][53].attr);
  // A control character is shown, never acted on.
  ShowModemChar('\x1b');
  EXPECT_EQ(27, LocalScreen().screen.cells[19][35].ch);
}

TEST_F(WaitingForCalls, WaitForCarrier) {
  // A local log-on does not wait.
  Connection.LocalLogon = 1;
  WaitForCarrier();
  EXPECT_EQ(start, MonotonicMs());
  Connection.LocalLogon = 0;
  // Carrier after 4 seconds: the wait ends then.
  modem.actions.push_back({start + 4000, [] { FakeSerialSetCarrier(1); }});
  WaitForCarrier();
  EXPECT_GE(MonotonicMs(), start + 4000);
  EXPECT_LT(MonotonicMs(), start + 4200);
  // No carrier for 10 seconds: the call ends as a dropped carrier.
  FakeSerialSetCarrier(0);
  int64_t from = MonotonicMs();
  int drops = FakeSerialDtrDrops();
  try {
    WaitForCarrier();
    FAIL() << "no carrier must end the call";
  } catch (const NodeExit &e) {
    EXPECT_EQ(EXIT_CALL_ENDED, e.code);
  }
  EXPECT_GE(MonotonicMs(), from + 10000);
  EXPECT_EQ(drops + 1, FakeSerialDtrDrops());
}

}  // namespace

// ---------------------------------------------------------------------------
// A caller on the virtual modem who hangs up in the middle of the call: the
// real line over loopback TCP, the real clock, and the node's own output and
// input.

namespace {

int64_t RealMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class CallerHangsUp : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    UseRealClock();
    FakeConsoleReset();
    InstallConsoleBackend(FakeConsoleBackend());
    VideoInit();
    SystemConfig.NoModem = 0;
    SystemConfig.NodeCheckInterval = 0;
    OpenDataFiles();
    std::string error;
    ASSERT_EQ(0, OpenSerialDriver("tcp:127.0.0.1:0", SerialCarrierWay::Auto, &error)) << error;
    FossilInit();
    Connection.PortBps = 38400;
    FossilSetLine();
    client = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(VirtualModemPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(client, reinterpret_cast<struct sockaddr *>(&a), sizeof a));
    ASSERT_NE(std::string::npos, ModemSays("RING"));
    SendRemote(SystemConfig.AnswerString + "\r");
    ASSERT_NE(std::string::npos, ModemSays("CONNECT 38400"));
    ASSERT_EQ(0, CarrierLost());
    // A caller known by name: the end of his call is logged.
    Caller.LoggedOn = 1;
    Caller.UserName = "JOHN SMITH";
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 3600;
  }
  void TearDown() override {
    if (client >= 0) close(client);
    CloseSerialLines();
    VideoShutdown();
    InstallConsoleBackend(nullptr);
    NodeTest::TearDown();
  }

  // Read what the modem says until it said text (2 seconds at most).
  std::string::size_type ModemSays(const std::string &text) {
    std::string heard;
    for (int64_t until = RealMs() + 2000; RealMs() < until;) {
      while (RemoteKeyReady()) heard.push_back(static_cast<char>(ReadRemoteKey()));
      if (heard.find(text) != std::string::npos) return heard.find(text);
      usleep(5000);
    }
    return std::string::npos;
  }

  // The caller hangs up once he has read `take` bytes (after waitMs); the
  // time from the hang-up to the log-off line in the caller log.
  void HangUpLater(size_t take, int waitMs) {
    hangUp = std::thread([this, take, waitMs] {
      size_t got = 0;
      char buf[4096];
      while (got < take) {
        ssize_t n = read(client, buf, sizeof buf);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      usleep(waitMs * 1000);
      close(client);
      int64_t closedAt = RealMs();
      client = -1;
      for (int64_t until = closedAt + 10000; RealMs() < until; usleep(2000)) {
        if (dir->Read(SystemConfig.CallerLogPath).find("JOHN SMITH Dropped Carrier") != std::string::npos) {
          noticedMs = RealMs() - closedAt;
          return;
        }
      }
    });
  }

  int EndOf(void (*call)()) {
    try {
      call();
    } catch (const NodeExit &e) {
      hangUp.join();
      return e.code;
    }
    hangUp.join();
    return -1;
  }

  int client = -1;
  std::thread hangUp;
  int64_t noticedMs = -1;
};

TEST_F(CallerHangsUp, DuringOutput) {
  HangUpLater(64 * 1024, 50);
  int code = EndOf([] {
    for (int i = 0; i < 1000000; i++) Print(1, std::string(70, 'x'));
  });
  EXPECT_EQ(EXIT_CALL_ENDED, code);
  ASSERT_GE(noticedMs, 0) << "the call did not end as a dropped carrier";
  RecordProperty("HangUpToLogOffMs", static_cast<int>(noticedMs));
  printf("caller hung up during output: log-off line after %lld ms\n", static_cast<long long>(noticedMs));
}

TEST_F(CallerHangsUp, DuringInput) {
  HangUpLater(0, 300);
  int code = EndOf([] { GetKey(); });
  EXPECT_EQ(EXIT_CALL_ENDED, code);
  ASSERT_GE(noticedMs, 0) << "the call did not end as a dropped carrier";
  RecordProperty("HangUpToLogOffMs", static_cast<int>(noticedMs));
  printf("caller hung up during input: log-off line after %lld ms\n", static_cast<long long>(noticedMs));
}

}  // namespace

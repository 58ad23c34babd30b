// Node chat: the chat file's records, entering and leaving, what other
// nodes' typing and comings and goings look like, channels and their
// limits, the chat menu and paging, the call ending in chat, and appends
// of two nodes that never overwrite each other.
//
// The caller is on node 1.  Other nodes are played by the test: they write
// their records whole and append to the chat file through an open file of
// their own, at moments of the fake clock (run from the serial line's
// status calls, which every pass of a wait makes).
#include "multinode/chat.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <tuple>
#include <vector>

#include "../session/callfixture.h"
#include "call/state.h"
#include "multinode/nodecommands.h"
#include "multinode/noderecord.h"
#include "terminal/termstate.h"

namespace {

using Rec = std::tuple<int, int, int>; /* channel, code, data */

struct Scheduled {
  int64_t at;
  std::function<void()> action;
};
std::vector<Scheduled> schedule;

void RunSchedule() {
  std::vector<std::function<void()>> due;
  for (auto it = schedule.begin(); it != schedule.end();) {
    if (it->at <= MonotonicMs()) {
      due.push_back(it->action);
      it = schedule.erase(it);
    } else {
      ++it;
    }
  }
  for (auto &f : due) f();
}

class ChatTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    SystemConfig.NodeCount = 8;
    Caller.User.SecurityLevel = 20;
    CallTime.AllowedSeconds = 3600;
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    Node.NodeBuffer.UserName = "JOHN SMITH";
    Node.NodeBuffer.Status = 'd';
    WriteNodeRecord(OwnNodeIndex(), false);
    schedule.clear();
    FakeSerialOnStatus(RunSchedule);
    ASSERT_EQ(0, FileOpen(&otherChat, "NODECHAT.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  }
  void TearDown() override {
    FileClose(&otherChat);
    schedule.clear();
    CallTest::TearDown();
  }

  /* Something another node does ms from now. */
  void At(int64_t ms, std::function<void()> f) { schedule.push_back({MonotonicMs() + ms, std::move(f)}); }
  /* The caller types ms from now. */
  void KeysAt(int64_t ms, const std::string &keys) { FakeSerialFeedAt(MonotonicMs() + ms, keys); }

  /* Another node appends a record at the end of the chat file. */
  void Append(int channel, int code, int data) {
    uint8_t raw[3] = {static_cast<uint8_t>(channel), static_cast<uint8_t>(code), static_cast<uint8_t>(data)};
    ASSERT_EQ(3, FileWriteAt(&otherChat, FileLength(&otherChat), raw, 3));
  }
  void Types(int node, int channel, const std::string &text) {
    for (char c : text) Append(channel, node, static_cast<uint8_t>(c));
  }

  std::vector<Rec> Records() {
    std::string file = dir->Read("NODECHAT.DAT");
    std::vector<Rec> out;
    for (size_t i = 0; i + 3 <= file.size(); i += 3)
      out.emplace_back(static_cast<uint8_t>(file[i]), static_cast<uint8_t>(file[i + 1]),
                       static_cast<uint8_t>(file[i + 2]));
    return out;
  }
  /* The records from the first one node 1 wrote on. */
  std::vector<Rec> OwnSession() {
    std::vector<Rec> all = Records();
    for (size_t i = 0; i < all.size(); i++)
      if (all[i] == Rec(0, 0xFE, 1)) return std::vector<Rec>(all.begin() + static_cast<long>(i), all.end());
    return {};
  }

  /* Node 1 in the main channel with the file read to its end, as entering
  ** chat leaves it. */
  void InMainChannel() {
    ::Chat.InNodeChat = 1;
    ::Chat.ChatChannel = 0;
    Node.NodeBuffer.Status = 'l';
    WriteNodeRecord(OwnNodeIndex(), false);
    ::Chat.ChatPosition = FileLength(&DataFiles.NodeChat);
  }

  /* The chat command typed as line. */
  void Chat(const std::string &line) {
    Term.InputBuffer = line;
    Term.WordCount = 0;
    size_t at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      if (end > at) Term.InputWords[static_cast<size_t>(Term.WordCount++)] = line.substr(at, end - at);
      at = end + 1;
    }
    EnterNodeChat();
  }

  bool Shows(const std::string &text) { return AllSent().find(text) != std::string::npos; }

  DosFile otherChat;
};

const std::string rule = "(" + std::string(77, '-') + ")";

}  // namespace

TEST_F(ChatTest, RecordsDecodeOnlyAsTheKindsNodesWrite) {
  struct Case {
    uint8_t channel, code, data;
    int result;
  } cases[] = {
      {0, 0xFE, 1, 0},  {99, 0xFF, 99, 0}, {5, 0xFD, 7, 0},    {0, 7, 'a', 0},   {0, 7, 0x0D, 0},
      {0, 7, 0x08, 0},  {0, 7, 0xFC, 0},   {0, 99, ' ', 0},    {0, 1, 0x80, 0},  {100, 7, 'a', -1},
      {0, 0, 'a', -1},  {0, 100, 'a', -1}, {0, 0xFC, 'a', -1}, {0, 7, 0x1B, -1}, {0, 7, 0x7F, -1},
      {0, 7, 0x0A, -1}, {0, 7, 0x00, -1},  {0, 7, 0xFD, -1},   {0, 0xFE, 0, -1}, {0, 0xFF, 100, -1},
  };
  for (const Case &c : cases) {
    uint8_t raw[3] = {c.channel, c.code, c.data};
    ChatRecord r;
    EXPECT_EQ(c.result, DecodeChatRecord(raw, &r)) << int(c.channel) << "/" << int(c.code) << "/" << int(c.data);
    uint8_t again[3];
    EncodeChatRecord(r, again);
    EXPECT_EQ(0, memcmp(raw, again, 3));
  }
}

TEST_F(ChatTest, EnteringAloneThenAnotherNodeEntersAndTheCallerQuits) {
  PutNode(2, 'd', "MARY JONES");
  Types(2, 0, "earlier text");  // from before: never replayed
  At(200, [&] {
    PutNode(2, 'l', "MARY JONES");
    Append(0, 0xFE, 2);
  });
  KeysAt(1000, "\x1bQ\r");
  Chat("CH");

  EXPECT_TRUE(
      Shows("\r\nNode Chat (Main Channel) Entered.  (Esc) for Command Menu.\r\n\r\n"
            " (You are alone in this Channel) \r\n"
            " (Node 2 entered this channel, there are now 2 of you in this channel) \r\n"
            "\r\n" +
            rule +
            "\r\n"
            "\r\n(T)oggle Availability, (C)hange Channel, (P)age User, (Q)uit, (Enter)=return\r\n"
            "Node Chat Command? Q\r\n\r\n"))
      << AllSent();
  EXPECT_FALSE(Shows("earlier text"));
  EXPECT_EQ((std::vector<Rec>{{0, 0xFE, 1}, {0, 0xFE, 2}, {0, 0xFF, 1}}), OwnSession());
  EXPECT_EQ('d', NodeOnDisk(1).Status);
  EXPECT_EQ(0, ::Chat.InNodeChat);
  EXPECT_TRUE(Logged("   Node Chat Entered"));
  EXPECT_TRUE(Logged("   Node Chat Exited"));
}

TEST_F(ChatTest, EnteringCountsOnlyTheMainChannel) {
  PutNode(2, 'l', "MARY JONES");
  PutNode(3, 7, "BOB BROWN");  // channel 7
  PutNode(4, 'l', "ANN WHITE");
  KeysAt(100, "\x1b\r");  // to the menu and back to chat
  KeysAt(400, "\x1bq\r");
  Chat("chat");
  EXPECT_TRUE(Shows(" (There are 3 of you in this Channel)\r\n"));
  EXPECT_TRUE(Shows("Node Chat Command? \r\n\r\n" + rule + "\r\n"));  // Enter: back to chat
  EXPECT_EQ((std::vector<Rec>{{0, 0xFE, 1}, {0, 0xFF, 1}}), OwnSession());
}

TEST_F(ChatTest, OtherNodesTypingAsEachKindOfCallerSeesIt) {
  SystemConfig.NodeCount = 13;
  struct Case {
    int terminal;
    std::string shown;
  } cases[] = {
      {0, " (N7) hi (N2) x (N7) y (N13) z\b \b\r\n"},
      {1, " (N7) hi (N2) x (N7) y (N13) z\b \b\r\n"},
      // Colour: node 7 and 13 share yellow, node 2 is green.
      {2, "\x1b[33;1mhi\x1b[32;1mx\x1b[33;1myz\b \b\r\n"},
  };
  for (const Case &c : cases) {
    Caller.TerminalType = static_cast<TerminalKind>(c.terminal);
    ::Chat.SpeakerColour = 0;
    ::Chat.SpeakerNode = 0;
    InMainChannel();
    Sent();
    Types(7, 0, "hi");
    Types(2, 0, "x");
    Types(7, 0, "y");
    Types(13, 0, "z\b\r");
    PollNodeChat();
    EXPECT_EQ(c.shown, Sent()) << c.terminal;
    PollNodeChat();
    EXPECT_EQ("", Sent());  // each record once
  }
}

TEST_F(ChatTest, NoticesOfComingAndGoingCountTheChannel) {
  PutNode(2, 'l', "MARY JONES");
  PutNode(3, 'd', "BOB BROWN");
  InMainChannel();
  Types(2, 0, "a");
  PollNodeChat();
  EXPECT_EQ(" (N2) a", Sent());

  struct Step {
    std::function<void()> others;
    std::string shown;
  } steps[] = {
      {[&] {
         PutNode(3, 'l', "BOB BROWN");
         Append(0, 0xFE, 3);
       },
       " (Node 3 entered this channel, there are now 3 of you in this channel) \r\n"},
      // After a notice the speaker is shown again, though it did not change.
      {[&] { Types(2, 0, "b"); }, " (N2) b"},
      {[&] {
         PutNode(3, 'd', "BOB BROWN");
         Append(0, 0xFF, 3);
       },
       " (Node 3 exited this channel, there are now 2 of you in this channel) \r\n"},
      // Node 2 hung up: its record still says it chats, so it is not counted.
      {[&] { Append(0, 0xFD, 2); }, " (Node 2 was forced off, you are now alone in this channel) \r\n"},
      {[&] {
         PutNode(2, 'm', "");
         PutNode(3, 'l', "BOB BROWN");
         Append(0, 0xFF, 4);
       },
       " (Node 4 exited this channel, there are now 2 of you in this channel) \r\n"},
  };
  for (const Step &s : steps) {
    s.others();
    PollNodeChat();
    EXPECT_EQ(s.shown, Sent());
  }
}

// Node 2's program is killed in chat: it never appends its going, but
// its running lock goes with it, and within a second of the fake clock
// the caller is told, once.
TEST_F(ChatTest, APartnerKilledInChatIsToldAsForcedOff) {
  PutNode(2, 'd', "MARY JONES");
  At(100, [&] {
    PutNode(2, 'l', "MARY JONES");
    Append(0, 0xFE, 2);
  });
  At(2000, [&] { PutStaleNode(2, 'l', "MARY JONES"); });
  KeysAt(5000, "\x1bQ\r");
  Chat("CH");
  EXPECT_TRUE(
      Shows(" (Node 2 entered this channel, there are now 2 of you in this channel) \r\n"
            " (Node 2 was forced off, you are now alone in this channel) \r\n"))
      << AllSent();
  EXPECT_EQ(1u, Count(AllSent(), "Node 2 was forced off"));
}

TEST_F(ChatTest, ChannelsSeeNothingOfEachOther) {
  InMainChannel();
  Types(2, 3, "secret");
  Types(2, 0, "ok");
  PollNodeChat();
  EXPECT_EQ(" (N2) ok", Sent());

  ::Chat.ChatChannel = 3;
  ::Chat.SpeakerNode = ::Chat.SpeakerColour = 0;
  Types(2, 0, "main");
  Types(2, 3, "three");
  Append(0, 0xFE, 4);
  PollNodeChat();
  EXPECT_EQ(" (N2) three", Sent());
}

TEST_F(ChatTest, ForeignRecordsAreSkipped) {
  InMainChannel();
  Types(2, 0, "a");
  Append(0, 2, 0x1B);  // an escape sequence would reach the caller
  Append(0, 2, '[');
  Append(0, 0, 'x');  // no node 0
  Append(0, 2, 0x7F);
  Append(0, 0xFE, 0);   // no node 0 entered
  Append(120, 2, 'x');  // no channel 120
  Types(2, 0, "b");
  // A damaged tail: half a record is left until it is whole.
  std::string half("\x00\x02", 2);
  FileWriteAt(&otherChat, FileLength(&otherChat), half.data(), half.size());
  PollNodeChat();
  EXPECT_EQ(" (N2) a[b", Sent());
  FileWriteAt(&otherChat, FileLength(&otherChat), "c", 1);
  PollNodeChat();
  EXPECT_EQ("c", Sent());
}

TEST_F(ChatTest, TheCallersKeysGoToTheFileAndTheScreens) {
  PutNode(2, 'l', "MARY JONES");
  KeysAt(100, "a");
  At(200, [&] { Types(2, 0, "xy"); });
  // BS, DEL (taken as BS), control keys and keys above 0xFC, CR.
  KeysAt(300, std::string("b\x01\x7f\xfe\x1a\r", 6));
  KeysAt(600, "\x1bQ\r");
  Chat("NO");
  EXPECT_TRUE(Shows(" (There are 2 of you in this Channel)\r\n (N1) a (N2) xy (N1) b\b \b\r\n")) << AllSent();
  EXPECT_EQ((std::vector<Rec>{
                {0, 0xFE, 1}, {0, 1, 'a'}, {0, 2, 'x'}, {0, 2, 'y'}, {0, 1, 'b'}, {0, 1, 8}, {0, 1, 13}, {0, 0xFF, 1}}),
            OwnSession());
}

TEST_F(ChatTest, ChangingChannels) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, uint8_t>> others; /* node, status */
    std::string answer;
    std::string shown;
    std::vector<Rec> records; /* after entering, before quitting */
    int finalChannel;
  } cases[] = {
      {"two already in 5", {{2, 5}, {3, 5}}, "5", "\r\nThere are Already Two Users in that Channel!\r\n", {}, 0},
      {"one in 5",
       {{2, 5}, {3, 'l'}},
       "5",
       "\r\n (There are 2 of you in this Channel)\r\n",
       {{0, 0xFF, 1}, {5, 0xFE, 1}},
       5},
      {"empty 12", {{2, 5}}, "12", "\r\n (You are alone in this Channel)\r\n", {{0, 0xFF, 1}, {12, 0xFE, 1}}, 12},
      {"main again", {{2, 'l'}}, "m", "\r\n (There are 2 of you in this Channel)\r\n", {{0, 0xFF, 1}, {0, 0xFE, 1}}, 0},
      {"main takes any number",
       {{2, 'l'}, {3, 'l'}, {4, 'l'}, {5, 'l'}},
       "M",
       "\r\n (There are 5 of you in this Channel)\r\n",
       {{0, 0xFF, 1}, {0, 0xFE, 1}},
       0},
      {"not a channel", {}, "x", "Which Channel: (M)ain, (1-99), (Enter)=no change? x\r\n\r\n(T)oggle", {}, 0},
      {"no change", {}, "", "Which Channel: (M)ain, (1-99), (Enter)=no change? \r\n\r\n(T)oggle", {}, 0},
  };
  for (const Case &c : cases) {
    for (int n = 2; n <= 8; n++) PutNode(n, 0, "");
    for (const auto &o : c.others) PutNode(o.first, o.second, "OTHER CALLER");
    FakeSerialReset();
    FakeSerialOnStatus(RunSchedule);
    uint8_t during = 0;
    KeysAt(100,
           "\x1b"
           "C\r" +
               c.answer + "\r");
    At(300, [&] { during = NodeOnDisk(1).Status; });
    KeysAt(500, "Q\r");
    Chat("CH");
    EXPECT_TRUE(Shows(c.shown)) << c.name << "\n" << AllSent();
    std::vector<Rec> expected = {{0, 0xFE, 1}};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    expected.emplace_back(c.finalChannel, 0xFF, 1);
    EXPECT_EQ(expected, OwnSession()) << c.name;
    EXPECT_EQ(c.finalChannel == 0 ? 'l' : c.finalChannel, during) << c.name;
    FileSetLength(&DataFiles.NodeChat, 0);
  }
}

TEST_F(ChatTest, AvailabilityTogglesWithTOrFromTheMenu) {
  Chat("NODE T");
  EXPECT_EQ("\r\nYou are now Unavailable for Node Chat.\r\n\r\n", Sent());
  EXPECT_EQ('e', NodeOnDisk(1).Status);
  Chat("node toggle");
  EXPECT_EQ("\r\nYou are now Available for Node Chat.\r\n\r\n", Sent());
  EXPECT_EQ('d', NodeOnDisk(1).Status);
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(Logged("Node Chat Entered"));

  // From the chat menu: the node shows as unavailable while still in chat
  // and is not counted in the channel.
  PutNode(2, 'l', "MARY JONES");
  uint8_t during = 0;
  int counted = 0;
  KeysAt(100, "\x1bT\r");
  At(300, [&] {
    during = NodeOnDisk(1).Status;
    counted = CountChannelNodes();
  });
  KeysAt(500, "Q\r");
  Chat("CH");
  EXPECT_TRUE(Shows("Node Chat Command? T\r\n\r\nYou are now Unavailable for Node Chat.\r\n"));
  EXPECT_EQ('e', during);
  EXPECT_EQ(1, counted);
  EXPECT_EQ('e', NodeOnDisk(1).Status);
}

TEST_F(ChatTest, PagingAnotherNodeToTheMainChannel) {
  struct Case {
    uint8_t status;
    int level;
    std::string node;
    bool sent;
  } cases[] = {
      {'d', 20, "2", true},   {'e', 20, "2", false}, {'e', 100, "2", true},
      {'l', 100, "2", false}, {0, 100, "2", false},  {'m', 100, "2", false},
      {'d', 20, "9", false},  {'d', 20, "x", false}, {'d', 20, "", false},
  };
  for (const Case &c : cases) {
    PutNode(2, c.status, "MARY JONES");
    Caller.User.SecurityLevel = static_cast<int16_t>(c.level);
    FakeSerialReset();
    FakeSerialOnStatus(RunSchedule);
    KeysAt(100, "\x1bP\r" + c.node + "\rQ\r");
    Chat("CH");
    std::string why = std::to_string(c.status) + " " + std::to_string(c.level) + " " + c.node;
    EXPECT_TRUE(Shows(" Chat Color\r\n")) << why;  // the list with colours
    EXPECT_TRUE(Shows("Page Which Node to the Main Channel, (Enter)=abort? " + c.node + "\r\n")) << why;
    bool answered = c.node == "2";
    EXPECT_EQ(c.sent, Shows("\r\nMain Channel Chat Request Sent.\r\n")) << why;
    EXPECT_EQ(answered && !c.sent, Shows("\r\nThat Node is not Available to be Paged!\r\n")) << why;
    NodeRecord two = NodeOnDisk(2);
    EXPECT_EQ(c.sent ? 1 : 0, two.ChatPaged) << why;
    EXPECT_EQ(c.status, two.Status) << why;
    EXPECT_EQ("MARY JONES", two.UserName) << why;
  }
}

TEST_F(ChatTest, HangingUpInChatIsAnnouncedAsForcedOff) {
  UserRecord u = StandardUser();
  Caller.RecordNumber = StoreUser(u);
  Caller.User = u;
  KeysAt(100, "hi");
  At(300, [] { FakeSerialSetCarrier(0); });
  EXPECT_EQ(0, ExitCodeOf([&] { Chat("CH"); }));
  EXPECT_EQ((std::vector<Rec>{{0, 0xFE, 1}, {0, 1, 'h'}, {0, 1, 'i'}, {0, 0xFD, 1}}), OwnSession());
  EXPECT_TRUE(Logged("JOHN SMITH Dropped Carrier"));
}

TEST_F(ChatTest, TwoNodesAppendingAtOnceLoseNothing) {
  // Real processes at once: the append lock is what keeps them apart.
  UseRealClock();
  const int each = 3000;
  Append(0, 2, 'a');  // a file that is not empty
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DosFile own;  // node 2's own open of the file
    if (FileOpen(&own, "NODECHAT.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) _exit(2);
    DataFiles.NodeChat = own;
    for (int i = 0; i < each; i++) AppendChatRecord(0, CHAT_ENTERED, 2);
    _exit(0);
  }
  for (int i = 0; i < each; i++) AppendChatRecord(0, CHAT_ENTERED, 1);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<Rec> all = Records();
  EXPECT_EQ(static_cast<size_t>(2 * each + 1), all.size());
  int ones = 0, twos = 0;
  for (const Rec &r : all) {
    if (r == Rec(0, 0xFE, 1)) ones++;
    if (r == Rec(0, 0xFE, 2)) twos++;
  }
  EXPECT_EQ(each, ones);
  EXPECT_EQ(each, twos);
}

TEST_F(ChatTest, AppendsKeepToRecordBoundaries) {
  // A damaged tail of one byte: the next record starts at the next multiple
  // of 3, so a node reading from a boundary stays in step.
  InMainChannel();
  FileWriteAt(&otherChat, FileLength(&otherChat), "\x05", 1);
  AppendChatRecord(0, CHAT_LEFT, 1);
  EXPECT_EQ(6, FileLength(&DataFiles.NodeChat));
  EXPECT_EQ(6, ::Chat.ChatPosition);
  Types(2, 0, "ok");
  PollNodeChat();
  EXPECT_EQ(" (N2) ok", Sent());

  // Emptied by something outside the node: reading follows the new end.
  FileSetLength(&otherChat, 0);
  Types(2, 0, "new");
  PollNodeChat();
  EXPECT_EQ("new", Sent());
}

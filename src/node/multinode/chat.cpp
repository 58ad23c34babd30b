/*
** chat.cpp -- node chat: the chat loop, the chat menu, polling the shared
** chat file and appending to it.  See chat.h for the record layout, how
** channels are kept and why appends take a lock.
**
** Records lie at multiples of 3 from the start of the file: an append
** after a damaged or foreign tail goes to the next multiple, so that the
** readers, who step 3 bytes at a time from a multiple of 3, stay in step.
*/
#include "multinode/chat.h"

#include <cctype>
#include <string>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "multinode/nodecommands.h"
#include "multinode/nodelist.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

ChatState Chat;

/* Terminals that send DEL for the backspace key are understood as BS. */

/* The longest a node waits for another node's append lock. */
static const int64_t CHAT_LOCK_WAIT_MS = 200;

/* Times a typed key gives way to text that keeps arriving before it is
** written at the end regardless. */
static const int TYPED_KEY_TRIES = 16;

/* Records read from the file in one go. */
static const size_t CHAT_READ_RECORDS = 256;

static const std::string MENU_RULE = "(" + std::string(77, '-') + ")";

/* ------------------------------------------------------------ records */

void EncodeChatRecord(const ChatRecord &r, uint8_t *out) {
  out[ChatOffset::Channel] = r.Channel;
  out[ChatOffset::Code] = r.Code;
  out[ChatOffset::Data] = r.Data;
}

/* A character a node may type into chat. */
static bool TypedCharacter(int c) { return c == KEY_CR || c == KEY_BS || (c >= 0x20 && c <= 0xFC && c != KEY_DEL); }

int DecodeChatRecord(const uint8_t *in, ChatRecord *r) {
  r->Channel = in[ChatOffset::Channel];
  r->Code = in[ChatOffset::Code];
  r->Data = in[ChatOffset::Data];
  if (r->Channel > CHAT_LAST_CHANNEL) return -1;
  if (r->Code >= CHAT_FORCED_OFF) return r->Data >= 1 && r->Data <= CHAT_LAST_NODE ? 0 : -1;
  if (r->Code < 1 || r->Code > CHAT_LAST_NODE) return -1;
  return TypedCharacter(r->Data) ? 0 : -1;
}

/* ------------------------------------------------------- the own state */

static int OwnNode() { return SystemConfig.NodeNumber; }

/* The Status that puts a node into a channel. */
static uint8_t ChannelStatus(int channel) { return static_cast<uint8_t>(channel == 0 ? 'l' : channel); }

void ToggleChatAvailable() {
  Node.ChatAvailable = Node.ChatAvailable ? 0 : 1;
  WriteOwnStatus(IdleStatus());
}

static const char *AvailabilityText() {
  return Node.ChatAvailable ? "You are now Available for Node Chat." : "You are now Unavailable for Node Chat.";
}

int CountChannelNodes() {
  uint8_t wanted = ChannelStatus(Chat.ChatChannel);
  int count = 0;
  for (int n = 1; n <= SystemConfig.NodeCount; n++) {
    NodeRecord r;
    if (ReadNodeOf(n, &r) && r.Status == wanted) count++;
  }
  return count;
}

int SpeakerGroup(int node) {
  int group = ((node % 6) + 6) % 6;
  return group == 0 ? 6 : group;
}

/* A colour caller tells speakers by colour, so a new colour is shown when
** the group changes.  Other callers tell them by the prefix, which names
** the node: it is shown whenever the node changes, even to one of the same
** group (nodes 7 and 13 share yellow). */
void ShowSpeaker(int node) {
  int group = SpeakerGroup(node);
  if (Caller.TerminalType == TerminalKind::AnsiColour) {
    if (group != Chat.SpeakerColour) SetColor(NodeChatColor(node));
  } else if (group != Chat.SpeakerColour || node != Chat.SpeakerNode) {
    Print(0, " (N" + std::to_string(node) + ") ");
  }
  Chat.SpeakerColour = group;
  Chat.SpeakerNode = node;
}

/* The next text shows its speaker again (after a notice in white). */
static void ForgetSpeaker() {
  Chat.SpeakerColour = 0;
  Chat.SpeakerNode = 0;
}

/* ----------------------------------------------------- the chat file */

static DosFile *ChatFile() { return &DataFiles.NodeChat; }

static int64_t RecordBoundary(int64_t offset) {
  int64_t size = static_cast<int64_t>(CHAT_RECORD_SIZE);
  return offset + (size - offset % size) % size;
}

/* The append lock: true when taken.  Another node holds it only for the
** moment of one write, so a short wait always gets it; a node stuck
** holding it longer is written past. */
static bool LockChatEnd() { return FileLockRegionWaiting(ChatFile(), CHAT_APPEND_MARK, 1, CHAT_LOCK_WAIT_MS) == 0; }

static void UnlockChatEnd(bool locked) {
  if (locked) FileUnlockRegion(ChatFile(), CHAT_APPEND_MARK, 1);
}

/* Write r at offset; this node's reading goes on after it. */
static void WriteChatRecord(int64_t offset, const ChatRecord &r) {
  uint8_t raw[CHAT_RECORD_SIZE];
  EncodeChatRecord(r, raw);
  FileWriteAt(ChatFile(), offset, raw, sizeof raw);
  Chat.ChatPosition = offset + static_cast<int64_t>(CHAT_RECORD_SIZE);
}

static ChatRecord MakeRecord(int channel, int code, int data) {
  ChatRecord r;
  r.Channel = static_cast<uint8_t>(channel);
  r.Code = static_cast<uint8_t>(code);
  r.Data = static_cast<uint8_t>(data);
  return r;
}

void AppendChatRecord(int channel, int code, int data) {
  if (!FileIsOpen(ChatFile())) return;
  bool locked = LockChatEnd();
  int64_t end = FileLength(ChatFile());
  if (end >= 0) WriteChatRecord(RecordBoundary(end), MakeRecord(channel, code, data));
  UnlockChatEnd(locked);
}

/* A key the caller typed, at the end of the file once everything before
** it has been shown. */
static void AppendTypedKey(int key) {
  if (!FileIsOpen(ChatFile())) return;
  ChatRecord r = MakeRecord(Chat.ChatChannel, OwnNode(), key);
  for (int tries = 0;; tries++) {
    bool locked = LockChatEnd();
    int64_t end = FileLength(ChatFile());
    if (end < 0) {
      UnlockChatEnd(locked);
      return;
    }
    int64_t at = RecordBoundary(end);
    if (at == Chat.ChatPosition || tries >= TYPED_KEY_TRIES) {
      WriteChatRecord(at, r);
      UnlockChatEnd(locked);
      return;
    }
    UnlockChatEnd(locked);
    PollNodeChat();
  }
}

/* ------------------------------------------------- showing the records */

/* A typed character on the screens: CR ends the line, BS erases. */
static void ShowTyped(uint8_t c) {
  if (c == KEY_CR)
    PrintNewlines(1);
  else if (c == KEY_BS)
    EraseChars(1);
  else
    SendBoth(std::string(1, static_cast<char>(c)));
}

static void ShowEntered(int node) {
  SetColor(COLOR_WHITE);
  int n = CountChannelNodes();
  Print(1, " (Node " + std::to_string(node) + " entered this channel, there are now " + std::to_string(n) +
               " of you in this channel) ");
  ForgetSpeaker();
}

/* A node left (how: "exited this channel" or "was forced off"); n are
** left in the channel. */
static void ShowDeparture(int node, const char *how, int n) {
  SetColor(COLOR_WHITE);
  std::string text = " (Node " + std::to_string(node) + " " + how + ",";
  if (n == 1)
    text += " you are now alone in this channel) ";
  else
    text += " there are now " + std::to_string(n) + " of you in this channel) ";
  Print(1, text);
  ForgetSpeaker();
}

/* Whether a node's record still lists it in this node's channel. */
static bool ListedInChannel(int node) {
  NodeRecord r;
  return ReadNodeOf(node, &r) && r.Status == ChannelStatus(Chat.ChatChannel);
}

static void ShowChatRecord(const uint8_t *raw) {
  ChatRecord r;
  if (DecodeChatRecord(raw, &r) != 0 || r.Channel != Chat.ChatChannel) return;
  switch (r.Code) {
    case CHAT_ENTERED: ShowEntered(r.Data); break;
    case CHAT_LEFT:
      Chat.ChannelNodes[r.Data] = false; /* its going is told */
      ShowDeparture(r.Data, "exited this channel", CountChannelNodes());
      break;
    /* The node forced off may still be listed in the channel, or may have
    ** cleared its record already. */
    case CHAT_FORCED_OFF:
      Chat.ChannelNodes[r.Data] = false;
      ShowDeparture(r.Data, "was forced off", CountChannelNodes() - (ListedInChannel(r.Data) ? 1 : 0));
      break;
    default:
      ShowSpeaker(r.Code);
      ShowTyped(r.Data);
      break;
  }
}

void PollNodeChat() {
  DosFile *f = ChatFile();
  if (!FileIsOpen(f)) return;
  uint8_t block[CHAT_READ_RECORDS * CHAT_RECORD_SIZE];
  for (;;) {
    int64_t end = FileLength(f);
    int64_t &position = Chat.ChatPosition;
    if (end < 0) return;
    /* Shorter than what was read: emptied from outside, begun anew. */
    if (end < position) position = 0;
    int64_t waiting = end - position;
    if (waiting < static_cast<int64_t>(CHAT_RECORD_SIZE)) return;
    size_t want = waiting < static_cast<int64_t>(sizeof block) ? static_cast<size_t>(waiting) : sizeof block;
    want -= want % CHAT_RECORD_SIZE;
    long got = FileReadAt(f, position, block, want);
    if (got < static_cast<long>(CHAT_RECORD_SIZE)) return;
    for (size_t at = 0; at + CHAT_RECORD_SIZE <= static_cast<size_t>(got); at += CHAT_RECORD_SIZE) {
      /* Moved on first: the call may end while the record is shown. */
      position += static_cast<int64_t>(CHAT_RECORD_SIZE);
      ShowChatRecord(block + at);
    }
  }
}

/* How often chat looks whether the nodes of its channel still run. */
static const int64_t CHAT_NODE_LOOK_MS = 1000;

/* Note the nodes in the own channel; with announce, a node that was in it
** and whose program has ended since (killed: it wrote no departure) is
** told as forced off. */
static void LookAtChannelNodes(bool announce) {
  uint8_t wanted = ChannelStatus(Chat.ChatChannel);
  for (int n = 1; n <= SystemConfig.NodeCount && n <= CHAT_LAST_NODE; n++) {
    if (n == OwnNode()) continue;
    NodeRecord r;
    bool here = ReadNodeOf(n, &r) && r.Status == wanted;
    if (announce && Chat.ChannelNodes[n] && !here && !NodeIsRunning(n))
      ShowDeparture(n, "was forced off", CountChannelNodes());
    Chat.ChannelNodes[n] = here;
  }
  Chat.NextNodeLookMs = MonotonicMs() + CHAT_NODE_LOOK_MS;
}

/* --------------------------------------------------------- the menu */

/* A channel typed at the menu: 0 for M, 1-99, or -1 for none. */
static int ChannelAnswer(const std::string &answer) {
  if (answer == "M" || answer == "m") return 0;
  if (answer.empty() || answer.size() > 2) return -1;
  int n = 0;
  for (char c : answer) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= CHAT_LAST_CHANNEL ? n : -1;
}

static void ShowChannelCount(const char *alone) {
  SetColor(COLOR_WHITE);
  int n = CountChannelNodes();
  Print(1, n == 1 ? std::string(alone) : " (There are " + std::to_string(n) + " of you in this Channel)");
}

static void ChangeChannel() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  InputLine(2, 2, 0, "Which Channel: (M)ain, (1-99), (Enter)=no change", nullptr);
  int channel = ChannelAnswer(Term.InputBuffer);
  if (channel < 0) return;
  Chat.PreviousChannel = Chat.ChatChannel;
  Chat.ChatChannel = channel;
  WriteOwnStatus(ChannelStatus(channel));
  LookAtChannelNodes(false);
  if (channel != 0 && CountChannelNodes() > 2) {
    PrintNewlines(1);
    SetColor(COLOR_RED);
    Print(1, "There are Already Two Users in that Channel!");
    Chat.ChatChannel = Chat.PreviousChannel;
    WriteOwnStatus(ChannelStatus(Chat.ChatChannel));
    return;
  }
  AppendChatRecord(Chat.PreviousChannel, CHAT_LEFT, OwnNode());
  PrintNewlines(1);
  ShowChannelCount(" (You are alone in this Channel)");
  AppendChatRecord(Chat.ChatChannel, CHAT_ENTERED, OwnNode());
}

/* Leave a page in node's record when it may be paged: available, or
** unavailable and the caller's level overrides that.  1 when sent. */
static int PageNode(int node) {
  bool locked = LockNodeRecord(node) == 0;
  NodeRecord r;
  bool found = ReadNodeOf(node, &r);
  bool overrides = Caller.User.SecurityLevel >= CommandLevel("PageUnavailableLevel");
  bool pageable = found && (r.Status == 'd' || (r.Status == 'e' && overrides));
  if (pageable) {
    r.ChatPaged = 1;
    WriteNodeRequest(node, REQUEST_CHAT_PAGE, r);
  }
  if (locked) UnlockNodeRecord(node);
  return pageable ? 1 : 0;
}

static void PageUser() {
  PrintNewlines(1);
  ShowNodeList(true);
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(2, 2, 0, "Page Which Node to the Main Channel, (Enter)=abort", nullptr);
  int node = NodeNumberAnswer(Term.InputBuffer);
  if (node == 0) return;
  int sent = PageNode(node);
  SetColor(COLOR_RED);
  Print(1, sent ? "Main Channel Chat Request Sent." : "That Node is not Available to be Paged!");
}

static void QuitChat() {
  PrintNewlines(1);
  WriteOwnStatus(IdleStatus());
  AppendChatRecord(Chat.ChatChannel, CHAT_LEFT, OwnNode());
  Chat.InNodeChat = 0;
  LogCaller(0, "Node Chat Exited");
}

int NodeChatMenu() {
  PrintNewlines(1);
  SetColor(COLOR_RED);
  Print(1, MENU_RULE);
  for (;;) {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    Print(1, "(T)oggle Availability, (C)hange Channel, (P)age User, (Q)uit, (Enter)=return");
    SetColor(COLOR_GREEN);
    InputLine(1, 1, 0, "Node Chat Command", nullptr);
    const std::string &answer = Term.InputBuffer;
    int choice = answer.empty() ? 0 : AsciiUpper(answer[0]);
    switch (choice) {
      case 0:
        PrintNewlines(1);
        SetColor(COLOR_RED);
        Print(1, MENU_RULE);
        ForgetSpeaker();
        PollNodeChat();
        return 0;
      case 'T':
        ToggleChatAvailable();
        PrintNewlines(1);
        SetColor(COLOR_CYAN);
        Print(1, AvailabilityText());
        break;
      case 'C': ChangeChannel(); break;
      case 'P': PageUser(); break;
      case 'Q': QuitChat(); return 1;
      default: break;
    }
  }
}

/* ---------------------------------------------------------- the loop */

/* The next key of the chat loop, 0 when none waits.  Keys the sysop
** typed while output ran come first.  A lost carrier types nothing (the
** wait returns only while the call is ending already). */
static int NextChatKey() {
  int key = TakeTypeAhead();
  if (key >= 0) return key;
  KeyOrigin origin;
  key = TakeEitherKey(&origin);
  return origin == KEY_FROM_HANGUP ? 0 : key;
}

/* The caller's own key: into the file, then on the screens. */
static void TypeKey(int key) {
  PollNodeChat();
  AppendTypedKey(key);
  if (key != KEY_CR && key != KEY_BS) ShowSpeaker(OwnNode());
  ShowTyped(static_cast<uint8_t>(key));
}

/* The chat file watched while the loop runs, so that another node's key
** wakes the loop's wait at once (the waits of the chat menu are not woken
** by it); the timed pass stays for a file whose changes the system does
** not report (another machine's writes on a network file system).  The
** watch ends however the loop ends. */
static int chatWatch = -1;

static int ChatWatchDescriptors(int *fds, int max) {
  if (chatWatch < 0 || max < 1) return 0;
  fds[0] = chatWatch;
  return 1;
}

struct ChatFileWatch {
  ChatFileWatch() { chatWatch = FileWatchStart(ChatFile()); }
  ~ChatFileWatch() {
    SetWaitSource(WAIT_SOURCE_FILE, nullptr);
    FileWatchStop(chatWatch);
    chatWatch = -1;
  }
};

/* Block until a key, a change of the chat file, or CHAT_PASS_MS. */
static void WaitForChat() {
  SetWaitSource(WAIT_SOURCE_FILE, ChatWatchDescriptors);
  WaitForActivity(CHAT_PASS_MS);
  SetWaitSource(WAIT_SOURCE_FILE, nullptr);
}

static void ChatLoop() {
  ChatFileWatch watch;
  for (;;) {
    int key = NextChatKey();
    if (key == 0) {
      /* No idle limit in chat; the day's time still runs out. */
      FileWatchTake(chatWatch);
      PollNodeChat();
      if (MonotonicMs() >= Chat.NextNodeLookMs) LookAtChannelNodes(true);
      RunTimeCheck();
      WaitForChat();
      continue;
    }
    if (key == KEY_ESC) {
      if (NodeChatMenu() == 0) continue;
      return; /* QuitChat has written the idle status */
    }
    if (key == KEY_DEL) key = KEY_BS;
    if (!TypedCharacter(key)) {
      PollNodeChat();
      continue;
    }
    TypeKey(key);
  }
}

void EnterNodeChat() {
  PrintNewlines(1);
  if (Term.WordCount > 1 && !Term.InputWords[1].empty() && AsciiUpper(Term.InputWords[1][0]) == 'T') {
    ToggleChatAvailable();
    SetColor(COLOR_CYAN);
    Print(2, AvailabilityText());
    return;
  }
  SetColor(COLOR_RED);
  Print(2, "Node Chat (Main Channel) Entered.  (Esc) for Command Menu.");
  LogCaller(0, "Node Chat Entered");

  Chat.ChatChannel = 0;
  Chat.PreviousChannel = 0;
  WriteOwnStatus(ChannelStatus(0));
  AppendChatRecord(0, CHAT_ENTERED, OwnNode());
  Chat.InNodeChat = 1;
  LookAtChannelNodes(false);

  ShowChannelCount(" (You are alone in this Channel) ");
  ForgetSpeaker();
  Term.TypeAheadBuffer.clear();
  ChatLoop();
}

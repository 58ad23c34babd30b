/*
** chat.h -- node chat: callers on different nodes typing to each other
** through one shared file of 3-byte ChatRecords that every chatting node
** appends to and reads from its own position.
**
**   OFFSET WIDTH FIELD    MEANING
**        0     1 Channel  0 the main channel, 1-99 a numbered channel
**        1     1 Code     0xFE entered, 0xFF left, 0xFD forced off the
**                         channel; otherwise the number (1-99) of the node
**                         that typed the character
**        2     1 Data     with 0xFD-0xFF: the node concerned (1-99);
**                         otherwise the character typed: 0x20-0xFC but
**                         DEL, CR (0x0D) or BS (0x08)
**
** Who is in which channel is not in the file: a node in the main channel
** has Status 'l' in its node record, a node in channel k has Status k.
** The main channel takes any number of nodes, a numbered one two.
**
** Invariants:
**   1. ChatPosition is where this node reads next.  Everything before it
**      has been shown, or was skipped on purpose (entering chat, and each
**      enter or leave announcement, start at the end of the file, so old
**      text is never replayed).
**   2. A node never reads its own records back: every record it writes is
**      written at the end of the file with its position there, and its
**      position moves past it.
**   3. Appends are serialised by an exclusive lock on one byte far past
**      any data (CHAT_APPEND_MARK).  A typed key is written only while the
**      file ends where this node has read up to; if another node appended
**      meanwhile, that text is shown first.  No two nodes ever write over
**      each other's record.
**   4. A record read from the file is shown only when it decodes as one
**      of the kinds above; anything else (a foreign or damaged file) is
**      skipped, so no peer can send the caller escape sequences or other
**      control characters.
**   5. The file is never shortened here.  When something outside the
**      node empties it (the file is found shorter than the position),
**      reading starts again at its beginning.
*/
#ifndef TARN_NODE_MULTINODE_CHAT_H
#define TARN_NODE_MULTINODE_CHAT_H

#include <cstddef>
#include <cstdint>

/* This node's place in node chat. */
struct ChatState {
  bool InNodeChat = false; /* in node chat (the chat file gets a record) */
  int ChatChannel = 0;
  int PreviousChannel = 0;  /* the channel before the last change */
  int SpeakerColour = 0;    /* colour group shown last, 0 none */
  int SpeakerNode = 0;      /* node whose " (N%d) " was shown last */
  int64_t ChatPosition = 0; /* next byte of the chat file to read */
  /* The nodes (1 ... 99) in the own channel at the last look, and when to
  ** look again: a node killed in chat leaves no record of its going, so
  ** the look notices its running lock gone. */
  bool ChannelNodes[100] = {};
  int64_t NextNodeLookMs = 0;
};

extern ChatState Chat;

constexpr size_t CHAT_RECORD_SIZE = 3;

namespace ChatOffset {
constexpr size_t Channel = 0, Code = 1, Data = 2;
}
static_assert(ChatOffset::Data + 1 == CHAT_RECORD_SIZE, "ChatRecord is 3 bytes");

/* Codes of the control records. */
constexpr uint8_t CHAT_FORCED_OFF = 0xFD, CHAT_ENTERED = 0xFE, CHAT_LEFT = 0xFF;

/* Channels 0 (main) ... 99; node numbers 1 ... 99. */
constexpr int CHAT_LAST_CHANNEL = 99;
constexpr int CHAT_LAST_NODE = 99;

/* The byte whose lock serialises appends, far beyond any chat text. */
constexpr int64_t CHAT_APPEND_MARK = INT64_C(0x3FFFFFFFFFFFFF00);

/* The longest a chatting node blocks between passes of its loop: how soon
** another node's typing shows where the chat file's changes are not
** reported (on this machine they wake the loop at once). */
constexpr int64_t CHAT_PASS_MS = 50;

struct ChatRecord {
  uint8_t Channel = 0;
  uint8_t Code = 0;
  uint8_t Data = 0;
};

void EncodeChatRecord(const ChatRecord &r, uint8_t out[CHAT_RECORD_SIZE]);

/* Decode and check a record: 0 when it is one of the kinds above, -1 when
** it is not (and *r is then not to be shown). */
int DecodeChatRecord(const uint8_t in[CHAT_RECORD_SIZE], ChatRecord *r);

/* The main-menu command CH (NO, CHAT, NODE): with a second word beginning
** with T only toggle availability, otherwise chat until the caller quits
** from the chat menu.  May not return (the call can end in chat). */
void EnterNodeChat();

/* The chat menu reached with Esc: 0 back to chat, 1 chat was left. */
int NodeChatMenu();

/* Show every record of the current channel appended since the last read. */
void PollNodeChat();

/* A control record (channel, code, node) at the end of the file. */
void AppendChatRecord(int channel, int code, int data);

/* The nodes 1 ... NodeCount whose Status puts them in the current channel,
** this node included when its record on disk says so. */
int CountChannelNodes();

/* Before node's text: a colour caller gets the node's colour when the
** colour group changes; others get " (N%d) " when the node changes. */
void ShowSpeaker(int node);

/* Node n's colour group as SpeakerColour keeps it: n mod 6, with 6 for 0. */
int SpeakerGroup(int node);

/* Toggle ChatAvailable and write the idle status it gives. */
void ToggleChatAvailable();

#endif

/*
** reppacket.h -- the REP packet of replies a caller uploads: BBSID.MSG in
** a ZIP archive, read within bounds, each message checked as a typed one
** is, and entered only when the whole packet passes.
**
** Invariants:
**   1. An archive is untrusted: it is read within REP_ARCHIVE_MAX_BYTES
**      packed and REP_MESSAGES_MAX_BYTES unpacked (files/archive.h bounds
**      the rest), and nothing of it is written to disk.
**   2. The sender of every message entered is the caller, whatever name
**      the packet gives: a packet that names another sender is refused.
**   3. A packet is entered whole or not at all: any message that fails a
**      check refuses the packet with the reason, before anything is
**      stored, and the caller's last-read pointers never move here.
**   4. A message the caller entered before, from this packet or another
**      (repmarks.h), is skipped: a packet sent again enters only the
**      messages that did not get in the first time.
*/
#ifndef TARN_NODE_OFFLINE_REPPACKET_H
#define TARN_NODE_OFFLINE_REPPACKET_H

#include <cstdint>
#include <string>
#include <vector>

#include "messages/msgstore.h"

constexpr int64_t REP_ARCHIVE_MAX_BYTES = INT64_C(1) << 20;
constexpr int64_t REP_MESSAGES_MAX_BYTES = INT64_C(4) << 20;
constexpr int REP_MESSAGES_MAX = 200;

/* The blocks of one message at most: 150 lines of 72 characters. */
constexpr int REP_MESSAGE_BLOCKS_MAX = 1 + (MESSAGE_LINES_MAX * (MESSAGE_LINE_MAX + 1) + 127) / 128;

struct RepMessage {
  int Conference = 0;
  NewMessage Message;
};

/* The messages of BBSID.MSG (bytes), for the board of packet id: "" when
** every block reads, else why the packet is refused.  Messages the reader
** marked killed are left out. */
std::string ParseRepMessages(const std::string &bytes, const std::string &id, std::vector<RepMessage> *out);

/* Why the caller may not enter message m (the 1-based place in the
** packet is n), "" when he may: the sender, the conference, the command
** level, the addressee, the subject and the text. */
std::string RepMessageRefusal(const RepMessage &m, int n);

/* The packet at path read and checked: "" and the messages, or why it is
** refused (nothing in *out). */
std::string ReadRepPacket(const std::string &path, std::vector<RepMessage> *out);

/* What entering a packet did. */
struct RepEntry {
  int Entered = 0; /* stored now */
  int Skipped = 0; /* entered before */
};

/* Store the checked messages, each in its conference, but those the
** caller entered before: "" and the counts in *entry, or why nothing
** could be entered (his marks cannot be had).  A store that fails (a
** full disk, a damaged base) is told and the rest are still tried. */
std::string EnterRepMessages(const std::vector<RepMessage> &messages, RepEntry *entry);

#endif

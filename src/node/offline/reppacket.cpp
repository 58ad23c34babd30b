/*
** reppacket.cpp -- reading, checking and entering a REP packet.  See
** reppacket.h; the layouts are in records/qwk.h.
*/
#include "offline/reppacket.h"

#include <sys/stat.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "files/archive.h"
#include "messages/entry.h"
#include "messages/msgplace.h"
#include "offline/qwkpacket.h"
#include "offline/repmarks.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/qwk.h"
#include "terminal/output.h"

/* ------------------------------------------------------------ reading */

/* A line of the packet as lines of at most 72 characters, broken at the
** last blank that fits (or at 72 when there is none). */
static void AddWrapped(const std::string &line, std::vector<std::string> *lines) {
  std::string rest = line;
  while (rest.size() > MESSAGE_LINE_MAX) {
    // The search starts at index 72, one past the last character that fits, so a blank there
    // leaves a full line of 72. A blank at index 0 counts as none, as cutting there would yield an
    // empty line.
    size_t cut = rest.rfind(' ', MESSAGE_LINE_MAX);
    if (cut == std::string::npos || cut == 0) cut = MESSAGE_LINE_MAX;
    lines->push_back(WithoutTrailingBlanks(rest.substr(0, cut)));
    // The blanks at the break are dropped, so the next line starts with a word.
    size_t next = rest.find_first_not_of(' ', cut);
    rest = next == std::string::npos ? std::string() : rest.substr(next);
  }
  // An empty line comes out as one empty line, which keeps the gaps between paragraphs.
  lines->push_back(rest);
}

/* A name of the packet as the message base keeps it (no control
** character, as none can be typed). */
static std::string PacketName(const std::string &name) {
  // RepMessageRefusal compares the sender exactly, so case and outer blanks are evened out here.
  std::string n = UpperText(WithoutTrailingBlanks(ShownMessageText(name, false)));
  size_t lead = n.find_first_not_of(' ');
  return lead == std::string::npos ? std::string() : n.substr(lead);
}

/* The message whose header h starts at block `at` of bytes. */
static RepMessage MessageOf(const QwkHeader &h, const std::string &bytes, size_t at) {
  RepMessage m;
  // A positive Number wins; Number 0 with Conference 5 gives 5, and both 0 give conference 0. A
  // negative result is left for RepMessageRefusal to turn down.
  m.Conference = h.Number > 0 || h.Conference == 0 ? h.Number : h.Conference;
  m.Message.From = PacketName(h.From);
  m.Message.To = PacketName(h.To);
  m.Message.Subject = ShownMessageText(h.Subject, false);
  m.Message.Private = QwkStatusIsPrivate(h.Status) ? 1 : 0;
  m.Message.ReferTo = h.ReferTo > 0 ? h.ReferTo : 0;
  // Blocks counts the header too: 3 blocks mean 256 bytes of text, starting one block after the
  // header. The caller must have checked that they lie within bytes, as substr would silently
  // return less.
  std::string text = bytes.substr(at + QWK_BLOCK_SIZE, static_cast<size_t>(h.Blocks - 1) * QWK_BLOCK_SIZE);
  for (const std::string &line : QwkTextLines(text)) AddWrapped(ShownMessageText(line, true), &m.Message.Lines);
  return m;
}

// Walks the file header by header, each header's block count leading to the next. A tail shorter
// than a block is ignored. On a refusal *out may already hold the messages before the bad one.
std::string ParseRepMessages(const std::string &bytes, const std::string &id, std::vector<RepMessage> *out) {
  out->clear();
  if (bytes.size() < QWK_BLOCK_SIZE) return "The Packet is Empty.";
  std::string first = bytes.substr(0, QWK_BLOCK_SIZE);
  for (char &c : first)
    if (c == '\0') c = ' '; /* some readers fill the id's block with NULs */
  first = UpperText(WithoutTrailingBlanks(first));
  if (first != UpperText(id)) return "The Packet is not for this Board (" + id + ").";
  size_t at = QWK_BLOCK_SIZE;
  int n = 0;
  while (at + QWK_BLOCK_SIZE <= bytes.size()) {
    // Killed messages are counted too, so the number in a refusal is the place in the file.
    n++;
    QwkHeader h;
    if (!DecodeQwkHeader(reinterpret_cast<const uint8_t *>(bytes.data() + at), &h))
      return "The Packet is Damaged at Message " + std::to_string(n) + ".";
    // With 150 lines of 72 characters and a line end each, the limit is 1 + 86 = 87 blocks, header
    // included.
    if (h.Blocks > REP_MESSAGE_BLOCKS_MAX) return "Message " + std::to_string(n) + " is Too Long.";
    if (at + static_cast<size_t>(h.Blocks) * QWK_BLOCK_SIZE > bytes.size())
      return "The Packet is Damaged: Message " + std::to_string(n) + " is Cut Short.";
    if (static_cast<int>(out->size()) >= REP_MESSAGES_MAX)
      return "The Packet holds more than " + std::to_string(REP_MESSAGES_MAX) + " Messages.";
    // A killed message has passed the same size checks, since its length is needed to find the
    // next header.
    if (h.Active != QWK_KILLED) out->push_back(MessageOf(h, bytes, at));
    at += static_cast<size_t>(h.Blocks) * QWK_BLOCK_SIZE;
  }
  if (out->empty()) return "The Packet holds no Message.";
  return "";
}

/* ----------------------------------------------------------- checking */

std::string RepMessageRefusal(const RepMessage &m, int n) {
  std::string at = "Message " + std::to_string(n) + ": ";
  const NewMessage &msg = m.Message;
  // A name longer than MESSAGE_NAME_MAX is matched by its shortened form; EnterRepMessages puts
  // the full name back.
  if (msg.From != Caller.UserName.substr(0, MESSAGE_NAME_MAX))
    return at + "Sent as " + ShownMessageText(msg.From, false) + ", not as You.";
  ConferenceRecord r;
  // The range is tested first, so neither the record read nor the flag test below sees a number
  // outside the conferences.
  if (m.Conference < 0 || m.Conference >= CONFERENCE_COUNT ||
      ReadConferenceRecord(SystemConfig.ConferenceDataPath, m.Conference, &r) != CONFERENCE_READ)
    return at + "Conference " + std::to_string(m.Conference) + " does not Exist.";
  if (!ConferenceFlagSet(Caller.RegisteredFlags, m.Conference))
    return at + "You do not have access to Conference " + std::to_string(m.Conference) + ".";
  // The same level the dispatcher asks for the typed E command.
  if (Caller.User.SecurityLevel < CommandLevel("E")) return at + "Insufficient Security to Enter Messages.";
  if (msg.To.empty() || !KnownAddressee(msg.To))
    return at + "No User Named " + ShownMessageText(msg.To, false) + " on this System.";
  if (WithoutTrailingBlanks(msg.Subject).empty()) return at + "It has no Subject.";
  if (msg.Lines.empty()) return at + "It has no Text.";
  // Lines are counted after wrapping: 100 lines of 100 characters have become at least 200 and are
  // refused.
  if (static_cast<int>(msg.Lines.size()) > MESSAGE_LINES_MAX)
    return at + "It is Longer than " + std::to_string(MESSAGE_LINES_MAX) + " Lines.";
  return "";
}

std::string ReadRepPacket(const std::string &path, std::vector<RepMessage> *out) {
  out->clear();
  struct stat st;
  // lstat does not follow a symbolic link, so a link is refused just as a missing file is.
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "The Packet did not Arrive.";
  if (st.st_size > REP_ARCHIVE_MAX_BYTES)
    return "The Packet is Larger than " + std::to_string(REP_ARCHIVE_MAX_BYTES >> 10) + "K.";
  std::string id = BoardPacketId();
  std::string bytes;
  bool found = false;
  ArchiveStatus s = ReadArchiveMember(path, id + ".MSG", REP_MESSAGES_MAX_BYTES, &bytes, &found);
  if (s != ArchiveStatus::Sound) return std::string("The Packet: ") + ArchiveStatusText(s);
  if (!found) return "The Packet holds no " + id + ".MSG.";
  // Gathered in a local list, so that *out stays empty when a later message is refused.
  std::vector<RepMessage> messages;
  std::string why = ParseRepMessages(bytes, id, &messages);
  if (!why.empty()) return why;
  for (size_t i = 0; i < messages.size(); i++) {
    why = RepMessageRefusal(messages[i], static_cast<int>(i) + 1);
    if (!why.empty()) return why;
  }
  *out = messages;
  return "";
}

/* ----------------------------------------------------------- entering */

std::string EnterRepMessages(const std::vector<RepMessage> &messages, RepEntry *entry) {
  *entry = RepEntry();
  RepMarks marks;
  std::string why = OpenRepMarks(RepMarksPathOf(Caller.RecordNumber), &marks);
  if (!why.empty()) return why;
  for (const RepMessage &m : messages) {
    // Taken from the message as parsed, before From and Echo are set below, so a resent packet
    // gives the same digest. AddRepMark also extends the marks in memory, so a message that occurs
    // twice in one packet is stored once.
    RepDigest digest = RepMessageDigest(m, Caller.UserName);
    if (const RepMark *before = FindRepMark(marks, digest)) {
      entry->Skipped++;
      LogCaller(0, "Message Already Entered: # " + std::to_string(before->Number) + " (Conf # " +
                       std::to_string(before->Conference) + ")");
      continue;
    }
    MessageBase other;
    MessagePlace place;
    if (!PlaceOfConference(m.Conference, &other, &place)) continue;
    NewMessage msg = m.Message;
    msg.From = Caller.UserName;
    // The echo flag follows the conference's record, not the packet.
    msg.Echo = IsEchoConference(place.Record) ? 1 : 0;
    int32_t number = 0;
    int r = StoreMessage(place.Base, msg, &number, ShowMessageBaseLocked, nullptr);
    if (r == MSGBASE_OK) {
      bool marked = AddRepMark(&marks, {digest, number, m.Conference});
      entry->Entered++;
      int16_t &count = Caller.User.MessagesEntered;
      // The count stops at 32767, where one more would turn it negative.
      if (count < INT16_MAX) count++;
      LogCaller(0, "Message Left: # " + std::to_string(number) + " to " + msg.To + " (Conf # " +
                       std::to_string(m.Conference) + ")");
      // Without its mark this message would be stored again if the packet is resent; the log tells
      // why.
      if (!marked) LogCaller(0, "Message # " + std::to_string(number) + " not Marked as Entered");
    } else if (r == MSGBASE_CORRUPT) {
      ReportDamagedBase(place);
    } else {
      // No mark is written for a failed store, so sending the packet again retries just this
      // message.
      SetColor(COLOR_RED);
      Print(1, "Message to " + ShownMessageText(msg.To, false) + " not Saved (Conf # " + std::to_string(m.Conference) +
                   ").");
    }
    // Reached after a failed store as well, and while other, which the place may use, still
    // exists.
    LeavePlace(place, &other);
  }
  CloseRepMarks(&marks);
  // Also returned when some stores failed; the counts in *entry show how many got in.
  return "";
}

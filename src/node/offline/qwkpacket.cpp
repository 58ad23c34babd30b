/*
** qwkpacket.cpp -- gathering and writing the QWK packet.  See
** qwkpacket.h; the layouts are in records/qwk.h.
**
** MESSAGES.DAT is built in memory (it is bounded), with an index of
** every conference beside it; the packet is then one ZIP archive written
** by libarchive in the caller's private directory.
*/
#include "offline/qwkpacket.h"

#include <map>

#include "call/state.h"
#include "files/archive.h"
#include "messages/msgplace.h"
#include "messages/reader.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/qwk.h"
#include "users/userfile.h"

/* Conference names in CONTROL.DAT: the width the oldest readers keep. */
static const size_t QWK_CONFERENCE_NAME_MAX = 13;

std::string BoardPacketId() {
  return QwkPacketId(SystemConfig.QwkPacketId.empty() ? SystemConfig.BbsName : SystemConfig.QwkPacketId);
}

/* --------------------------------------------------- one message */

static std::string QwkDate(std::string date) {
  for (char &c : date)
    if (c == '/') c = '-';
  return date;
}

// A message counts as read once it has a received date. Private ones give '*' when read and '+'
// when not, public ones '-' and a blank.
static char QwkStatus(const MessageHeader &h) {
  bool read = !h.ReceivedDate.empty();
  if (h.Private) return read ? '*' : '+';
  return read ? '-' : ' ';
}

/* Message m of conference c as its header block and text blocks. */
static std::string EncodedMessage(const StoredMessage &m, int c, int packetNumber, bool allowEsc) {
  QwkHeader h;
  h.Status = QwkStatus(m.Header);
  h.Number = m.Number;
  h.Date = QwkDate(m.Header.Date);
  h.Time = m.Header.Time;
  h.To = m.Header.To;
  h.From = m.Header.From;
  // The subject is passed with false whatever the conference allows; only the text lines below
  // follow the conference's AllowEscInMessages.
  h.Subject = ShownMessageText(m.Header.Subject, false);
  h.ReferTo = m.Header.ReferTo;
  h.Conference = static_cast<uint16_t>(c);
  h.PacketNumber = static_cast<uint16_t>(packetNumber);
  std::vector<std::string> lines;
  for (const std::string &line : m.Lines) lines.push_back(ShownMessageText(line, allowEsc));
  std::string text = QwkMessageText(lines);
  // The header block counts too: text filling two blocks gives 3. The division drops a remainder,
  // so the count is right only while the text comes padded to whole blocks.
  h.Blocks = static_cast<int32_t>(1 + text.size() / QWK_BLOCK_SIZE);
  uint8_t block[QWK_BLOCK_SIZE];
  EncodeQwkHeader(h, block);
  return std::string(reinterpret_cast<const char *>(block), QWK_BLOCK_SIZE) + text;
}

/* ------------------------------------------------------ gathering */

struct Gathering {
  std::string dat;                    /* MESSAGES.DAT so far */
  std::map<int, std::string> indexes; /* NNN.NDX of each conference */
  std::string personal;               /* PERSONAL.NDX */
  int64_t maxBytes = 0;
  QwkPacket *p = nullptr;
};

static void AddIndexEntry(std::string *index, int32_t block, int c) {
  uint8_t entry[QWK_INDEX_ENTRY_SIZE];
  EncodeQwkIndexEntry(block, c, entry);
  index->append(reinterpret_cast<const char *>(entry), QWK_INDEX_ENTRY_SIZE);
}

/* Whether the message may go into the caller's packet. */
static bool Packable(const StoredMessage &m, const MessageReader &r) {
  // A message with a password goes only to the reader who wrote it, since the packet has no place
  // to ask for the password.
  return MayReadMessage(m.Entry, r) && (!HasMessagePassword(m.Header) || IsFromReader(m.Entry, r.Name));
}

/* The new messages of one conference into the packet; false when the
** packet is full. */
static bool GatherConference(const MessagePlace &place, const MessageReader &r, Gathering *g) {
  int32_t low = 0, high = 0;
  MessageRange(place.Base, &low, &high);
  int32_t pointer = CallerLastRead(place.Conference);
  int32_t reached = pointer;
  int packed = 0;
  bool full = false;
  if (high > pointer)
    WalkMessages(place.Base, pointer + 1, high, [&](int32_t n, const MessageIndexEntry &e) {
      // The index entry alone settles this, so a message the caller may not read is passed over
      // without reading its text.
      if (!MayReadMessage(e, r)) {
        reached = n;
        return true;
      }
      StoredMessage m;
      int rc = ReadStoredMessage(place.Base, n, &m);
      // The walk stops here but full stays false, so the remaining conferences are still gathered.
      if (rc == MSGBASE_CORRUPT) {
        ReportDamagedBase(place);
        return false; /* the pointer stays before the damage */
      }
      if (rc != MSGBASE_OK || !Packable(m, r)) {
        reached = n;
        return true;
      }
      std::string bytes = EncodedMessage(m, place.Conference, g->p->Messages + 1, place.Record.AllowEscInMessages != 0);
      // The message is encoded first because its size is needed here. reached is not moved, so the
      // message that did not fit comes first next time. With maxBytes 0 even the first message
      // fails, leaving Full set and Messages 0, which DownloadQwkPacket reports as too little
      // time.
      if (g->p->Messages >= SystemConfig.QwkMaxMessages ||
          static_cast<int64_t>(g->dat.size() + bytes.size()) > g->maxBytes) {
        full = true;
        return false;
      }
      // Blocks count from 1 and the number is that of the message's header, so it must be taken
      // before dat grows: with 5 blocks in dat the header is block 6.
      int32_t block = static_cast<int32_t>(g->dat.size() / QWK_BLOCK_SIZE) + 1;
      g->dat += bytes;
      AddIndexEntry(&g->indexes[place.Conference], block, place.Conference);
      // Mail to the caller is indexed a second time, and remembered so that ConfirmQwkPacket can
      // mark it received.
      if (IsToReader(e, r.Name)) {
        AddIndexEntry(&g->personal, block, place.Conference);
        g->p->ToCaller.push_back({place.Conference, n});
      }
      g->p->Messages++;
      packed++;
      reached = n;
      return true;
    });
  // A conference whose new messages were all passed over still gets a pointer, though it is not
  // counted in Conferences.
  if (reached > pointer) g->p->Pointers.push_back({place.Conference, reached});
  if (packed > 0) g->p->Conferences++;
  return !full;
}

/* --------------------------------------------------------- writing */

/* "MM-DD-YYYY,HH:MM:SS" now. */
static std::string CreatedText() {
  struct tm t = LocalTime(ClockSeconds());
  char text[64];
  snprintf(text, sizeof text, "%02d-%02d-%04d,%02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
           t.tm_min, t.tm_sec);
  return text;
}

/* The conferences a reply may go to, by number and name. */
static std::vector<std::pair<int, std::string>> ControlConferences() {
  std::vector<std::pair<int, std::string>> list;
  int count = ConferenceRecordCount(SystemConfig.ConferenceDataPath);
  for (int c = 0; c < count && c < CONFERENCE_COUNT; c++) {
    // The current conference is listed even when the caller is not registered in it.
    if (!ConferenceFlagSet(Caller.RegisteredFlags, c) && c != Caller.CurrentConference) continue;
    ConferenceRecord r;
    if (ReadConferenceRecord(SystemConfig.ConferenceDataPath, c, &r) != CONFERENCE_READ) continue;
    list.push_back({c, ShownMessageText(r.Name, false).substr(0, QWK_CONFERENCE_NAME_MAX)});
  }
  return list;
}

static std::string ControlFile(int messages) {
  QwkControl c;
  c.BbsName = SystemConfig.BbsName;
  c.Sysop = SystemConfig.SysopNameMixed.empty() ? SystemConfig.SysopName : SystemConfig.SysopNameMixed;
  c.Sysop += ", Sysop";
  c.BbsId = BoardPacketId();
  c.Created = CreatedText();
  c.UserName = Caller.UserName;
  c.MessageCount = messages;
  c.Conferences = ControlConferences();
  return QwkControlText(c);
}

static std::string DoorId() {
  return "DOOR = Tarnwick\r\nVERSION = " + std::string(TARN_VERSION) + "\r\nSYSTEM = Tarnwick\r\nMIXEDCASE = YES\r\n";
}

/* A screen for the packet under name, when its file is there. */
static void AddScreen(std::vector<std::pair<std::string, std::string>> *members, const std::string &name,
                      const std::string &path) {
  std::string text;
  // A screen that is not configured, cannot be read or is empty is left out without failing the
  // packet.
  if (path.empty() || !ReadWholeFile(path, &text) || text.empty()) return;
  if (static_cast<int64_t>(text.size()) > QWK_SCREEN_MAX_BYTES) text.resize(static_cast<size_t>(QWK_SCREEN_MAX_BYTES));
  members->push_back({name, text});
}

static std::string MainBoardNews() {
  ConferenceRecord r;
  if (ReadConferenceRecord(SystemConfig.ConferenceDataPath, 0, &r) != CONFERENCE_READ) return "";
  return r.NewsFile;
}

// Returns an empty string on success, else the text to show the caller. No pointer moves here; the
// new ones wait in p->Pointers. An archive is written even with no messages, so the caller must
// look at p->Messages.
std::string BuildQwkPacket(const std::string &dir, int64_t maxBytes, QwkPacket *p) {
  *p = QwkPacket();
  Gathering g;
  g.p = p;
  // The limit is held against MESSAGES.DAT before zipping; indexes and screens are not counted.
  g.maxBytes = maxBytes < QWK_PACKET_MAX_BYTES ? maxBytes : QWK_PACKET_MAX_BYTES;
  g.dat = QwkPaddedBlock("Produced by Tarnwick " + std::string(TARN_VERSION) + " for " + SystemConfig.BbsName);
  const MessageReader r = CallerAsReader();
  int count = ConferenceRecordCount(SystemConfig.ConferenceDataPath);
  // Once the packet is full, later conferences are not opened and get no pointer, so their
  // messages stay new.
  for (int c = 0; c < count && c < CONFERENCE_COUNT && !p->Full; c++) {
    if (!ScansConference(c)) continue;
    MessageBase other;
    MessagePlace place;
    if (!PlaceOfConference(c, &other, &place)) continue;
    p->Full = !GatherConference(place, r, &g);
    LeavePlace(place, &other);
  }

  // Built after the gathering, because CONTROL.DAT states the final message count.
  std::vector<std::pair<std::string, std::string>> members = {
      {"CONTROL.DAT", ControlFile(p->Messages)}, {"MESSAGES.DAT", g.dat}, {"DOOR.ID", DoorId()}};
  char name[16];
  for (const auto &index : g.indexes) {
    snprintf(name, sizeof name, "%03d.NDX", index.first);
    members.push_back({name, index.second});
  }
  if (!g.personal.empty()) members.push_back({"PERSONAL.NDX", g.personal});
  AddScreen(&members, "HELLO", SystemConfig.WelcomeFile);
  AddScreen(&members, "NEWS", MainBoardNews());
  AddScreen(&members, "GOODBYE", SystemConfig.GoodbyeFile);
  p->Path = dir + "/" + BoardPacketId() + ".QWK";
  if (!WriteZipArchive(p->Path, members)) return "Sorry, the Packet cannot be Written!";
  return "";
}

// Works from the numbers noted while packing, so a message that arrived during the transfer stays
// new. A conference that can no longer be opened only loses its received marks; the user record is
// saved once, after all pointers are raised.
void ConfirmQwkPacket(const QwkPacket &p) {
  for (const QwkPointer &q : p.Pointers) RaiseCallerLastRead(q.Conference, q.Number);
  for (const QwkMailItem &m : p.ToCaller) {
    MessageBase other;
    MessagePlace place;
    if (!PlaceOfConference(m.Conference, &other, &place)) continue;
    MarkReceived(place.Base, m.Number, ShowMessageBaseLocked, nullptr);
    LeavePlace(place, &other);
  }
  SaveUser();
}

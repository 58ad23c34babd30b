// REP entry with the caller's marks, the real path on the local disk: a
// packet of 200 replies (the most one may hold) entered by a caller who
// already has the most marks kept, then the same packet sent again.
// Each, and the marks' own part of the first (read, looked up, added),
// is compared with storing the same 200 messages in one open base
// straight, without marks, run in the same process.  (The entry opens
// the conference's base anew for each message, as it did before marks.)
//
// Each prints the reference and the ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "call/state.h"
#include "messages/msgstore.h"
#include "offline/repmarks.h"
#include "offline/reppacket.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "support/tempnode.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

/* Conference 0 with its base at prefix; the caller stands in another. */
void WriteConference(const std::string &prefix) {
  ConferenceRecord c;
  c.Name = "Main Board";
  c.MessageBasePrefix = prefix;
  uint8_t raw[CONFERENCE_RECORD_SIZE];
  EncodeConferenceRecord(c, raw);
  DosFile f;
  FileOpen(&f, SystemConfig.ConferenceDataPath, FileAccess::Write, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE);
  FileWrite(&f, raw, sizeof raw);
  FileClose(&f);
  Caller.CurrentConference = 1;
}

std::vector<RepMessage> Packet(int round) {
  std::vector<RepMessage> packet;
  for (int i = 0; i < REP_MESSAGES_MAX; i++) {
    RepMessage m;
    m.Message.To = "ALL";
    m.Message.Subject = "Reply " + std::to_string(round) + "." + std::to_string(i);
    for (int l = 0; l < 20; l++) m.Message.Lines.push_back(std::string(60, static_cast<char>('a' + l)));
    packet.push_back(m);
  }
  return packet;
}

/* The most marks a caller keeps, of messages long gone. */
void FillMarks(const std::string &path) {
  std::mt19937 random(7);
  std::string bytes;
  for (int i = 0; i < RepMarksKept; i++) {
    RepMark m;
    for (uint8_t &b : m.Digest) b = static_cast<uint8_t>(random());
    m.Number = i + 1;
    uint8_t raw[REP_MARK_SIZE];
    EncodeRepMark(m, raw);
    bytes.append(reinterpret_cast<const char *>(raw), REP_MARK_SIZE);
  }
  DosFile f;
  FileOpen(&f, path, FileAccess::Write, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE);
  FileWrite(&f, bytes.data(), bytes.size());
  FileClose(&f);
}

/* The 200 messages stored straight, as the reference. */
double StoreStraight(const std::vector<RepMessage> &packet, const std::string &prefix) {
  MessageBase b;
  OpenMessageBase(&b, prefix, 1);
  Clock::time_point t0 = Clock::now();
  for (const RepMessage &m : packet) {
    NewMessage msg = m.Message;
    msg.From = Caller.UserName;
    int32_t number = 0;
    StoreMessage(&b, msg, &number, nullptr, nullptr);
  }
  double ms = MsSince(t0);
  CloseMessageBase(&b);
  return ms;
}

/* The marks' own part of a first entry: read, 200 digests looked up and
** added. */
double MarksAlone(const std::vector<RepMessage> &packet) {
  Clock::time_point t0 = Clock::now();
  RepMarks marks;
  OpenRepMarks(RepMarksPathOf(Caller.RecordNumber), &marks);
  int32_t number = 0;
  for (const RepMessage &m : packet) {
    RepDigest d = RepMessageDigest(m, Caller.UserName);
    if (!FindRepMark(marks, d)) AddRepMark(&marks, {d, ++number, 0});
  }
  CloseRepMarks(&marks);
  return MsSince(t0);
}

double Enter(const std::vector<RepMessage> &packet, RepEntry *entry) {
  Clock::time_point t0 = Clock::now();
  EnterRepMessages(packet, entry);
  return MsSince(t0);
}

}  // namespace

int main() {
  UseFakeClock(ClockSeconds());
  TempNode node(20);
  Caller.UserName = "JOHN SMITH";
  Caller.RecordNumber = 0;
  WriteConference("REP");
  const int rounds = 7;
  std::vector<double> first, again, straight, alone;
  RepEntry entry;
  for (int r = 0; r < rounds; r++) {
    FillMarks(RepMarksPathOf(Caller.RecordNumber));
    std::vector<RepMessage> packet = Packet(r);
    alone.push_back(MarksAlone(Packet(r + 2 * rounds)));
    FillMarks(RepMarksPathOf(Caller.RecordNumber));
    straight.push_back(StoreStraight(Packet(r + rounds), "STRAIGHT"));
    first.push_back(Enter(packet, &entry));
    if (entry.Entered != REP_MESSAGES_MAX) printf("first entry entered only %d\n", entry.Entered);
    again.push_back(Enter(packet, &entry));
    if (entry.Skipped != REP_MESSAGES_MAX) printf("the packet again skipped only %d\n", entry.Skipped);
  }
  std::sort(first.begin(), first.end());
  std::sort(again.begin(), again.end());
  std::sort(straight.begin(), straight.end());
  std::sort(alone.begin(), alone.end());
  double reference = straight[rounds / 2];
  printf("reference: %d messages stored straight, no marks: median %.2f ms\n", REP_MESSAGES_MAX, reference);
  printf("REP of %d replies, %d marks kept before: median %.2f ms, ratio %.2f\n", REP_MESSAGES_MAX, RepMarksKept,
         first[rounds / 2], first[rounds / 2] / reference);
  printf("the marks' own part of it: median %.2f ms, ratio %.2f\n", alone[rounds / 2], alone[rounds / 2] / reference);
  printf("the same REP again, all skipped: median %.2f ms, ratio %.2f\n", again[rounds / 2],
         again[rounds / 2] / reference);
  return 0;
}

/*
** qwkpacket.h -- the QWK packet of a caller's new messages: gathered from
** the conferences he scans, written as the offline readers read it
** (CONTROL.DAT, MESSAGES.DAT, the index files, DOOR.ID and the welcome,
** news and goodbye screens) and zipped as BBSID.QWK.
**
** Invariants:
**   1. A message goes into a packet only when the caller may read it
**      (MayReadMessage), and one with a password only for its sender.
**   2. Building a packet changes nothing of the caller or the bases: the
**      last-read pointers move (and his mail is marked received) only in
**      ConfirmQwkPacket, once the caller says the packet arrived.
**   3. A packet never holds more than QwkMaxMessages messages nor a
**      MESSAGES.DAT beyond its byte limit; what does not fit stays new,
**      for the next packet.
*/
#ifndef TARN_NODE_OFFLINE_QWKPACKET_H
#define TARN_NODE_OFFLINE_QWKPACKET_H

#include <cstdint>
#include <string>
#include <vector>

/* MESSAGES.DAT of one packet at most, whatever the caller's time. */
constexpr int64_t QWK_PACKET_MAX_BYTES = INT64_C(16) << 20;

/* A display file put into a packet at most. */
constexpr int64_t QWK_SCREEN_MAX_BYTES = INT64_C(64) << 10;

/* Where a packet leaves a conference's last-read pointer. */
struct QwkPointer {
  int Conference = 0;
  int32_t Number = 0;
};

/* A message to the caller in the packet (marked received on
** confirmation). */
struct QwkMailItem {
  int Conference = 0;
  int32_t Number = 0;
};

struct QwkPacket {
  std::string Path; /* the .QWK file */
  int Messages = 0;
  int Conferences = 0; /* conferences with messages in it */
  bool Full = false;   /* messages were left for the next packet */
  std::vector<QwkPointer> Pointers;
  std::vector<QwkMailItem> ToCaller;
};

/* The packet id of this board (QwkPacketId, else from BbsName). */
std::string BoardPacketId();

/* Gather the caller's new messages and write the packet in dir, with
** MESSAGES.DAT at most maxBytes.  "" when written (also when it holds no
** message), else what went wrong. */
std::string BuildQwkPacket(const std::string &dir, int64_t maxBytes, QwkPacket *p);

/* The caller confirmed the packet: the pointers raised to where it
** stops, his mail in it marked received, the user record saved. */
void ConfirmQwkPacket(const QwkPacket &p);

#endif

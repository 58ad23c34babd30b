/*
** repmarks.h -- the marks of the REP messages a caller has entered, so
** that a packet sent again (his reader resends it after a dropped call,
** or he uploads it twice) enters only what is not in yet.
**
** The mark of a message is a digest of it as it is entered: conference,
** sender, addressee, subject, private flag, the message it answers and
** every line of text.  The date and time the reader wrote into the
** header are left out, as a reader that packs its replies anew may
** stamp them anew.  A caller's marks are the file USERS.R<record> beside
** the user file (SystemConfig.UserFileBase), one record per message
** entered, the newest last:
**
**   OFFSET SIZE FIELD       TYPE
**        0   16 Digest      BLAKE2b of the message, 16 bytes
**       16    4 Number      int32, its number in the conference's base
**       20    2 Conference  int16
**       22    2 (zero)
**
** Invariants:
**   1. A message's mark is written right after the base has taken the
**      message and before anything is shown to the caller: a call that
**      drops while a packet is entered (the line is tested only when
**      something is shown) leaves a mark for every message entered.
**   2. The file is held by one node at a time, from the reading of the
**      marks to the last message of the packet: the same packet sent on
**      two nodes at once enters once.
**   3. At most RepMarksKept marks are kept: an opening that finds more
**      drops the oldest.  It first writes a copy of the newest past the
**      end, then that copy at the front, then cuts the file after it: no
**      write lands on the marks it copies, so an opening cut short at
**      any point (a write cut at a page by a kill) leaves the newest
**      marks whole as the last records of the file, where the next
**      opening takes them from.  A torn last record (a write cut short)
**      is no mark.
*/
#ifndef TARN_NODE_OFFLINE_REPMARKS_H
#define TARN_NODE_OFFLINE_REPMARKS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "offline/reppacket.h"
#include "platform/files.h"

constexpr size_t REP_MARK_SIZE = 24;
constexpr size_t REP_DIGEST_SIZE = 16;

namespace RepMarkOffset {
constexpr size_t Digest = 0, Number = 16, Conference = 20, Zero = 22;
}  // namespace RepMarkOffset
static_assert(RepMarkOffset::Digest + REP_DIGEST_SIZE == RepMarkOffset::Number, "Digest 0-15");
static_assert(RepMarkOffset::Zero + 2 == REP_MARK_SIZE, "a mark is 24 bytes");

typedef std::array<uint8_t, REP_DIGEST_SIZE> RepDigest;

struct RepMark {
  RepDigest Digest{};
  int32_t Number = 0;
  int Conference = 0;
};

void EncodeRepMark(const RepMark &m, uint8_t out[REP_MARK_SIZE]);
RepMark DecodeRepMark(const uint8_t in[REP_MARK_SIZE]);

/* The marks of the caller, held (invariant 2) while open.  A call that
** ends while a packet is entered unwinds past its holder: the marks are
** let go then too. */
struct RepMarks {
  DosFile File;
  std::vector<RepMark> Marks;
  RepMarks() = default;
  RepMarks(const RepMarks &) = delete;
  RepMarks &operator=(const RepMarks &) = delete;
  ~RepMarks();
};

/* Marks kept per caller (10 full packets), and how long an opening waits
** for another node that is entering the same caller's packet, in ms. */
extern int RepMarksKept;
extern int64_t RepMarksWaitMs;

/* How the marks file is written: FileWriteAt, which tests replace with
** one that is cut short as a kill can cut a write. */
extern long (*RepMarksWriteAt)(DosFile *f, int64_t offset, const void *buf, size_t n);

/* The marks file of user record n. */
std::string RepMarksPathOf(int32_t record);

/* The digest of message m as the caller enters it (sent by him). */
RepDigest RepMessageDigest(const RepMessage &m, const std::string &sender);

/* Open, hold and read the marks at path: "" or why the packet cannot be
** checked now (nothing is open then). */
std::string OpenRepMarks(const std::string &path, RepMarks *marks);

/* The mark of digest d, or nullptr when no message of it was entered. */
const RepMark *FindRepMark(const RepMarks &marks, const RepDigest &d);

/* Add the mark of a message just entered; false when it could not be
** written (the message stays entered). */
bool AddRepMark(RepMarks *marks, const RepMark &m);

/* Let the marks go (another node may take them). */
void CloseRepMarks(RepMarks *marks);

#endif

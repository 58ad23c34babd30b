/*
** records_fuzz.cpp -- every fixed-size record decoder on any bytes: the
** user record and user index entry, the limits record, TARN.SYS, the
** bulletin, door, BBS listing, node, conference and file base records,
** the file name index entry, the message base's three records and its
** text, and the offline mail's header block, index number and text.  Each decodes the input (cut or zero-filled to its
*size), and a
** record encoded from what was decoded must decode and encode again to
** the same bytes: a field that does not survive its own round trip would
** change a file that a program only read and wrote back.
*/
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records/bbslist_record.h"
#include "records/bulletin_record.h"
#include "records/conference_record.h"
#include "records/door_info.h"
#include "records/door_record.h"
#include "records/filebase_record.h"
#include "records/limits_record.h"
#include "records/msgrecords.h"
#include "records/node_record.h"
#include "records/qwk.h"
#include "records/user_index.h"
#include "records/user_record.h"

/* The input as a record of size bytes. */
static std::vector<uint8_t> Sized(const uint8_t *data, size_t n, size_t size) {
  std::vector<uint8_t> r(size, 0);
  memcpy(r.data(), data, n < size ? n : size);
  return r;
}

/* decode, encode, decode, encode: the two encodings are one. */
template <typename Record, size_t Size>
static void RoundTrip(const uint8_t *data, size_t n, void (*decode)(const uint8_t *, Record *),
                      void (*encode)(const Record &, uint8_t *)) {
  std::vector<uint8_t> in = Sized(data, n, Size), once(Size), twice(Size);
  Record r;
  decode(in.data(), &r);
  encode(r, once.data());
  Record again;
  decode(once.data(), &again);
  encode(again, twice.data());
  if (once != twice) abort();
}

/* The same for the decoders that return a status. */
template <typename Record, size_t Size>
static void RoundTripChecked(const uint8_t *data, size_t n, int (*decode)(const uint8_t *, Record *),
                             void (*encode)(const Record &, uint8_t *)) {
  std::vector<uint8_t> in = Sized(data, n, Size), once(Size), twice(Size);
  Record r;
  if (decode(in.data(), &r) != 0) return;
  encode(r, once.data());
  Record again;
  if (decode(once.data(), &again) != 0) abort();
  encode(again, twice.data());
  if (once != twice) abort();
}

static void DecodeBase(const uint8_t *in, MessageBaseHeader *h) { DecodeBaseHeader(in, h); }
static int DecodeQwk(const uint8_t *in, QwkHeader *h) { return DecodeQwkHeader(in, h) ? 0 : -1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  RoundTrip<UserRecord, USER_RECORD_SIZE>(data, n, DecodeUserRecord, EncodeUserRecord);
  RoundTrip<UserIndexEntry, USER_INDEX_ENTRY_SIZE>(data, n, DecodeUserIndexEntry, EncodeUserIndexEntry);
  RoundTrip<LimitsRecord, LIMITS_RECORD_SIZE>(data, n, DecodeLimitsRecord, EncodeLimitsRecord);
  RoundTrip<DoorInfo, DOOR_INFO_SIZE>(data, n, DecodeDoorInfo, EncodeDoorInfo);
  RoundTrip<BulletinRecord, BULLETIN_RECORD_SIZE>(data, n, DecodeBulletinRecord, EncodeBulletinRecord);
  RoundTrip<DoorRecord, DOOR_RECORD_SIZE>(data, n, DecodeDoorRecord, EncodeDoorRecord);
  RoundTrip<BbsListRecord, BBSLIST_RECORD_SIZE>(data, n, DecodeBbsListRecord, EncodeBbsListRecord);
  RoundTrip<NodeRecord, NODE_RECORD_SIZE>(data, n, DecodeNodeRecord, EncodeNodeRecord);
  RoundTrip<ConferenceRecord, CONFERENCE_RECORD_SIZE>(data, n, DecodeConferenceRecord, EncodeConferenceRecord);
  RoundTripChecked<FileBaseRecord, FILEBASE_RECORD_SIZE>(data, n, DecodeFileBaseRecord, EncodeFileBaseRecord);
  RoundTripChecked<FileIndexEntry, FILE_INDEX_ENTRY_SIZE>(data, n, DecodeFileIndexEntry, EncodeFileIndexEntry);
  RoundTrip<MessageBaseHeader, MSG_BLOCK_SIZE>(data, n, DecodeBase, EncodeBaseHeader);
  RoundTrip<MessageHeader, MSG_BLOCK_SIZE>(data, n, DecodeMessageHeader, EncodeMessageHeader);
  RoundTrip<MessageIndexEntry, MSG_INDEX_ENTRY_SIZE>(data, n, DecodeIndexEntry, EncodeIndexEntry);
  RoundTripChecked<QwkHeader, QWK_BLOCK_SIZE>(data, n, DecodeQwk, EncodeQwkHeader);

  /* An index entry's number: one that decodes encodes back to itself. */
  std::vector<uint8_t> mbf = Sized(data, n, 4);
  int32_t number = DecodeMsbin(mbf.data());
  if (number >= 0) {
    uint8_t again[4];
    EncodeMsbin(number, again);
    if (DecodeMsbin(again) != number) abort();
  }

  /* Offline mail text: its lines written and read again are the same. */
  std::vector<std::string> qwkLines = QwkTextLines(std::string(reinterpret_cast<const char *>(data), n));
  if (QwkTextLines(QwkMessageText(qwkLines)) != qwkLines) abort();

  /* Stored text: whatever it decodes to encodes to text that decodes to
  ** the same lines. */
  bool complete = false;
  std::vector<std::string> lines = DecodeMessageText(data, n, &complete);
  std::string text = EncodeMessageText(lines);
  bool again = false;
  if (DecodeMessageText(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &again) != lines || !again)
    abort();
  return 0;
}

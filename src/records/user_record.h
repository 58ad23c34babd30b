/*
** user_record.h -- the UserRecord and the user file, shared by tarn and
** usrpatch: the record layout, the conference bit maps, and the record
** operations on an open user file (read, write, claim a new number).
**
** The user file is a flat array of 1,170-byte records, record n at byte
** n x 1170, no header.  Layout (little-endian, no padding; texts are
** NUL-terminated inside their width, dates "MM/DD/YY", times "HH:MM"):
**
**   OFFSET WIDTH FIELD                 TYPE
**        0    26 FullName              text (upper case)
**       26    21 UserPassword          a salted hash (password.h), or
**                                       clear text written by another tool
**       47     2 SecurityLevel         int16 (0 = locked out)
**       49     2 ExpertMode            int16
**       51    21 CityState             text
**       72     9 LastDateOn            date
**       81     6 LastTimeOn            time
**       87     9 LastFileScan          date
**       96     2 DownloadCount         int16
**       98     2 UploadCount           int16
**      100     2 MinutesUsedToday      int16
**      102     1 PageLength            uint8 (0 = continuous)
**      103    14 VoicePhone            text
**      117    14 DataPhone             text
**      131     1 DefaultProtocol       char (0 = none)
**      132     2 TimesOn               int16
**      134     2 DoorsEntered          int16
**      136     2 MessagesEntered       int16
**      138    25 RegisteredMap         bit map of conferences 0-199
**      163   800 PerConferenceBlock    200 x int32: the highest message read
**                                       in conference c, at 163 + 4c
**      963     9 ExpireDate            date ("00/00/00" = never)
**      972     2 ExpiredSecurity       int16
**      974    25 ExpiredRegisteredMap  bit map
**      999     9 BirthDate             date (first byte 0 = not asked)
**     1008    61 SysopComment          text
**     1069    41 UserLogonFile         text
**     1110     1 AutoPage              char 'N', 'I' or 'V'
**     1111    25 ScanMap               bit map
**     1136     2 SpareWord             int16 (0 from registration on)
**     1138     1 SpareByte             byte: last byte of the password salt
**     1139     8 UploadKTotal          double
**     1147     8 DownloadKTotal        double
**     1155     1 FullScreenEditor      uint8
**     1156     2 ClearBeforeMessage    int16
**     1158     2 TimeBankMinutes       int16
**     1160     4 DownloadKToday        int32
**     1164     6 SpareTail             bytes: first six of the password salt
**
** Bit maps: conference c is bit (c mod 8) of byte c / 8, bit 0 least
** significant.
**
** UserPassword is kept as the raw 21 bytes of its field: a hashed password
** is not a text.  The other texts are decoded up to their NUL; bytes after
** a terminator are not carried (a rewrite writes NULs there).
**
** The user file.  Invariants of the operations below:
**   1. A record number is 0 ... MAX_USER_RECORD_NUMBER (999999).  Nothing
**      is ever read from or written to a number outside that range.
**   2. WriteUser writes an existing record or the one just past the last;
**      it never leaves a hole of unwritten records in the file, and never
**      writes over a torn last record (a crashed writer's, or a cut file's).
**   3. A new record number is taken from the file length and the record
**      written at it as one step under the claim lock, so two nodes that
**      register at the same moment never get the same number.  A torn
**      last record keeps its number: an index entry may still name it,
**      and a new caller written there would log on as that name.  The lock
**      is a region far past any record (USER_CLAIM_LOCK_OFFSET); locks
**      never wait, so the claim retries for a short while.
*/
#ifndef TARN_RECORDS_USER_RECORD_H
#define TARN_RECORDS_USER_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t USER_RECORD_SIZE = 1170;
constexpr size_t CONFERENCE_MAP_SIZE = 25;
constexpr int CONFERENCE_COUNT = 200;

/* Field offsets, written once. */
namespace UserOffset {
constexpr size_t FullName = 0, UserPassword = 26, SecurityLevel = 47, ExpertMode = 49, CityState = 51, LastDateOn = 72,
                 LastTimeOn = 81, LastFileScan = 87, DownloadCount = 96, UploadCount = 98, MinutesUsedToday = 100,
                 PageLength = 102, VoicePhone = 103, DataPhone = 117, DefaultProtocol = 131, TimesOn = 132,
                 DoorsEntered = 134, MessagesEntered = 136, RegisteredMap = 138, PerConferenceBlock = 163,
                 ExpireDate = 963, ExpiredSecurity = 972, ExpiredRegisteredMap = 974, BirthDate = 999,
                 SysopComment = 1008, UserLogonFile = 1069, AutoPage = 1110, ScanMap = 1111, SpareWord = 1136,
                 SpareByte = 1138, UploadKTotal = 1139, DownloadKTotal = 1147, FullScreenEditor = 1155,
                 ClearBeforeMessage = 1156, TimeBankMinutes = 1158, DownloadKToday = 1160, SpareTail = 1164;
}
/* Widths of the text fields other programs fill. */
namespace UserWidth {
constexpr size_t FullName = 26;
}
static_assert(UserOffset::FullName + UserWidth::FullName == UserOffset::UserPassword);
static_assert(UserOffset::SpareTail + 6 == USER_RECORD_SIZE, "UserRecord is 1170 bytes");
static_assert(UserOffset::PerConferenceBlock + 800 == UserOffset::ExpireDate, "block of 800");

using ConferenceMap = std::array<uint8_t, CONFERENCE_MAP_SIZE>;

struct UserRecord {
  std::string FullName;
  std::string UserPassword; /* the 21 raw bytes of the field */
  int16_t SecurityLevel = 0;
  int16_t ExpertMode = 0;
  std::string CityState;
  std::string LastDateOn;
  std::string LastTimeOn;
  std::string LastFileScan;
  int16_t DownloadCount = 0;
  int16_t UploadCount = 0;
  int16_t MinutesUsedToday = 0;
  uint8_t PageLength = 0;
  std::string VoicePhone;
  std::string DataPhone;
  uint8_t DefaultProtocol = 0;
  int16_t TimesOn = 0;
  int16_t DoorsEntered = 0;
  int16_t MessagesEntered = 0;
  ConferenceMap RegisteredMap{};
  std::array<uint8_t, 800> PerConferenceBlock{};
  std::string ExpireDate;
  int16_t ExpiredSecurity = 0;
  ConferenceMap ExpiredRegisteredMap{};
  std::string BirthDate;
  std::string SysopComment;
  std::string UserLogonFile;
  uint8_t AutoPage = 0;
  ConferenceMap ScanMap{};
  int16_t SpareWord = 0;
  uint8_t SpareByte = 0;
  double UploadKTotal = 0;
  double DownloadKTotal = 0;
  uint8_t FullScreenEditor = 0;
  int16_t ClearBeforeMessage = 0;
  int16_t TimeBankMinutes = 0;
  int32_t DownloadKToday = 0;
  std::array<uint8_t, 6> SpareTail{};
};

/* Encode every field at its offset into 1,170 bytes. */
void EncodeUserRecord(const UserRecord &u, uint8_t out[USER_RECORD_SIZE]);

/* Decode 1,170 bytes.  Never fails: a record is whatever its bytes say;
** texts stop at their width when no NUL is found. */
void DecodeUserRecord(const uint8_t in[USER_RECORD_SIZE], UserRecord *u);

/* Expand a 25-byte map to 200 characters 'X' or blank, and back; any
** character other than 'X' packs as clear. */
void UnpackFlags(const ConferenceMap &map, std::string *flags);
void PackFlags(const std::string &flags, ConferenceMap *map);

/* Whether conference c is marked: 'X' in an expanded flag array, its bit
** in a packed map.  A c outside them (negative, past a short array) is
** not marked. */
inline bool ConferenceFlagSet(const std::string &flags, int c) {
  return c >= 0 && static_cast<size_t>(c) < flags.size() && flags[static_cast<size_t>(c)] == 'X';
}
inline bool ConferenceMapBitSet(const ConferenceMap &map, int c) {
  return c >= 0 && c < CONFERENCE_COUNT && (map[static_cast<size_t>(c / 8)] & (1u << (c % 8))) != 0;
}

/* The last-read pointer of conference c (0 for a c outside 0-199), and
** setting it. */
int32_t LastReadPointer(const UserRecord &u, int c);
void SetLastReadPointer(UserRecord *u, int c, int32_t number);

/* Keep in *u the higher of its pointer and stored's in every conference:
** reading done elsewhere (another node, the offline mail) while u was in
** memory is not lost when u is written back. */
void KeepHigherLastRead(UserRecord *u, const UserRecord &stored);

/* Carry into *stored every field in which after differs from before: the
** changes one writer made to the record it read (before) reach the record
** as another writer left it (stored), and the fields that writer did not
** touch keep the other's values.  A field is one item of the layout above,
** each last-read pointer one of its own; the password's hash and its salt
** (UserPassword, SpareByte, SpareTail) move together. */
void MergeUserChanges(const UserRecord &before, const UserRecord &after, UserRecord *stored);

/* Whether two records encode to the same 1,170 bytes. */
bool SameUserRecord(const UserRecord &a, const UserRecord &b);

/* ----------------------------------------------------------- user file */

struct DosFile;

constexpr int32_t MAX_USER_RECORD_NUMBER = 999999;

/* Returned by ClaimNewUserRecord when the file holds 1,000,000 records. */
constexpr int32_t USER_FILE_FULL = -2;

/* The claim lock: one byte far past the largest possible user file and
** clear of the sharing mark of files.h. */
constexpr int64_t USER_CLAIM_LOCK_OFFSET = INT64_C(0x4000000000001000);

/* How long a claim or an index append tries for its one-byte lock
** (FileLockRegionWaiting). */
constexpr int USER_LOCK_WAIT_MS = 5000;

/* The record lock: the 1,170 bytes of record n, held by a writer for the
** moment of its read-modify-write (MergeUserChanges), waiting up to
** USER_LOCK_WAIT_MS for another writer's.  0 when held, -1 when not. */
int LockUserRecord(DosFile *userFile, int32_t n);
void UnlockUserRecord(DosFile *userFile, int32_t n);

/* Number of whole records in the file (a torn last record is not one). */
int32_t UserRecordCount(DosFile *userFile);

/* Read the 1,170 bytes of record n.  0, or -1 when n is out of range or
** the file does not hold the whole record (out is then unspecified). */
int ReadUserBytes(DosFile *userFile, int32_t n, uint8_t out[USER_RECORD_SIZE]);

/* Write the 1,170 bytes of record n, which must exist whole or be the
** next one after a file of whole records (a torn last record is never
** written over).  0, or -1 when nothing (or not all) was written. */
int WriteUserBytes(DosFile *userFile, int32_t n, const uint8_t in[USER_RECORD_SIZE]);

/* Record n decoded into *u; on failure *u is left as it was.  0 or -1. */
int ReadUser(DosFile *userFile, int32_t n, UserRecord *u);

/* Encode *u and write it as record n (rules of WriteUserBytes).  0 or -1. */
int WriteUser(DosFile *userFile, int32_t n, const UserRecord &u);

/* Take the number of a new record: under the claim lock, the number is the
** first past the file's end (a torn last record keeps its own number and
** is never reused), and initial is written there at once so that the next
** claim sees the file one record longer.  Returns the number,
** USER_FILE_FULL when it would be above 999999 (nothing written), or -1
** when the lock could not be had or the write failed (nothing claimed). */
int32_t ClaimNewUserRecord(DosFile *userFile, const UserRecord &initial);

#endif

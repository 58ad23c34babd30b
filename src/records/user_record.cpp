/*
** user_record.cpp -- encode and decode the UserRecord at its offsets, the
** conference bit maps, and the record operations on the user file.  See
** user_record.h for the layout and the invariants of the file.
*/
#include "records/user_record.h"

#include <cstdint>

#include "platform/files.h"
#include "records/bytes.h"

using namespace UserOffset;

// Checks no sizes: src must hold n bytes and out must reach off + n.
static void PutBytes(uint8_t *out, size_t off, const uint8_t *src, size_t n) { memcpy(out + off, src, n); }

// The buffer is cleared first because callers pass uninitialised stack arrays. MergeUserChanges
// and SameUserRecord compare encoded records byte by byte, so a stray byte left over from the
// stack would look like a change.
void EncodeUserRecord(const UserRecord &u, uint8_t *out) {
  memset(out, 0, USER_RECORD_SIZE);
  PutText(out, FullName, UserWidth::FullName, u.FullName);
  // Written raw rather than as text, because a hash may hold a zero byte in the middle and a text
  // would end there.
  PutRaw(out, UserPassword, 21, u.UserPassword, 0);
  PutInt16(out, SecurityLevel, u.SecurityLevel);
  PutInt16(out, ExpertMode, u.ExpertMode);
  PutText(out, CityState, 21, u.CityState);
  PutText(out, LastDateOn, 9, u.LastDateOn);
  PutText(out, LastTimeOn, 6, u.LastTimeOn);
  PutText(out, LastFileScan, 9, u.LastFileScan);
  PutInt16(out, DownloadCount, u.DownloadCount);
  PutInt16(out, UploadCount, u.UploadCount);
  PutInt16(out, MinutesUsedToday, u.MinutesUsedToday);
  PutUint8(out, PageLength, u.PageLength);
  PutText(out, VoicePhone, 14, u.VoicePhone);
  PutText(out, DataPhone, 14, u.DataPhone);
  PutUint8(out, DefaultProtocol, u.DefaultProtocol);
  PutInt16(out, TimesOn, u.TimesOn);
  PutInt16(out, DoorsEntered, u.DoorsEntered);
  PutInt16(out, MessagesEntered, u.MessagesEntered);
  PutBytes(out, RegisteredMap, u.RegisteredMap.data(), CONFERENCE_MAP_SIZE);
  // The 800 bytes are 200 pointers of 4 bytes, kept in memory in their file form; LastReadPointer
  // and SetLastReadPointer convert one at a time.
  PutBytes(out, PerConferenceBlock, u.PerConferenceBlock.data(), 800);
  PutText(out, ExpireDate, 9, u.ExpireDate);
  PutInt16(out, ExpiredSecurity, u.ExpiredSecurity);
  PutBytes(out, ExpiredRegisteredMap, u.ExpiredRegisteredMap.data(), CONFERENCE_MAP_SIZE);
  PutText(out, BirthDate, 9, u.BirthDate);
  PutText(out, SysopComment, 61, u.SysopComment);
  PutText(out, UserLogonFile, 41, u.UserLogonFile);
  PutUint8(out, AutoPage, u.AutoPage);
  PutBytes(out, ScanMap, u.ScanMap.data(), CONFERENCE_MAP_SIZE);
  PutInt16(out, SpareWord, u.SpareWord);
  PutUint8(out, SpareByte, u.SpareByte);
  PutDouble(out, UploadKTotal, u.UploadKTotal);
  PutDouble(out, DownloadKTotal, u.DownloadKTotal);
  PutUint8(out, FullScreenEditor, u.FullScreenEditor);
  PutInt16(out, ClearBeforeMessage, u.ClearBeforeMessage);
  PutInt16(out, TimeBankMinutes, u.TimeBankMinutes);
  PutInt32(out, DownloadKToday, u.DownloadKToday);
  PutBytes(out, SpareTail, u.SpareTail.data(), 6);
}

// Mirrors EncodeUserRecord field for field: a field added to or moved in one must change in the
// other and in FIELD_STARTS, or merging and rewriting would lose it. Every member of *u is
// overwritten.
void DecodeUserRecord(const uint8_t *in, UserRecord *u) {
  u->FullName = GetText(in, FullName, UserWidth::FullName);
  u->UserPassword = GetRaw(in, UserPassword, 21);
  u->SecurityLevel = GetInt16(in, SecurityLevel);
  u->ExpertMode = GetInt16(in, ExpertMode);
  u->CityState = GetText(in, CityState, 21);
  u->LastDateOn = GetText(in, LastDateOn, 9);
  u->LastTimeOn = GetText(in, LastTimeOn, 6);
  u->LastFileScan = GetText(in, LastFileScan, 9);
  u->DownloadCount = GetInt16(in, DownloadCount);
  u->UploadCount = GetInt16(in, UploadCount);
  u->MinutesUsedToday = GetInt16(in, MinutesUsedToday);
  u->PageLength = GetUint8(in, PageLength);
  u->VoicePhone = GetText(in, VoicePhone, 14);
  u->DataPhone = GetText(in, DataPhone, 14);
  u->DefaultProtocol = GetUint8(in, DefaultProtocol);
  u->TimesOn = GetInt16(in, TimesOn);
  u->DoorsEntered = GetInt16(in, DoorsEntered);
  u->MessagesEntered = GetInt16(in, MessagesEntered);
  memcpy(u->RegisteredMap.data(), in + RegisteredMap, CONFERENCE_MAP_SIZE);
  memcpy(u->PerConferenceBlock.data(), in + PerConferenceBlock, 800);
  u->ExpireDate = GetText(in, ExpireDate, 9);
  u->ExpiredSecurity = GetInt16(in, ExpiredSecurity);
  memcpy(u->ExpiredRegisteredMap.data(), in + ExpiredRegisteredMap, CONFERENCE_MAP_SIZE);
  u->BirthDate = GetText(in, BirthDate, 9);
  u->SysopComment = GetText(in, SysopComment, 61);
  u->UserLogonFile = GetText(in, UserLogonFile, 41);
  u->AutoPage = GetUint8(in, AutoPage);
  memcpy(u->ScanMap.data(), in + ScanMap, CONFERENCE_MAP_SIZE);
  u->SpareWord = GetInt16(in, SpareWord);
  u->SpareByte = GetUint8(in, SpareByte);
  u->UploadKTotal = GetDouble(in, UploadKTotal);
  u->DownloadKTotal = GetDouble(in, DownloadKTotal);
  u->FullScreenEditor = GetUint8(in, FullScreenEditor);
  u->ClearBeforeMessage = GetInt16(in, ClearBeforeMessage);
  u->TimeBankMinutes = GetInt16(in, TimeBankMinutes);
  u->DownloadKToday = GetInt32(in, DownloadKToday);
  memcpy(u->SpareTail.data(), in + SpareTail, 6);
}

void UnpackFlags(const ConferenceMap &map, std::string *flags) {
  flags->assign(CONFERENCE_COUNT, ' ');
  // Conference 13 is bit 5 of byte 1, since 13 / 8 = 1 and 13 % 8 = 5.
  for (int c = 0; c < CONFERENCE_COUNT; c++)
    if (map[static_cast<size_t>(c / 8)] & (1u << (c % 8))) (*flags)[static_cast<size_t>(c)] = 'X';
}

// The map is cleared first because the loop only sets bits. A string shorter than 200 leaves the
// remaining conferences clear, and characters past 200 are ignored.
void PackFlags(const std::string &flags, ConferenceMap *map) {
  map->fill(0);
  for (int c = 0; c < CONFERENCE_COUNT && static_cast<size_t>(c) < flags.size(); c++)
    if (flags[static_cast<size_t>(c)] == 'X')
      (*map)[static_cast<size_t>(c / 8)] = static_cast<uint8_t>((*map)[static_cast<size_t>(c / 8)] | (1u << (c % 8)));
}

/* ----------------------------------------------------------- user file */

static int64_t RecordOffset(int32_t n) { return static_cast<int64_t>(n) * static_cast<int64_t>(USER_RECORD_SIZE); }

// Shared gate of the record operations that are given a number; it also keeps a negative n from
// becoming a negative file offset.
static bool NumberInRange(int32_t n) { return n >= 0 && n <= MAX_USER_RECORD_NUMBER; }

// An empty file and a length that could not be read both give 0, so 0 does not prove that the file
// is empty. A file of 3000 bytes counts 2 records, its last 660 bytes being torn.
int32_t UserRecordCount(DosFile *userFile) {
  int64_t length = FileLength(userFile);
  if (length <= 0) return 0;
  int64_t count = length / static_cast<int64_t>(USER_RECORD_SIZE);
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int ReadUserBytes(DosFile *userFile, int32_t n, uint8_t *out) {
  if (!NumberInRange(n)) return -1;
  long got = FileReadAt(userFile, RecordOffset(n), out, USER_RECORD_SIZE);
  // A short read counts as failure, so a torn last record is never handed on as a whole one.
  return got == static_cast<long>(USER_RECORD_SIZE) ? 0 : -1;
}

/* True when record n is a whole record of the file, or the next one after
** the file's end with no torn record in between (written over, a torn
** tail would be reused). */
static bool RecordWritable(DosFile *userFile, int32_t n) {
  // With 2340 bytes, record 2 starts exactly at the end and may be added. With 3000 bytes, record
  // 1 ends at 2340 and may be rewritten, but record 2 would end at 3510 and is refused, and so is
  // record 3, which starts at 3510 and not at 3000. Only ClaimNewUserRecord gets past a torn tail.
  int64_t length = FileLength(userFile);
  return length >= 0 &&
         (RecordOffset(n) + static_cast<int64_t>(USER_RECORD_SIZE) <= length || RecordOffset(n) == length);
}

// Takes no lock itself. A caller that reads, changes and writes back a record holds LockUserRecord
// around the whole sequence.
int WriteUserBytes(DosFile *userFile, int32_t n, const uint8_t *in) {
  if (!NumberInRange(n) || !RecordWritable(userFile, n)) return -1;
  long put = FileWriteAt(userFile, RecordOffset(n), in, USER_RECORD_SIZE);
  return put == static_cast<long>(USER_RECORD_SIZE) ? 0 : -1;
}

int ReadUser(DosFile *userFile, int32_t n, UserRecord *u) {
  uint8_t buf[USER_RECORD_SIZE];
  // Reading into a local buffer first means *u is not touched until the whole record has arrived.
  if (ReadUserBytes(userFile, n, buf) != 0) return -1;
  DecodeUserRecord(buf, u);
  return 0;
}

// Replaces all the fields of the record, not just changed ones. Where another node may have
// written since u was read, the changes go through MergeUserChanges onto a fresh copy first.
int WriteUser(DosFile *userFile, int32_t n, const UserRecord &u) {
  uint8_t buf[USER_RECORD_SIZE];
  EncodeUserRecord(u, buf);
  return WriteUserBytes(userFile, n, buf);
}

int32_t ClaimNewUserRecord(DosFile *userFile, const UserRecord &initial) {
  uint8_t buf[USER_RECORD_SIZE];
  // Encoded before the lock is taken, so other nodes wait only for the length check and the write.
  EncodeUserRecord(initial, buf);
  if (FileLockRegionWaiting(userFile, USER_CLAIM_LOCK_OFFSET, 1, USER_LOCK_WAIT_MS) != 0) return -1;
  // Read under the lock: the length is what decides the number, and it must not grow before the
  // write below has used it.
  int64_t length = FileLength(userFile);
  int32_t n = -1;
  if (length >= 0) {
    /* Past a torn last record: its number may still be in an index, and
    ** the new caller must not take over an account of another name. */
    int64_t size = static_cast<int64_t>(USER_RECORD_SIZE);
    // Rounds up where UserRecordCount rounds down. 2340 bytes give 2, the next number after whole
    // records; 3000 bytes give 3, skipping torn record 2; an empty file gives 0.
    int64_t count = (length + size - 1) / size;
    // The count is also the number about to be used, so 999999 is still granted and 1000000 is
    // full.
    if (count > MAX_USER_RECORD_NUMBER) {
      n = USER_FILE_FULL;
    } else {
      n = static_cast<int32_t>(count);
      if (FileWriteAt(userFile, RecordOffset(n), buf, USER_RECORD_SIZE) != static_cast<long>(USER_RECORD_SIZE)) {
        /* A full disk: take back what was written, so that the next claim
        ** finds the file as it was. */
        FileSetLength(userFile, length);
        // n already holds the number tried, so it must be reset or the caller would take a failed
        // claim for a success.
        n = -1;
      }
    }
  }
  // Reached on every path once the lock is held, including a full file and a failed write; an
  // early return added above would leave the claim lock held.
  FileUnlockRegion(userFile, USER_CLAIM_LOCK_OFFSET, 1);
  return n;
}

/* ------------------------------------------------- last-read pointers */

int32_t LastReadPointer(const UserRecord &u, int c) {
  // Guards the block as well as the answer: an index outside 0-199 would read beyond its 800
  // bytes.
  if (c < 0 || c >= CONFERENCE_COUNT) return 0;
  // The offset is within the block, not the record: conference 10 is at 40 here and at 163 + 40 =
  // 203 in the file.
  return GetInt32(u.PerConferenceBlock.data(), 4 * static_cast<size_t>(c));
}

void SetLastReadPointer(UserRecord *u, int c, int32_t number) {
  // An outside conference is ignored without a sign to the caller.
  if (c < 0 || c >= CONFERENCE_COUNT) return;
  PutInt32(u->PerConferenceBlock.data(), 4 * static_cast<size_t>(c), number);
}

// Only raises pointers: 120 in u against 150 stored becomes 150, while 200 against 150 stays 200.
// A pointer lowered on purpose in u is therefore raised again if stored still has the higher one;
// MergeUserChanges, which looks for differences, does carry a lowering.
void KeepHigherLastRead(UserRecord *u, const UserRecord &stored) {
  for (int c = 0; c < CONFERENCE_COUNT; c++)
    if (LastReadPointer(stored, c) > LastReadPointer(*u, c)) SetLastReadPointer(u, c, LastReadPointer(stored, c));
}

/* ------------------------------------------------------ merging writers */

/* The fields of the layout as byte ranges [offset, next offset), in
** order; the password group is found by its offsets. */
static const size_t FIELD_STARTS[] = {FullName,
                                      UserPassword,
                                      SecurityLevel,
                                      ExpertMode,
                                      CityState,
                                      LastDateOn,
                                      LastTimeOn,
                                      LastFileScan,
                                      DownloadCount,
                                      UploadCount,
                                      MinutesUsedToday,
                                      PageLength,
                                      VoicePhone,
                                      DataPhone,
                                      DefaultProtocol,
                                      TimesOn,
                                      DoorsEntered,
                                      MessagesEntered,
                                      RegisteredMap,
                                      PerConferenceBlock,
                                      ExpireDate,
                                      ExpiredSecurity,
                                      ExpiredRegisteredMap,
                                      BirthDate,
                                      SysopComment,
                                      UserLogonFile,
                                      AutoPage,
                                      ScanMap,
                                      SpareWord,
                                      SpareByte,
                                      UploadKTotal,
                                      DownloadKTotal,
                                      FullScreenEditor,
                                      ClearBeforeMessage,
                                      TimeBankMinutes,
                                      DownloadKToday,
                                      SpareTail,
                                      USER_RECORD_SIZE};
// One less than the entries, because the last, USER_RECORD_SIZE, is no field but the end of
// SpareTail. The loops read FIELD_STARTS[i + 1], so the list must stay ascending and keep that end
// mark.
static const size_t FIELD_COUNT = sizeof FIELD_STARTS / sizeof FIELD_STARTS[0] - 1;

// The same offset applies to both buffers, which must both be whole encoded records.
static bool RangeDiffers(const uint8_t *a, const uint8_t *b, size_t off, size_t n) {
  return memcmp(a + off, b + off, n) != 0;
}

static void CopyRange(uint8_t *to, const uint8_t *from, size_t off, size_t n) { memcpy(to + off, from + off, n); }

// Compares field starts only, so off must come from FIELD_STARTS. The three parts lie apart in the
// record, at 26, 1138 and 1164, which is why they need a test of their own.
static bool PasswordPart(size_t off) { return off == UserPassword || off == SpareByte || off == SpareTail; }

// A three-way merge on encoded bytes: before against after shows what this writer changed, and
// only that is copied over stored. Values are carried, not differences: with DownloadCount 5
// before, 6 after and 9 stored, the result is 6. To keep another writer's work, stored should be
// read freshly under LockUserRecord and written before the unlock.
void MergeUserChanges(const UserRecord &before, const UserRecord &after, UserRecord *stored) {
  uint8_t b[USER_RECORD_SIZE], a[USER_RECORD_SIZE], s[USER_RECORD_SIZE];
  EncodeUserRecord(before, b);
  EncodeUserRecord(after, a);
  EncodeUserRecord(*stored, s);
  bool passwordChanged = false;
  for (size_t i = 0; i < FIELD_COUNT; i++) {
    // A width is the distance to the next start, for example 51 - 49 = 2 for ExpertMode.
    size_t off = FIELD_STARTS[i], n = FIELD_STARTS[i + 1] - off;
    if (PasswordPart(off)) {
      // Only noted here; copying waits until all three parts have been compared, since a later one
      // may be the first that differs.
      passwordChanged = passwordChanged || RangeDiffers(a, b, off, n);
    } else if (off == PerConferenceBlock) {
      // Compared pointer by pointer, because as one field a single message read here would
      // overwrite all 200. This way conference 3 read on this node and conference 7 on another
      // both survive.
      for (size_t p = off; p < off + n; p += 4)
        if (RangeDiffers(a, b, p, 4)) CopyRange(s, a, p, 4);
    } else if (RangeDiffers(a, b, off, n)) {
      CopyRange(s, a, off, n);
    }
  }
  // One changed part brings all three along. A hash from one writer beside a salt from another
  // would match no password, and the caller could not log on.
  if (passwordChanged)
    for (size_t i = 0; i < FIELD_COUNT; i++)
      if (PasswordPart(FIELD_STARTS[i])) CopyRange(s, a, FIELD_STARTS[i], FIELD_STARTS[i + 1] - FIELD_STARTS[i]);
  // Rebuilds the whole of *stored from the merged bytes, so its texts come back as the record can
  // hold them.
  DecodeUserRecord(s, stored);
}

// Comparing encoded forms ignores what the file would not keep, such as the part of a text beyond
// its field's width.
bool SameUserRecord(const UserRecord &x, const UserRecord &y) {
  uint8_t a[USER_RECORD_SIZE], b[USER_RECORD_SIZE];
  EncodeUserRecord(x, a);
  EncodeUserRecord(y, b);
  return memcmp(a, b, USER_RECORD_SIZE) == 0;
}

// The region is the record's own bytes, 2340 to 3509 for record 2, so writers of different records
// do not hold each other up, and the far claim lock is not touched.
int LockUserRecord(DosFile *userFile, int32_t n) {
  if (!NumberInRange(n)) return -1;
  return FileLockRegionWaiting(userFile, RecordOffset(n), static_cast<int64_t>(USER_RECORD_SIZE), USER_LOCK_WAIT_MS);
}

// Offset and length must be those LockUserRecord used. A number out of range was never locked, so
// there is nothing to release.
void UnlockUserRecord(DosFile *userFile, int32_t n) {
  if (NumberInRange(n)) FileUnlockRegion(userFile, RecordOffset(n), static_cast<int64_t>(USER_RECORD_SIZE));
}

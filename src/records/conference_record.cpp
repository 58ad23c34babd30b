/*
** conference_record.cpp -- encode, decode and read ConferenceRecords.
** See conference_record.h for the layout.
*/
#include "records/conference_record.h"

#include <cstring>

#include "platform/files.h"
#include "records/bytes.h"

// Converts conference records between memory and their fixed byte layout, and reads them by number
// from a flat file. A read opens the file, checks that the record exists, takes its raw bytes and
// closes the file before decoding. Encoder and decoder must change together, since each names
// every field itself.
void EncodeConferenceRecord(const ConferenceRecord &c, uint8_t out[CONFERENCE_RECORD_SIZE]) {
  using namespace ConferenceOffset;
  memset(out, 0, CONFERENCE_RECORD_SIZE);
  PutText(out, Name, NameWidth, c.Name);
  PutInt16(out, AllowEscInMessages, c.AllowEscInMessages);
  PutInt16(out, EntryCount, c.EntryCount);
  PutText(out, MessageBasePrefix, PathWidth, c.MessageBasePrefix);
  PutText(out, MenuFile, PathWidth, c.MenuFile);
  PutText(out, SysopMenuFile, PathWidth, c.SysopMenuFile);
  PutText(out, NewsFile, PathWidth, c.NewsFile);
  // Copied raw, because a text field would end at the first NUL when decoded and lose the bytes
  // behind it.
  memcpy(out + Spare213, c.Spare213.data(), Spare213Width);
  PutText(out, DoorMenuFile, PathWidth, c.DoorMenuFile);
  PutText(out, DoorDataFile, PathWidth, c.DoorDataFile);
  PutText(out, BulletinMenuFile, PathWidth, c.BulletinMenuFile);
  PutText(out, BulletinDataFile, PathWidth, c.BulletinDataFile);
  memcpy(out + Spare410, c.Spare410.data(), Spare410Width);
  PutInt16(out, EchoMail, c.EchoMail);
  // Every slot is written whatever EntryCount says, so entries beyond the count survive a decode
  // and encode.
  for (int i = 0; i < CONFERENCE_ENTRY_SLOTS; i++)
    PutText(out, EntryTable + static_cast<size_t>(i) * CONFERENCE_ENTRY_WIDTH, CONFERENCE_ENTRY_WIDTH,
            c.EntryTable[static_cast<size_t>(i)]);
}

void DecodeConferenceRecord(const uint8_t in[CONFERENCE_RECORD_SIZE], ConferenceRecord *c) {
  using namespace ConferenceOffset;
  c->Name = GetText(in, Name, NameWidth);
  c->AllowEscInMessages = GetInt16(in, AllowEscInMessages);
  c->EntryCount = GetInt16(in, EntryCount);
  c->MessageBasePrefix = GetText(in, MessageBasePrefix, PathWidth);
  c->MenuFile = GetText(in, MenuFile, PathWidth);
  c->SysopMenuFile = GetText(in, SysopMenuFile, PathWidth);
  c->NewsFile = GetText(in, NewsFile, PathWidth);
  memcpy(c->Spare213.data(), in + Spare213, Spare213Width);
  c->DoorMenuFile = GetText(in, DoorMenuFile, PathWidth);
  c->DoorDataFile = GetText(in, DoorDataFile, PathWidth);
  c->BulletinMenuFile = GetText(in, BulletinMenuFile, PathWidth);
  c->BulletinDataFile = GetText(in, BulletinDataFile, PathWidth);
  memcpy(c->Spare410.data(), in + Spare410, Spare410Width);
  c->EchoMail = GetInt16(in, EchoMail);
  for (int i = 0; i < CONFERENCE_ENTRY_SLOTS; i++)
    c->EntryTable[static_cast<size_t>(i)] = GetText(in, EntryTable + static_cast<size_t>(i) * CONFERENCE_ENTRY_WIDTH,
                                                    CONFERENCE_ENTRY_WIDTH);
}

// Decoding keeps EntryCount as stored, even outside the table, so loops over EntryTable need this
// bounded count: -3 gives 0, and anything above CONFERENCE_ENTRY_SLOTS gives
// CONFERENCE_ENTRY_SLOTS.
int ConferenceEntryCount(const ConferenceRecord &c) {
  if (c.EntryCount < 0) return 0;
  return c.EntryCount > CONFERENCE_ENTRY_SLOTS ? CONFERENCE_ENTRY_SLOTS : c.EntryCount;
}

int ReadConferenceRecord(const std::string &path, int n, ConferenceRecord *c) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return CONFERENCE_NO_FILE;
  int64_t records = FileLength(&f) / static_cast<int64_t>(CONFERENCE_RECORD_SIZE);
  // Records count from 0, so n = 2 needs three whole ones; a partial record at the end is not
  // counted. Widening n before adding 1 keeps the largest int from overflowing.
  if (n < 0 || records < static_cast<int64_t>(n) + 1) {
    FileClose(&f);
    return CONFERENCE_NOT_FOUND;
  }
  uint8_t raw[CONFERENCE_RECORD_SIZE];
  int64_t offset = static_cast<int64_t>(n) * static_cast<int64_t>(CONFERENCE_RECORD_SIZE);
  long got = FileReadAt(&f, offset, raw, sizeof raw);
  FileClose(&f);
  // The file can shrink after its length was taken; a short read is not decoded, so *c changes
  // only when CONFERENCE_READ is returned.
  if (got != static_cast<long>(sizeof raw)) return CONFERENCE_NOT_FOUND;
  DecodeConferenceRecord(raw, c);
  return CONFERENCE_READ;
}

// Returns -1 when the file cannot be opened, which keeps that apart from 0 for a file without a
// whole record.
int ConferenceRecordCount(const std::string &path) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return -1;
  int64_t records = FileLength(&f) / static_cast<int64_t>(CONFERENCE_RECORD_SIZE);
  FileClose(&f);
  return records > INT32_MAX ? INT32_MAX : static_cast<int>(records);
}

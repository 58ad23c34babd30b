/*
** conference_record.h -- the ConferenceRecord of the conference data file
** and reading conference n from that file.
**
** The file is a flat array of 2,717-byte records without a header,
** conference n at byte n x 2717; a conference exists when the file holds
** its whole record.  The node only reads the file (the sysop's
** configuration tool writes it).  Layout (little-endian, texts
** NUL-terminated inside their width, paths up to 40 characters):
**
**   OFFSET WIDTH FIELD               TYPE
**        0    45 Name                text
**       45     2 AllowEscInMessages  int16 flag
**       47     2 EntryCount          int16, used entries of EntryTable
**       49    41 MessageBasePrefix   text; ".DAT" and ".NDX" are appended
**       90    41 MenuFile            text
**      131    41 SysopMenuFile       text
**      172    41 NewsFile            text
**      213    33 Spare213            bytes, kept as they are
**      246    41 DoorMenuFile        text
**      287    41 DoorDataFile        text
**      328    41 BulletinMenuFile    text
**      369    41 BulletinDataFile    text
**      410   205 Spare410            bytes, kept as they are
**      615     2 EchoMail            int16 flag: the conference is an echo
**                                    area, its messages may go to FidoNet
**      617  2100 EntryTable          300 entries of 7 bytes (6 characters
**                                    and a NUL)
**
** EntryCount comes from disk and is not trusted: ConferenceEntryCount
** bounds it to 0-300.
*/
#ifndef TARN_RECORDS_CONFERENCE_RECORD_H
#define TARN_RECORDS_CONFERENCE_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t CONFERENCE_RECORD_SIZE = 2717;
constexpr int CONFERENCE_ENTRY_SLOTS = 300;
constexpr size_t CONFERENCE_ENTRY_WIDTH = 7;

namespace ConferenceOffset {
constexpr size_t Name = 0, AllowEscInMessages = 45, EntryCount = 47, MessageBasePrefix = 49, MenuFile = 90,
                 SysopMenuFile = 131, NewsFile = 172, Spare213 = 213, DoorMenuFile = 246, DoorDataFile = 287,
                 BulletinMenuFile = 328, BulletinDataFile = 369, Spare410 = 410, EchoMail = 615, EntryTable = 617;
constexpr size_t NameWidth = 45, PathWidth = 41, Spare213Width = 33, Spare410Width = 205;
}  // namespace ConferenceOffset
static_assert(ConferenceOffset::Spare213 + ConferenceOffset::Spare213Width == ConferenceOffset::DoorMenuFile,
              "spare bytes 213-245");
static_assert(ConferenceOffset::Spare410 + ConferenceOffset::Spare410Width == ConferenceOffset::EchoMail,
              "spare bytes 410-614");
static_assert(ConferenceOffset::EchoMail + 2 == ConferenceOffset::EntryTable, "EchoMail 615-616");
static_assert(ConferenceOffset::EntryTable + CONFERENCE_ENTRY_SLOTS * CONFERENCE_ENTRY_WIDTH == CONFERENCE_RECORD_SIZE,
              "ConferenceRecord is 2717 bytes");

struct ConferenceRecord {
  std::string Name;
  int16_t AllowEscInMessages = 0;
  int16_t EntryCount = 0;
  std::string MessageBasePrefix;
  std::string MenuFile;
  std::string SysopMenuFile;
  std::string NewsFile;
  std::array<uint8_t, ConferenceOffset::Spare213Width> Spare213{};
  std::string DoorMenuFile;
  std::string DoorDataFile;
  std::string BulletinMenuFile;
  std::string BulletinDataFile;
  std::array<uint8_t, ConferenceOffset::Spare410Width> Spare410{};
  int16_t EchoMail = 0;
  std::array<std::string, CONFERENCE_ENTRY_SLOTS> EntryTable;
};

void EncodeConferenceRecord(const ConferenceRecord &c, uint8_t out[CONFERENCE_RECORD_SIZE]);
/* Never fails: a record is what its bytes say. */
void DecodeConferenceRecord(const uint8_t in[CONFERENCE_RECORD_SIZE], ConferenceRecord *c);

/* EntryCount bounded to 0-300. */
int ConferenceEntryCount(const ConferenceRecord &c);

/* Results of ReadConferenceRecord. */
constexpr int CONFERENCE_READ = 0;
constexpr int CONFERENCE_NOT_FOUND = 1; /* the file holds no whole record n */
constexpr int CONFERENCE_NO_FILE = 2;   /* the file cannot be opened */

/* Read conference n from the conference data file at path (opened
** read-only, deny none, and closed again). */
int ReadConferenceRecord(const std::string &path, int n, ConferenceRecord *c);

/* Whole records in the file, or -1 when it cannot be opened. */
int ConferenceRecordCount(const std::string &path);

#endif

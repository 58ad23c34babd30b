/*
** user_record.h -- the UserRecord of the user file, shared by tarn and
** usrpatch.
**
** The user file is a flat array of 1,170-byte records, record n at byte
** n x 1170, no header.  Layout (little-endian, no padding; texts are
** NUL-terminated inside their width, dates "MM/DD/YY", times "HH:MM"):
**
**   OFFSET WIDTH FIELD                 TYPE
**        0    26 FullName              text (upper case)
**       26    21 UserPassword          text (a salted hash, see below)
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
**      163   800 PerConferenceBlock    bytes, carried unchanged
**      963     9 ExpireDate            date ("00/00/00" = never)
**      972     2 ExpiredSecurity       int16
**      974    25 ExpiredRegisteredMap  bit map
**      999     9 BirthDate             date (first byte 0 = not asked)
**     1008    61 SysopComment          text
**     1069    41 UserLogonFile         text
**     1110     1 AutoPage              char 'N', 'I' or 'V'
**     1111    25 ScanMap               bit map
**     1136     2 SpareWord             int16
**     1138     1 SpareByte             byte
**     1139     8 UploadKTotal          double
**     1147     8 DownloadKTotal        double
**     1155     1 FullScreenEditor      uint8
**     1156     2 ClearBeforeMessage    int16
**     1158     2 TimeBankMinutes       int16
**     1160     4 DownloadKToday        int32
**     1164     6 SpareTail             bytes
**
** Bit maps: conference c is bit (c mod 8) of byte c / 8, bit 0 least
** significant.
**
** Text fields are kept as raw bytes of their width (std::string of exactly
** the field width, NUL-padded) where another tool may leave bytes after the
** terminator that must survive a rewrite; the rest are decoded texts.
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
constexpr size_t FullName = 0, UserPassword = 26, SecurityLevel = 47, ExpertMode = 49,
                 CityState = 51, LastDateOn = 72, LastTimeOn = 81, LastFileScan = 87,
                 DownloadCount = 96, UploadCount = 98, MinutesUsedToday = 100,
                 PageLength = 102, VoicePhone = 103, DataPhone = 117, DefaultProtocol = 131,
                 TimesOn = 132, DoorsEntered = 134, MessagesEntered = 136,
                 RegisteredMap = 138, PerConferenceBlock = 163, ExpireDate = 963,
                 ExpiredSecurity = 972, ExpiredRegisteredMap = 974, BirthDate = 999,
                 SysopComment = 1008, UserLogonFile = 1069, AutoPage = 1110, ScanMap = 1111,
                 SpareWord = 1136, SpareByte = 1138, UploadKTotal = 1139,
                 DownloadKTotal = 1147, FullScreenEditor = 1155, ClearBeforeMessage = 1156,
                 TimeBankMinutes = 1158, DownloadKToday = 1160, SpareTail = 1164;
}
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

#endif

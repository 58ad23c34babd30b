/*
** limits_record.h -- the LimitsRecord of the limits file: what a security
** level gets per day.
**
** The limits file is a flat array of 14-byte records in any order, no
** header, written by the sysop's tools.  The first record of a level is the
** one that counts.
**
**   OFFSET WIDTH FIELD              TYPE
**        0     2 SecurityLevel      int16: the level the record is for
**        2     2 MinutesPerDay      int16: the day's time allowance
**        4     2 DownloadKRatio     int16: download K per upload K
**        6     2 DownloadFileRatio  int16: downloaded files per upload
**        8     2 LogonDoor          int16: door run at logon, 0 = none
**       10     4 DailyDownloadK     int32: K a caller may download a day
**
** The defaults apply to level 0 and to a level the file does not hold.
*/
#ifndef TARN_RECORDS_LIMITS_RECORD_H
#define TARN_RECORDS_LIMITS_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t LIMITS_RECORD_SIZE = 14;

namespace LimitsOffset {
constexpr size_t SecurityLevel = 0, MinutesPerDay = 2, DownloadKRatio = 4, DownloadFileRatio = 6, LogonDoor = 8,
                 DailyDownloadK = 10;
}
static_assert(LimitsOffset::DailyDownloadK + 4 == LIMITS_RECORD_SIZE, "LimitsRecord is 14 bytes");

struct LimitsRecord {
  int16_t SecurityLevel = 0;
  int16_t MinutesPerDay = 10;
  int16_t DownloadKRatio = 0;
  int16_t DownloadFileRatio = 0;
  int16_t LogonDoor = 0;
  int32_t DailyDownloadK = 9999999;
};

/* The limits of a level the file does not name: 10 minutes, no ratios, no
** logon door, 9999999 K a day. */
LimitsRecord DefaultLimits();

/* The first record of level in the limits file at path: 1 and *out, or 0
** when the file cannot be opened or holds no record of the level. */
int FindLimitsRecord(const std::string &path, int level, LimitsRecord *out);

/* What level gets a day: its record, or the defaults when the file holds
** none (level 0 always takes the defaults). */
LimitsRecord LimitsOfLevel(const std::string &path, int level);

void EncodeLimitsRecord(const LimitsRecord &r, uint8_t out[LIMITS_RECORD_SIZE]);
void DecodeLimitsRecord(const uint8_t in[LIMITS_RECORD_SIZE], LimitsRecord *r);

#endif

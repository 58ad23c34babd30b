/*
** usrpatch.cpp -- the user update utility, run from a door's batch file
** while the caller is in the door.
**
**   usrpatch SECURITY USERFILE KRATIO FILERATIO MINUTES DAILYK
**
** It replaces the download ratios and the daily download allowance in
** TARN.SYS, lowers the seconds used before this call by 60 x MINUTES (a
** negative number takes minutes away), and sets the security level of the
** caller's record in USERFILE.DAT.  The node takes all of it over when the
** caller returns from the door.  It prints only error messages.
**
** Order of the checks, and why:
**   1. TARN.SYS is opened first (read/write, denying other writers), so a
**      run outside the node's directory is reported before anything else.
**   2. Then the argument count.
**   3. Then the user file (read/write, deny none, never created).
**   4. Then what TARN.SYS says: it must hold the fields read, and its
**      record number must name a whole record of the user file.
** Nothing is written before all four have passed, so every failure leaves
** both files as they were.  Numbers are read by their leading digits with
** an optional sign (text without digits is 0); a number beyond what its
** field holds takes the nearest value the field can hold.
**
** Exit codes: 0 done; 1 the three setup errors; 2 TARN.SYS names no
** record of the user file, is too short, or a write failed.
*/
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "records/bytes.h"
#include "records/door_info.h"
#include "records/user_record.h"

static const char *const DOOR_FILE = "TARN.SYS";

/* TARN.SYS must hold at least the fields read: up to SecondsUsedBefore. */
static const size_t DOOR_FIELDS_READ = DoorOffset::SecondsUsedBefore + 4;

static int Fail(const char *message, int code) {
  fputs(message, stdout);
  fflush(stdout);
  return code;
}

/* The value of the leading digits of text after blanks and an optional
** sign, as atol reads it, held to the range [low, high]. */
static int64_t LeadingNumber(const char *text, int64_t low, int64_t high) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    if (v < INT64_C(1000000000000)) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  return v < low ? low : v > high ? high : v;
}

static int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

int main(int argc, char **argv) {
  DosFile door;
  if (FileOpen(&door, DOOR_FILE, FileAccess::ReadWrite, FileShare::DenyWrite, FILE_OPEN_EXISTING) != 0)
    return Fail("TARN.SYS does not exist!  USRPATCH must be run from the Tarnwick directory.\n", 1);
  if (argc != 7) return Fail("Read the Tarnwick manual for instructions on use of USRPATCH!\n", 1);

  DosFile users;
  std::string userPath = std::string(argv[2]) + ".DAT";
  if (FileOpen(&users, userPath, FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return Fail("User File cannot be opened!  Check command line parameters.\n", 1);

  uint8_t sys[DOOR_FIELDS_READ];
  if (FileReadAt(&door, 0, sys, sizeof sys) != static_cast<long>(sizeof sys))
    return Fail("TARN.SYS is too short!  Nothing was changed.\n", 2);
  int32_t record = GetInt32(sys, DoorOffset::UserRecordNumber);
  int32_t secondsUsed = GetInt32(sys, DoorOffset::SecondsUsedBefore);

  uint8_t user[USER_RECORD_SIZE];
  if (ReadUserBytes(&users, record, user) != 0) {
    char message[160];
    snprintf(message, sizeof message,
             "TARN.SYS names user record %ld, which is not in the User File!  Nothing was changed.\n",
             static_cast<long>(record));
    return Fail(message, 2);
  }

  int64_t security = LeadingNumber(argv[1], INT16_MIN, INT16_MAX);
  int64_t kRatio = LeadingNumber(argv[3], INT16_MIN, INT16_MAX);
  int64_t fileRatio = LeadingNumber(argv[4], INT16_MIN, INT16_MAX);
  int64_t minutes = LeadingNumber(argv[5], INT32_MIN, INT32_MAX);
  int64_t dailyK = LeadingNumber(argv[6], INT32_MIN, INT32_MAX);
  int64_t seconds = Clamp(static_cast<int64_t>(secondsUsed) - 60 * minutes, INT32_MIN, INT32_MAX);

  uint8_t limits[8];
  PutInt16(limits, 0, static_cast<int32_t>(kRatio));
  PutInt16(limits, 2, static_cast<int32_t>(fileRatio));
  PutInt32(limits, 4, dailyK);
  uint8_t used[4];
  PutInt32(used, 0, seconds);
  if (FileWriteAt(&door, DoorOffset::DlKbRatio, limits, sizeof limits) != static_cast<long>(sizeof limits) ||
      FileWriteAt(&door, DoorOffset::SecondsUsedBefore, used, sizeof used) != static_cast<long>(sizeof used))
    return Fail("TARN.SYS could not be written!\n", 2);
  FileClose(&door);

  PutInt16(user, UserOffset::SecurityLevel, static_cast<int32_t>(security));
  if (WriteUserBytes(&users, record, user) != 0) return Fail("User File could not be written!\n", 2);
  FileClose(&users);
  return 0;
}

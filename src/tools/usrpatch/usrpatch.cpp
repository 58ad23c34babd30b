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
**   2. Then the argument count and the numbers (below).
**   3. Then the user file (read/write, deny none, never created).
**   4. Then what TARN.SYS says: it must hold the fields read, and its
**      record number must name a whole record of the user file.
** Nothing is written before all four have passed, so every failure leaves
** both files as they were.  Every number must be a whole decimal number
** (an optional sign, then digits only) inside the range of what it sets:
** security 0-32767, both ratios 0-32767, the daily allowance
** 0-2147483647, and minutes that keep the seconds used a 32-bit number.
** Anything else gets the manual message: a door that passes "abc" or a
** level of -5 would otherwise lock the caller out, or clip a value
** without a word.
**
** Exit codes: 0 done; 1 the three setup errors and a number refused; 2
** TARN.SYS names no record of the user file, is too short, or a write
** failed.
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

/* A whole decimal number, an optional sign and at least one digit with
** nothing after them, inside [low, high], into *out.  False otherwise. */
static bool WholeNumber(const char *text, int64_t low, int64_t high, int64_t *out) {
  const char *p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '\0') return false;
  int64_t v = 0;
  for (; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > INT64_C(1) << 40) return false; /* far past every range */
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

int main(int argc, char **argv) {
  DosFile door;
  if (FileOpen(&door, DOOR_FILE, FileAccess::ReadWrite, FileShare::DenyWrite, FILE_OPEN_EXISTING) != 0)
    return Fail("TARN.SYS does not exist!  USRPATCH must be run from the Tarnwick directory.\n", 1);
  static const char *const MANUAL = "Read the Tarnwick manual for instructions on use of USRPATCH!\n";
  if (argc != 7) return Fail(MANUAL, 1);
  int64_t security, kRatio, fileRatio, minutes, dailyK;
  if (!WholeNumber(argv[1], 0, INT16_MAX, &security) || !WholeNumber(argv[3], 0, INT16_MAX, &kRatio) ||
      !WholeNumber(argv[4], 0, INT16_MAX, &fileRatio) || !WholeNumber(argv[5], INT32_MIN, INT32_MAX, &minutes) ||
      !WholeNumber(argv[6], 0, INT32_MAX, &dailyK))
    return Fail(MANUAL, 1);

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

  int64_t seconds = static_cast<int64_t>(secondsUsed) - 60 * minutes;
  if (seconds < INT32_MIN || seconds > INT32_MAX) return Fail(MANUAL, 1);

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

/*
** callernumber.cpp -- BumpCallerNumber and ReadCallerNumber.
*/
#include "call/callernumber.h"

#include "call/fatal.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "records/config.h"

int32_t CallerNumber = 0;

/* Another node holds the 4 bytes only for the moment of its own update,
** so a wait this long always gets through. */
static const int64_t CALLER_NUMBER_LOCK_WAIT_MS = 10000;

static bool LockCallerNumber(DosFile *f) { return FileLockRegionWaiting(f, 0, 4, CALLER_NUMBER_LOCK_WAIT_MS) == 0; }

/* The number the file's first 4 bytes hold; false when they are not all
** there. */
static bool ReadNumberFrom(DosFile *f, int32_t *number) {
  uint8_t bytes[4];
  if (FileReadAt(f, 0, bytes, 4) != 4) return false;
  *number = GetInt32(bytes, 0);
  return true;
}

int32_t ReadCallerNumber() {
  DosFile f;
  if (FileOpen(&f, SystemConfig.CallerNumberPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return 0;
  int32_t number = 0;
  ReadNumberFrom(&f, &number);
  FileClose(&f);
  return number;
}

/* The number after current, n on: 1 again past the largest number the
** file can hold, and after a number below 1 (a damaged file), so that the
** count goes on with a number a caller can have. */
static int32_t NextCallerNumber(int32_t current, int n) {
  int64_t next = static_cast<int64_t>(current) + n;
  return next < 1 || next > INT32_MAX ? 1 : static_cast<int32_t>(next);
}

void BumpCallerNumber(int n) {
  DosFile f;
  if (FileOpen(&f, SystemConfig.CallerNumberPath, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0)
    FatalError("Cannot Open Caller Number File");
  bool locked = n != 0 && LockCallerNumber(&f);
  ReadNumberFrom(&f, &CallerNumber);
  if (n != 0) {
    uint8_t bytes[4];
    CallerNumber = NextCallerNumber(CallerNumber, n);
    PutInt32(bytes, 0, CallerNumber);
    FileWriteAt(&f, 0, bytes, 4);
    if (locked) FileUnlockRegion(&f, 0, 4);
  }
  FileClose(&f);
}

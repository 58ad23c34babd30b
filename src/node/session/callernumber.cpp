/*
** callernumber.cpp -- BumpCallerNumber.
*/
#include "session/callernumber.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "records/bytes.h"
#include "startup/config.h"
#include "startup/fatal.h"

int32_t CallerNumber = 0;

/* Locks never wait; another node holds the 4 bytes only for the moment of
** its own update, so a short retry always gets through. */
static bool LockCallerNumber(DosFile *f) {
  for (int attempt = 0; attempt < 2000; attempt++) {
    if (FileLockRegion(f, 0, 4) == 0) return true;
    SleepMs(5);
  }
  return false;
}

void BumpCallerNumber(int n) {
  DosFile f;
  if (FileOpen(&f, SystemConfig.CallerNumberPath, FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE) != 0)
    FatalError("Cannot Open Caller Number File");
  bool locked = n != 0 && LockCallerNumber(&f);
  uint8_t bytes[4];
  if (FileReadAt(&f, 0, bytes, 4) == 4) CallerNumber = GetInt32(bytes, 0);
  if (n != 0) {
    CallerNumber += n;
    PutInt32(bytes, 0, CallerNumber);
    FileWriteAt(&f, 0, bytes, 4);
    if (locked) FileUnlockRegion(&f, 0, 4);
  }
  FileClose(&f);
}

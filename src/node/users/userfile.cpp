/*
** userfile.cpp -- FindUser, LoadUser, SaveUser and the new user's record
** number, over the user file the node holds open.  See userfile.h.
*/
#include "users/userfile.h"

#include "call/datafiles.h"
#include "call/state.h"
#include "multinode/noderecord.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/user_index.h"
#include "users/limits.h"

int32_t FindUser(const std::string &name) { return FindUser(SystemConfig.UserFileBase, name); }

int ReadUser(int32_t n, UserRecord *u) { return ReadUser(&DataFiles.UserFile, n, u); }

int WriteUser(int32_t n, const UserRecord &u) { return WriteUser(&DataFiles.UserFile, n, u); }

int LoadUser() {
  UserRecord u;
  if (ReadUser(Caller.RecordNumber, &u) != 0) {
    Caller.RecordNumber = -1;
    return -1;
  }
  TakeUserRecord(u);
  return 0;
}

/* The record as this node last saw it in the file: what SaveUser compares
** the session's record with to know which fields the call changed. */
static void RememberStored(const UserRecord &u) {
  Caller.UserAsStored = u;
  Caller.UserAsStoredNumber = Caller.RecordNumber;
}

static void UnpackCallerFlags() {
  UnpackFlags(Caller.User.RegisteredMap, &Caller.RegisteredFlags);
  UnpackFlags(Caller.User.ExpiredRegisteredMap, &Caller.ExpiredRegisteredFlags);
  UnpackFlags(Caller.User.ScanMap, &Caller.ScanFlags);
}

void TakeUserRecord(const UserRecord &u) {
  RememberStored(u);
  Caller.User = u;
  Caller.UserName = Caller.User.FullName;
  UnpackCallerFlags();
  SetIdleStatus();
}

void PrepareUserForSave() {
  Caller.User.FullName = UpperText(Caller.UserName);
  PackFlags(Caller.RegisteredFlags, &Caller.User.RegisteredMap);
  PackFlags(Caller.ExpiredRegisteredFlags, &Caller.User.ExpiredRegisteredMap);
  PackFlags(Caller.ScanFlags, &Caller.User.ScanMap);
}

/* What another writer put into the record meanwhile (the sysop's quick
** user edit on another node) becomes the session's: a new level takes its
** limits at once. */
static void TakeStoredChanges(const UserRecord &merged) {
  int level = Caller.User.SecurityLevel;
  Caller.User = merged;
  UnpackCallerFlags();
  if (merged.SecurityLevel != level) LookupLimits();
}

/* Read-modify-write under the record lock: the stored record gets the
** fields this call changed since the node last read or wrote it, and
** keeps the others as another writer left them.  A record this node never
** read, or one that now holds another name, is written whole.  Without
** the lock (it did not come within its wait) the save still happens: the
** call's record is worth more than the rare lost field. */
void SaveUser() {
  int32_t n = Caller.RecordNumber;
  if (n < 0) return;
  PrepareUserForSave();
  int locked = LockUserRecord(&DataFiles.UserFile, n);
  UserRecord stored;
  UserRecord merged = Caller.User;
  if (ReadUser(n, &stored) == 0 && stored.FullName == Caller.User.FullName) {
    if (Caller.UserAsStoredNumber == n) {
      merged = stored;
      MergeUserChanges(Caller.UserAsStored, Caller.User, &merged);
    }
    KeepHigherLastRead(&merged, stored);
  }
  int written = WriteUser(n, merged);
  if (locked == 0) UnlockUserRecord(&DataFiles.UserFile, n);
  if (written != 0) return;
  RememberStored(merged);
  if (!SameUserRecord(merged, Caller.User)) TakeStoredChanges(merged);
}

int TakeStoredRecord() {
  UserRecord u;
  int32_t n = Caller.RecordNumber;
  if (n < 0 || ReadUser(n, &u) != 0 || u.FullName != Caller.User.FullName) return -1;
  RememberStored(u);
  TakeStoredChanges(u);
  return 0;
}

int32_t ClaimNewUserRecord() {
  PrepareUserForSave();
  int32_t n = ClaimNewUserRecord(&DataFiles.UserFile, Caller.User);
  if (n >= 0) {
    Caller.UserAsStored = Caller.User;
    Caller.UserAsStoredNumber = n;
  }
  return n;
}

int AppendUserIndex(const std::string &name, int32_t n) { return AppendUserIndex(SystemConfig.UserFileBase, name, n); }

void TakeName(const std::string &name) {
  Caller.UserName = name;
  Caller.UserNameMixed = MixedCase(name);
  size_t blank = Caller.UserNameMixed.find(' ');
  Caller.FirstNameMixed = blank == std::string::npos ? Caller.UserNameMixed : Caller.UserNameMixed.substr(0, blank);
}

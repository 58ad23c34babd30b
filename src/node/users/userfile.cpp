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

void TakeUserRecord(const UserRecord &u) {
  Caller.User = u;
  Caller.UserName = Caller.User.FullName;
  UnpackFlags(Caller.User.RegisteredMap, &Caller.RegisteredFlags);
  UnpackFlags(Caller.User.ExpiredRegisteredMap, &Caller.ExpiredRegisteredFlags);
  UnpackFlags(Caller.User.ScanMap, &Caller.ScanFlags);
  SetIdleStatus();
}

void PrepareUserForSave() {
  Caller.User.FullName = UpperText(Caller.UserName);
  PackFlags(Caller.RegisteredFlags, &Caller.User.RegisteredMap);
  PackFlags(Caller.ExpiredRegisteredFlags, &Caller.User.ExpiredRegisteredMap);
  PackFlags(Caller.ScanFlags, &Caller.User.ScanMap);
}

void SaveUser() {
  if (Caller.RecordNumber < 0) return;
  PrepareUserForSave();
  UserRecord stored;
  if (ReadUser(Caller.RecordNumber, &stored) == 0 && stored.FullName == Caller.User.FullName)
    KeepHigherLastRead(&Caller.User, stored);
  WriteUser(Caller.RecordNumber, Caller.User);
}

int32_t ClaimNewUserRecord() {
  PrepareUserForSave();
  return ClaimNewUserRecord(&DataFiles.UserFile, Caller.User);
}

int AppendUserIndex(const std::string &name, int32_t n) {
  return AppendUserIndex(SystemConfig.UserFileBase, name, n);
}

void TakeName(const std::string &name) {
  Caller.UserName = name;
  Caller.UserNameMixed = MixedCase(name);
  size_t blank = Caller.UserNameMixed.find(' ');
  Caller.FirstNameMixed = blank == std::string::npos ? Caller.UserNameMixed : Caller.UserNameMixed.substr(0, blank);
}

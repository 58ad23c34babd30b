/*
** userfile.cpp -- FindUser, LoadUser, SaveUser and the new user's record
** number, over the user file the node holds open.  See userfile.h.
*/
#include "users/userfile.h"

#include "multinode/noderecord.h"
#include "platform/text.h"
#include "records/user_index.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/datafiles.h"

int32_t FindUser(const std::string &name) { return FindUser(SystemConfig.UserFileBase, name); }

int ReadUser(int32_t n, UserRecord *u) { return ReadUser(&DataFiles.UserFile, n, u); }

int WriteUser(int32_t n, const UserRecord &u) { return WriteUser(&DataFiles.UserFile, n, u); }

int LoadUser() {
  SessionValues &s = SessionState;
  UserRecord u;
  if (ReadUser(s.RecordNumber, &u) != 0) {
    s.RecordNumber = -1;
    return -1;
  }
  TakeUserRecord(u);
  return 0;
}

void TakeUserRecord(const UserRecord &u) {
  SessionValues &s = SessionState;
  s.User = u;
  s.UserName = s.User.FullName;
  UnpackFlags(s.User.RegisteredMap, &s.RegisteredFlags);
  UnpackFlags(s.User.ExpiredRegisteredMap, &s.ExpiredRegisteredFlags);
  UnpackFlags(s.User.ScanMap, &s.ScanFlags);
  SetIdleStatus();
}

void PrepareUserForSave() {
  SessionValues &s = SessionState;
  s.User.FullName = UpperText(s.UserName);
  PackFlags(s.RegisteredFlags, &s.User.RegisteredMap);
  PackFlags(s.ExpiredRegisteredFlags, &s.User.ExpiredRegisteredMap);
  PackFlags(s.ScanFlags, &s.User.ScanMap);
}

void SaveUser() {
  if (SessionState.RecordNumber < 0) return;
  PrepareUserForSave();
  WriteUser(SessionState.RecordNumber, SessionState.User);
}

int32_t ClaimNewUserRecord() {
  PrepareUserForSave();
  return ClaimNewUserRecord(&DataFiles.UserFile, SessionState.User);
}

int AppendUserIndex(const std::string &name, int32_t n) {
  return AppendUserIndex(SystemConfig.UserFileBase, name, n);
}

/*
** datafiles.cpp -- OpenDataFiles.
*/
#include "startup/datafiles.h"

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/fatal.h"
#include "multinode/noderecord.h"
#include "records/config.h"

static void OpenShared(DosFile *f, const std::string &path, FileShare share, const char *failure) {
  if (FileOpen(f, path, FileAccess::ReadWrite, share, FILE_CREATE) != 0) FatalError(failure);
}

void OpenDataFiles() {
  SystemConfig.SysopNameMixed = MixedCase(SystemConfig.SysopName);

  OpenShared(&DataFiles.CallerLog, SystemConfig.CallerLogPath, FileShare::DenyWrite, "Cannot Open Caller File");
  LogEntryCount = static_cast<int32_t>(FileLength(&DataFiles.CallerLog) / CALLER_LOG_ENTRY_SIZE);

  OpenShared(&DataFiles.UserFile, SystemConfig.UserFileBase + ".DAT", FileShare::DenyNone, "Cannot Open User File");
  OpenShared(&DataFiles.NodeChat, SystemConfig.NodeChatPath, FileShare::DenyNone, "Cannot Open Node Chat File");

  /* The file feature's work buffer is a std::vector of that feature; the
  ** node keeps only the file base open at start-up. */
  DataFiles.FileBaseStem = SystemConfig.FileBasePrefix + ".";
  OpenShared(&DataFiles.FileBase, SystemConfig.FileBasePrefix + ".DAT", FileShare::DenyNone,
             "Cannot Open FileBase File");

  OpenNodeInformationFile();
}

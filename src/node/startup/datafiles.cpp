/*
** datafiles.cpp -- OpenDataFiles and the mixed-case rule for names.
*/
#include "startup/datafiles.h"

#include <cctype>

#include "multinode/noderecord.h"
#include "session/callerlog.h"
#include "startup/config.h"
#include "startup/fatal.h"

OpenDataFileSet DataFiles;

std::string MixedCase(const std::string &name) {
  std::string out = name;
  bool wordStart = true;
  for (char &c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    c = static_cast<char>(wordStart ? toupper(u) : tolower(u));
    wordStart = false;
  }
  return out;
}

static void OpenShared(DosFile *f, const std::string &path, FileShare share, const char *failure) {
  if (FileOpen(f, path, FileAccess::ReadWrite, share, FILE_CREATE) != 0) FatalError(failure);
}

void OpenDataFiles() {
  SystemConfig.SysopNameMixed = MixedCase(SystemConfig.SysopName);

  OpenShared(&DataFiles.CallerLog, SystemConfig.CallerLogPath, FileShare::DenyWrite,
             "Cannot Open Caller File");
  LogEntryCount = static_cast<int32_t>(FileLength(&DataFiles.CallerLog) / CALLER_LOG_ENTRY_SIZE);

  OpenShared(&DataFiles.UserFile, SystemConfig.UserFileBase + ".DAT", FileShare::DenyNone,
             "Cannot Open User File");
  OpenShared(&DataFiles.NodeChat, SystemConfig.NodeChatPath, FileShare::DenyNone,
             "Cannot Open Node Chat File");

  /* The file feature's work buffer is a std::vector of that feature; the
  ** node keeps only the file base open at start-up. */
  DataFiles.FileBaseStem = SystemConfig.FileBasePrefix + ".";
  OpenShared(&DataFiles.FileBase, SystemConfig.FileBasePrefix + ".DAT", FileShare::DenyNone,
             "Cannot Open FileBase File");

  OpenNodeInformationFile();
}

void CloseDataFiles() {
  FileClose(&DataFiles.CallerLog);
  FileClose(&DataFiles.UserFile);
  FileClose(&DataFiles.NodeChat);
  FileClose(&DataFiles.FileBase);
  FileClose(&DataFiles.NodeInfo);
}

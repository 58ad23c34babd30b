/*
** datafiles.h -- the shared files the node keeps open for the whole run.
**
** OpenDataFiles (startup/datafiles.h) opens them at start-up in a fixed
** order; ExitNode closes the caller log, CloseDataFiles the rest.  The
** caller log is held deny-write: each node needs its own, and a second
** node on the same log is refused.
*/
#ifndef TARN_NODE_CALL_DATAFILES_H
#define TARN_NODE_CALL_DATAFILES_H

#include <string>

#include "platform/files.h"

struct OpenDataFileSet {
  DosFile CallerLog;
  DosFile UserFile;
  DosFile NodeChat;
  DosFile FileBase;
  DosFile NodeInfo;
  DosFile NodeCall;         /* multinode/nodecall.h */
  std::string FileBaseStem; /* FileBasePrefix + "." for companion files */
};

extern OpenDataFileSet DataFiles;

/* Close every file (ExitNode closes the caller log itself first). */
void CloseDataFiles();

/* The mixed-case form of a name: the first letter of each word upper case,
** the others lower case. */
std::string MixedCase(const std::string &name);

#endif

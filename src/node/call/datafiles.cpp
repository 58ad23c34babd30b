/*
** datafiles.cpp -- the open data files of the run and the mixed-case rule
** for names.
*/
#include "call/datafiles.h"

#include "platform/text.h"

OpenDataFileSet DataFiles;

std::string MixedCase(const std::string &name) {
  std::string out = name;
  bool wordStart = true;
  for (char &c : out) {
    if (c == ' ') {
      wordStart = true;
      continue;
    }
    c = wordStart ? Cp437Upper(c) : Cp437Lower(c);
    wordStart = false;
  }
  return out;
}

void CloseDataFiles() {
  FileClose(&DataFiles.CallerLog);
  FileClose(&DataFiles.UserFile);
  FileClose(&DataFiles.NodeChat);
  FileClose(&DataFiles.FileBase);
  FileClose(&DataFiles.NodeInfo);
  FileClose(&DataFiles.NodeCall);
}

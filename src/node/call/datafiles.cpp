/*
** datafiles.cpp -- the open data files of the run and the mixed-case rule
** for names.
*/
#include "call/datafiles.h"

#include <cctype>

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

void CloseDataFiles() {
  FileClose(&DataFiles.CallerLog);
  FileClose(&DataFiles.UserFile);
  FileClose(&DataFiles.NodeChat);
  FileClose(&DataFiles.FileBase);
  FileClose(&DataFiles.NodeInfo);
}

/*
** netxchg.cpp -- the program: command line, opening the base, waiting for
** it, the ORIGIN and SYSOP files, then the import or the export.
**
**   netxchg /I|/E prefix directory [/S] [/N]
**
** It prints to standard output only and ends with 0 after a run that did
** its work, 1 otherwise.
*/
#include <strings.h>

#include <cstdio>
#include <new>

#include "netxchg.h"
#include "platform/files.h"
#include "platform/setaside.h"
#include "platform/text.h"

static const char *const USAGE = "Usage: NETXCHG [/i|/e] Tarnwick_Message_Prefix FIDO_Message_Directory [/s] [/n]\n";

/* 0 and the run filled in, or 1 for the usage message. */
static int ParseCommandLine(int argc, char **argv, NetxchgRun *run) {
  if (argc < 4) return 1;
  const char *mode = argv[1];
  if (mode[0] != '/' || mode[1] == '\0' || mode[2] != '\0') return 1;
  if (mode[1] == 'I' || mode[1] == 'i')
    run->Import = true;
  else if (mode[1] == 'E' || mode[1] == 'e')
    run->Import = false;
  else
    return 1;
  run->Prefix = argv[2];
  run->Directory = argv[3];
  for (int i = 4; i < argc; i++) {
    if (strcasecmp(argv[i], "/S") == 0) run->KeepSeenBy = true;
    if (strcasecmp(argv[i], "/N") == 0) run->KeepHighBytes = true;
  }
  return 0;
}

static void CompleteDirectory(NetxchgRun *run) {
  std::string &d = run->Directory;
  if (d.empty() || (d.back() != '\\' && d.back() != '/')) d += '\\';
}

/* The first line of a small text file into *line1 and, when line2 is not
** null, the second into *line2: each without its line end, at most width
** characters; when the file ends within its first line, *line2 is left as
** it was.  False when the file is not there. */
static bool FirstLines(const char *name, size_t width, std::string *line1, std::string *line2) {
  std::string all;
  if (!ReadWholeFile(name, &all)) return false;
  std::string *lines[2] = {line1, line2};
  size_t p = 0;
  for (std::string *out : lines) {
    if (!out) break;
    size_t end = all.find('\n', p);
    std::string line = all.substr(p, end == std::string::npos ? std::string::npos : end - p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    *out = line.substr(0, width);
    if (end == std::string::npos) break;
    p = end + 1;
  }
  return true;
}

static void ReadOriginAndSysop(NetxchgRun *run) {
  run->OriginFound = FirstLines("ORIGIN", 68, &run->Origin, nullptr);
  FirstLines("SYSOP", 25, &run->SysopBaseName, &run->SysopFidoName);
}

int main(int argc, char **argv) {
  NetxchgRun run;
  if (ParseCommandLine(argc, argv, &run) != 0) {
    fputs(USAGE, stdout);
    return NETXCHG_FAILED;
  }
  /* Before the base is opened, so that a mistyped directory creates no
  ** base; the run searches it again under the lock. */
  CompleteDirectory(&run);
  if (!ListMessageDirectory(&run)) return NETXCHG_FAILED;
  int opened = OpenMessageBase(&run.Base, run.Prefix, 1);
  if (opened == MSGBASE_DAT_FAILED) {
    fputs("Cannot Create Tarnwick Message File!\n", stdout);
    return NETXCHG_FAILED;
  }
  if (opened == MSGBASE_NDX_FAILED) {
    fputs("Cannot Open Tarnwick Message Index File!\n", stdout);
    return NETXCHG_FAILED;
  }
  if (WaitForMessageBase(&run.Base, ShowBaseLocked, nullptr) != MSGBASE_OK) {
    ShowBaseDamaged(&run);
    return NETXCHG_FAILED;
  }
  ReadOriginAndSysop(&run);
  printf("Processing Message Base: %s\n", UpperText(run.Prefix).c_str());
  fflush(stdout);
  int code = run.Import ? RunImport(&run) : RunExport(&run);
  if (code == NETXCHG_DONE) fputs("\n", stdout);
  CloseMessageBase(&run.Base);
  /* The imported files left the directory as each group went in; their
  ** space is given back in the background, once the base is free again. */
  if (run.Import) DeleteSetAsideFiles(run.RealDirectory);
  return code;
}

/*
** main.cpp -- tarnsetup, the sysop's tool that builds a ready-to-run
** system from one description and shows the system's binary files.
**
**   tarnsetup init DIR             write the demo description DIR/system.toml
**                                  and build the system from it; on a
**                                  terminal, ask for the sysop's account
**   tarnsetup build [DIR|FILE]     build or rebuild the system that DIR/system.toml
**                                  (or FILE) describes; the default is .
**   tarnsetup check [DIR|FILE]     check a description, write nothing
**   tarnsetup show [--kind K] FILE...
**                                  print binary files as readable text
**   tarnsetup user DIR NAME [--level N] [--password] [--password-stdin]
**                                  make a caller's account (the sysop's
**                                  own), or change its level or password
**   tarnsetup addfile DIR DIRID FILE [--free] [LINE...]
**                                  add one file to a file directory, with
**                                  its description lines, while nodes run
**
** Exit status: 0 done, 1 the description or a file was refused (nothing
** written), 2 the command line was wrong.
*/
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addfile.h"
#include "build.h"
#include "checklocks.h"
#include "description.h"
#include "hostkeys.h"
#include "platform/files.h"
#include "show.h"
#include "useradd.h"

extern const char *const SYSTEM_TOML_SAMPLE;

static int Usage() {
  fprintf(stderr,
          "usage: tarnsetup init DIR\n"
          "       tarnsetup build [DIR|FILE]\n"
          "       tarnsetup check [DIR|FILE]\n"
          "       tarnsetup show [--kind KIND] FILE...\n"
          "       tarnsetup user DIR NAME [--level N] [--password] [--password-stdin]\n"
          "       tarnsetup addfile DIR DIRID FILE [--free] [LINE...]\n"
          "       tarnsetup check-locks DIR [--wait SECONDS]   (on two machines at once)\n"
          "kinds: %s\n",
          ShowKindNames().c_str());
  return 2;
}

static int Fail(const std::string &message) {
  fprintf(stderr, "tarnsetup: %s\n", message.c_str());
  return 1;
}

/* Parse, build in memory, and (unless checkOnly) write. */
static int BuildFrom(const std::string &text, const std::string &file, const std::string &root, bool checkOnly) {
  SystemDescription d;
  std::string error;
  if (ParseDescription(text, file, &d, &error) != 0) return Fail(error + " (nothing was written)");
  for (const std::string &w : d.warnings) fprintf(stderr, "tarnsetup: warning: %s\n", w.c_str());
  SystemBuild b;
  if (BuildSystem(d, root, &b, &error) != 0) return Fail(error + " (nothing was written)");
  for (const std::string &w : b.warnings) fprintf(stderr, "tarnsetup: warning: %s\n", w.c_str());
  if (checkOnly) {
    printf("%s: the description is sound (%zu nodes, %zu conferences, %zu files to build)\n", file.c_str(),
           d.nodes.size(), d.conferences.size(), b.files.size());
    return 0;
  }
  std::vector<std::string> report;
  if (WriteSystem(root, b, &report, &error) != 0) return Fail(error);
  if (!d.frontEnd.Ssh.empty() && MakeHostKeys(root, &report, &error) != 0) return Fail(error);
  int made = 0, rebuilt = 0, same = 0;
  std::string kept, added;
  for (const std::string &r : report) {
    if (r.rfind("made", 0) == 0)
      made++;
    else if (r.rfind("rebuilt", 0) == 0)
      rebuilt++;
    else if (r.rfind("same", 0) == 0)
      same++;
    else if (r.rfind("added", 0) == 0)
      added += "\n  " + r.substr(8);
    else
      kept += "\n  " + r.substr(8);
  }
  printf("tarnsetup: built %s: %d files made, %d rebuilt, %d unchanged\n", root.c_str(), made, rebuilt, same);
  if (!added.empty()) printf("tarnsetup: new in the file base:%s\n", added.c_str());
  if (!kept.empty()) printf("tarnsetup: kept as they are (the system's own data):%s\n", kept.c_str());
  return 0;
}

/* This program as the sysop ran it: a path with a '/' works again from
** the same directory, a bare name is found on PATH again. */
static std::string SetupAsRun(const char *argv0) {
  return strchr(argv0, '/') ? std::string(argv0) : std::string("tarnsetup");
}

/* A path of this build, found from this program's own place in it
** (build/src/tools/tarnsetup/), shown relative to the current directory
** when it lies below it; empty when the build does not have it. */
static std::string BesideThisBuild(const std::string &fromBuild) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  std::filesystem::path want = (self.parent_path() / fromBuild).lexically_normal();
  if (!std::filesystem::exists(want, ec)) return "";
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return want.string();
  std::filesystem::path rel = want.lexically_relative(here);
  if (rel.empty() || *rel.begin() == "..") return want.string();
  return rel.string();
}

/* How to start the board of dir (the front end, which runs every node)
** and node 1 alone, as commands that work from here as printed. */
static void PrintStartHint(const std::string &dir) {
  std::string tarnd = BesideThisBuild("../../frontend/tarnd");
  if (!tarnd.empty()) printf("Start the board with: %s %s\n", tarnd.c_str(), dir.c_str());
  std::string tarn = BesideThisBuild("../../node/tarn");
  std::string loop = BesideThisBuild("../../../../scripts/node-loop.sh");
  if (!tarn.empty() && tarn[0] != '/') tarn = std::filesystem::absolute(tarn).lexically_normal().string();
  if (tarn.empty()) tarn = "tarn";
  if (loop.empty()) {
    printf("Start node 1 with: cd %s/node1 && %s\n", dir.c_str(), tarn.c_str());
    return;
  }
  printf("Start node 1 with: sh %s %s/node1\n", loop.c_str(), dir.c_str());
  printf("  (or the node program alone: cd %s/node1 && %s)\n", dir.c_str(), tarn.c_str());
}

static int Init(const std::string &dir, const std::string &setup) {
  std::string file = dir + "/" + DESCRIPTION_NAME;
  if (FileExists(file)) return Fail(file + " exists already: edit it and run tarnsetup build " + dir);
  /* Build first: a sample that does not build writes nothing at all. */
  SystemDescription d;
  std::string error;
  if (ParseDescription(SYSTEM_TOML_SAMPLE, file, &d, &error) != 0) return Fail("the demo description: " + error);
  if (MakeDirectories(dir) != 0) return Fail("cannot make " + dir + ": " + strerror(errno));
  if (WriteReplacing(file, SYSTEM_TOML_SAMPLE, FILE_MODE_READ) != 0)
    return Fail("cannot write " + file + ": " + strerror(errno));
  printf("tarnsetup: wrote %s, the description of the demo system\n", file.c_str());
  int r = BuildFrom(SYSTEM_TOML_SAMPLE, file, dir, false);
  if (r == 0) {
    /* On a terminal the sysop is asked at once, so that he can log on
    ** at the first node he starts. */
    bool made = isatty(0) && isatty(1) && AskSysopAccount(dir) == 0;
    std::string hint = made ? "" : SysopAccountHint(dir, setup);
    if (!hint.empty()) printf("%s\n", hint.c_str());
    PrintStartHint(dir);
  }
  return r;
}

static int Build(const std::string &arg, bool checkOnly) {
  std::string root, file;
  LocateSystem(arg, &root, &file);
  std::string text;
  if (!ReadWholeFile(file, &text)) return Fail("cannot read " + file);
  return BuildFrom(text, file, root, checkOnly);
}

static int Show(int argc, char **argv) {
  std::string kind;
  std::vector<std::string> files;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--kind" && i + 1 < argc) {
      kind = argv[++i];
    } else if (a.rfind("--kind=", 0) == 0) {
      kind = a.substr(7);
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return Usage();
  int status = 0;
  for (size_t i = 0; i < files.size(); i++) {
    std::string out, error;
    if (ShowFile(files[i], kind, &out, &error) != 0) {
      Fail(error);
      status = 1;
      continue;
    }
    if (i) printf("\n");
    fputs(out.c_str(), stdout);
  }
  return status;
}

int main(int argc, char **argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "init" && argc == 3) return Init(argv[2], SetupAsRun(argv[0]));
  if ((command == "build" || command == "check") && argc <= 3)
    return Build(argc == 3 ? argv[2] : ".", command == "check");
  if (command == "show") return Show(argc - 2, argv + 2);
  if (command == "user") return UserCommand(argc - 2, argv + 2);
  if (command == "addfile") return AddFileCommand(argc - 2, argv + 2);
  if (command == "check-locks") return CheckLocksCommand(argc - 2, argv + 2);
  return Usage();
}

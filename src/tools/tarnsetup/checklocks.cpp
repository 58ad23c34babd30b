/*
** checklocks.cpp -- tarnsetup check-locks: two runs, one on each machine,
** take turns holding the board's locks in the shared data directory while
** the other tries them, and each says plainly which lock its mount kept
** and which it did not.
**
** The locks tried are the ones the nodes rely on:
**   share mode     a file opened for writing deny-write (a node's caller
**                  log): a second writer is refused, a reader is not
**   region lock    bytes of a file locked (the user file's records, the
**                  node information file): the same bytes are refused to
**                  the other machine, other bytes are not
**   message base   the lock protocol of a message base: while one holds
**                  its header, the other cannot read the header or lock it
**   release        once the holder lets go, the other gets every one
**
** The two runs meet in DATA/LOCKCHECK/ through files made with O_EXCL:
** the first run to make FIRST holds first.  Each step is a file the other
** waits for (an open, not a stat, so that a network file system's
** attribute cache does not hide it).
*/
#include "checklocks.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "build.h"
#include "description.h"
#include "platform/files.h"
#include "records/msgbase.h"

namespace {

const int DEFAULT_WAIT_SECONDS = 300;

struct Run {
  std::string dir; /* DATA/LOCKCHECK */
  int role = 0;    /* 1: holds first; 2: tries first */
  int waitSeconds = DEFAULT_WAIT_SECONDS;
  std::vector<std::string> failed;
  int checks = 0;
};

std::string Path(const Run &r, const std::string &name) { return r.dir + "/" + name; }

bool Make(const Run &r, const std::string &name) {
  int fd = open(Path(r, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  char host[256] = "?";
  gethostname(host, sizeof host - 1);
  std::string who = std::string(host) + " " + std::to_string(getpid()) + "\n";
  ssize_t ignored = write(fd, who.data(), who.size());
  (void)ignored;
  fsync(fd);
  close(fd);
  return true;
}

bool Exists(const Run &r, const std::string &name) {
  int fd = open(Path(r, name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

/* Wait for the other run's step; false when it never comes. */
bool Await(const Run &r, const std::string &name) {
  for (int i = 0; i < r.waitSeconds * 10; i++) {
    if (Exists(r, name)) return true;
    usleep(100000);
  }
  fprintf(stderr, "tarnsetup: check-locks: the other machine never reached \"%s\" in %d seconds\n", name.c_str(),
          r.waitSeconds);
  return false;
}

void Expect(Run *r, bool kept, const std::string &what) {
  r->checks++;
  printf("  %-58s %s\n", what.c_str(), kept ? "kept" : "NOT KEPT");
  if (!kept) r->failed.push_back(what);
}

/* -------------------------------------------------------- the locks */

struct Held {
  DosFile shared, region;
  MessageBase base;
};

/* Take every lock; false (with the reason) when even that fails here. */
bool Hold(Run *r, Held *h) {
  bool ok = FileOpen(&h->shared, Path(*r, "SHARED.DAT"), FileAccess::Write, FileShare::DenyWrite, FILE_CREATE) == 0;
  Expect(r, ok, "share mode: this machine opens a file deny-write");
  ok = FileOpen(&h->region, Path(*r, "REGION.DAT"), FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) == 0 &&
       FileLockRegion(&h->region, 0, 64) == 0;
  Expect(r, ok, "region lock: this machine locks bytes 0-63");
  ok = OpenMessageBase(&h->base, Path(*r, "MSGS"), 1) == MSGBASE_OK &&
       AcquireMessageBase(&h->base, nullptr, nullptr) == MSGBASE_OK;
  Expect(r, ok, "message base: this machine takes the base's lock");
  return r->failed.empty();
}

void Release(Held *h) {
  UnlockMessageBase(&h->base);
  CloseMessageBase(&h->base);
  FileUnlockRegion(&h->region, 0, 64);
  FileClose(&h->region);
  FileClose(&h->shared);
}

/* While the other machine holds everything. */
void TryHeld(Run *r) {
  DosFile f;
  bool refused = FileOpen(&f, Path(*r, "SHARED.DAT"), FileAccess::Write, FileShare::DenyWrite, 0) != 0;
  if (!refused) FileClose(&f);
  Expect(r, refused, "share mode: a second writer is refused");
  bool read = FileOpen(&f, Path(*r, "SHARED.DAT"), FileAccess::Read, FileShare::DenyNone, 0) == 0;
  if (read) FileClose(&f);
  Expect(r, read, "share mode: a reader is let in");

  DosFile region;
  bool opened = FileOpen(&region, Path(*r, "REGION.DAT"), FileAccess::ReadWrite, FileShare::DenyNone, 0) == 0;
  bool lockRefused = opened && FileLockRegion(&region, 16, 8) != 0;
  Expect(r, lockRefused, "region lock: the other machine's bytes are refused");
  Expect(r, opened && FileRegionHeldByOther(&region, 0, 64), "region lock: they show as held by another");
  bool other = opened && FileLockRegion(&region, 64, 64) == 0;
  if (other) FileUnlockRegion(&region, 64, 64);
  Expect(r, other, "region lock: other bytes of the file are free");
  if (opened) FileClose(&region);

  MessageBase b;
  bool baseOpen = OpenMessageBase(&b, Path(*r, "MSGS"), 1) == MSGBASE_OK;
  Expect(r, baseOpen && ReadBaseHeader(&b) != MSGBASE_OK, "message base: its header cannot be read while held");
  bool baseRefused = baseOpen && LockMessageBase(&b) != MSGBASE_OK;
  if (baseOpen && !baseRefused) UnlockMessageBase(&b);
  Expect(r, baseRefused, "message base: its lock is refused while held");
  if (baseOpen) CloseMessageBase(&b);
}

/* Once the other machine has let go. */
void TryReleased(Run *r) {
  Held h;
  bool shared = FileOpen(&h.shared, Path(*r, "SHARED.DAT"), FileAccess::Write, FileShare::DenyWrite, 0) == 0;
  Expect(r, shared, "release: the file opens deny-write here now");
  bool region = FileOpen(&h.region, Path(*r, "REGION.DAT"), FileAccess::ReadWrite, FileShare::DenyNone, 0) == 0 &&
                FileLockRegion(&h.region, 0, 64) == 0;
  Expect(r, region, "release: the bytes lock here now");
  bool base = OpenMessageBase(&h.base, Path(*r, "MSGS"), 1) == MSGBASE_OK &&
              AcquireMessageBase(&h.base, nullptr, nullptr) == MSGBASE_OK;
  Expect(r, base, "release: the message base's lock is taken here now");
  Release(&h);
}

/* ------------------------------------------------------- the turns */

/* This machine holds; the other tries.  The step files are named by the
** holder's role. */
bool HoldTurn(Run *r, int holder) {
  std::string n = std::to_string(holder);
  Held h;
  Hold(r, &h);
  Make(*r, "HELD." + n);
  bool ok = Await(*r, "TRIED." + n);
  Release(&h);
  Make(*r, "RELEASED." + n);
  return ok && Await(*r, "DONE." + n);
}

bool TryTurn(Run *r, int holder) {
  std::string n = std::to_string(holder);
  if (!Await(*r, "HELD." + n)) return false;
  TryHeld(r);
  Make(*r, "TRIED." + n);
  if (!Await(*r, "RELEASED." + n)) return false;
  TryReleased(r);
  Make(*r, "DONE." + n);
  return true;
}

/* The data directory of the system in dir, from its description. */
int DataDirectory(const std::string &dir, std::string *out, std::string *error) {
  std::string root, file, text;
  LocateSystem(dir, &root, &file);
  if (!ReadWholeFile(file, &text)) {
    *error = file + ": cannot be read";
    return -1;
  }
  SystemDescription d;
  if (ParseDescription(text, file, &d, error) != 0) return -1;
  *out = !d.DataDir.value.empty() && d.DataDir.value[0] == '/' ? d.DataDir.value : root + "/" + d.DataDir.value;
  return 0;
}

/* Take the role: the first run to make FIRST holds first.  A FIRST older
** than an hour is an earlier check that never finished. */
void TakeRole(Run *r) {
  if (Make(*r, "FIRST")) {
    r->role = 1;
    return;
  }
  struct stat st;
  if (stat(Path(*r, "FIRST").c_str(), &st) == 0 && time(nullptr) - st.st_mtime > 3600) {
    for (const char *stale : {"FIRST", "SECOND"}) unlink(Path(*r, stale).c_str());
    if (Make(*r, "FIRST")) {
      r->role = 1;
      return;
    }
  }
  r->role = Make(*r, "SECOND") ? 2 : 0;
}

/* The second run, at the end, leaves the directory as it found it. */
void Clean(const Run &r) {
  for (const char *n : {"FIRST", "SECOND", "SHARED.DAT", "REGION.DAT", "MSGS.DAT", "MSGS.NDX"})
    unlink(Path(r, n).c_str());
  for (int h = 1; h <= 2; h++)
    for (const char *step : {"HELD.", "TRIED.", "RELEASED.", "DONE."})
      unlink(Path(r, step + std::to_string(h)).c_str());
  rmdir(r.dir.c_str());
}

}  // namespace

int CheckLocksCommand(int argc, char **argv) {
  Run r;
  std::string dir;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--wait" && i + 1 < argc && atoi(argv[i + 1]) > 0) {
      r.waitSeconds = atoi(argv[++i]);
    } else if (dir.empty() && a[0] != '-') {
      dir = a;
    } else {
      fprintf(stderr,
              "usage: tarnsetup check-locks DIR [--wait SECONDS]\n"
              "  run it on two machines at once against the one shared system directory\n");
      return 2;
    }
  }
  if (dir.empty()) dir = ".";
  std::string data, error;
  if (DataDirectory(dir, &data, &error) != 0) {
    fprintf(stderr, "tarnsetup: %s\n", error.c_str());
    return 1;
  }
  r.dir = data + "/LOCKCHECK";
  if (mkdir(r.dir.c_str(), 0770) != 0 && errno != EEXIST) {
    fprintf(stderr, "tarnsetup: %s: %s\n", r.dir.c_str(), strerror(errno));
    return 1;
  }
  TakeRole(&r);
  if (r.role == 0) {
    fprintf(stderr, "tarnsetup: %s: two checks are running already (remove the directory if they are not)\n",
            r.dir.c_str());
    return 1;
  }
  printf("tarnsetup: checking the locks of %s with the other machine (this one %s first)\n", data.c_str(),
         r.role == 1 ? "holds" : "tries");
  fflush(stdout);
  bool met = r.role == 1 ? HoldTurn(&r, 1) && TryTurn(&r, 2) : TryTurn(&r, 1) && HoldTurn(&r, 2);
  /* The second run leaves the directory as it found it; so does a run
  ** whose partner never came, so that the next check starts afresh. */
  if (r.role == 2 || !met) Clean(r);
  if (!met) return 1;
  if (r.failed.empty()) {
    printf("tarnsetup: every lock the board relies on was kept (%d checks)\n", r.checks);
    return 0;
  }
  printf("tarnsetup: %zu of %d checks failed; this mount cannot share a board:\n", r.failed.size(), r.checks);
  for (const std::string &f : r.failed) printf("  %s\n", f.c_str());
  return 1;
}

/*
** transfer.cpp -- RunTransfer: the transfer program and the loop that
** carries its data stream.  See transfer.h.
**
** Each pass does everything that is ready (the program's data to the
** caller, the caller's data to the program, its progress lines to the
** local screen, the checks) and then blocks until the program or the
** line can bring something, or WAIT_PASS_MS passes.
*/
#include "files/transfer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "call/state.h"
#include "info/infotext.h"
#include "lifecycle/timelimits.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "platform/serial.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"

/* The program's data goes to the caller in blocks of up to BLOCK bytes:
** what its output holds is read until nothing more waits, then sent in
** one write.  A pass sends up to PASS_BLOCKS blocks before the checks
** come round again. */
static const size_t BLOCK = 262144;
static const int PASS_BLOCKS = 4;

/* The caller's data is read a block at a time too. */
static const size_t CHUNK = 65536;

/* What the caller has sent and the program has not taken yet, at most. */
static const size_t PENDING_MAX = 1 << 20;

/* Eight CAN and eight backspaces: every protocol of lrzsz stops on it. */
static const char CANCEL_SEQUENCE[] = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

static const int STOP_GRACE_MS = 1000;

static int watched[2] = {-1, -1};

static int ProgramDescriptors(int *fds, int max) {
  int n = 0;
  for (int fd : watched)
    if (fd >= 0 && n < max) fds[n++] = fd;
  return n;
}

/* However the transfer ends, the line is itself again and the program is
** gone.  The sysop's keys wait for the prompt after it: the program's
** stream is the caller's alone. */
struct RunningTransfer {
  LocalKeysHeld keysHeld;
  PipedProgram program;
  RunningTransfer() {
    SetSerialTransparent(1);
    SetWaitSource(WAIT_SOURCE_DOOR, ProgramDescriptors);
  }
  ~RunningTransfer() {
    SetWaitSource(WAIT_SOURCE_DOOR, nullptr);
    watched[0] = watched[1] = -1;
    ProgramClose(&program);
    SetSerialTransparent(0);
  }
};

/* The names of "Sending: NAME" and "Receiving: NAME" lines of the log. */
static void NoteFiles(const std::string &log, size_t from, std::vector<std::string> *files) {
  static const char *const MARKS[] = {"Sending: ", "Receiving: "};
  size_t lineStart = from == 0 ? std::string::npos : log.find_last_of("\r\n", from - 1);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  for (size_t at = lineStart; at < log.size();) {
    size_t end = log.find_first_of("\r\n", at);
    if (end == std::string::npos) break; /* the rest of the line is to come */
    std::string line = log.substr(at, end - at);
    for (const char *mark : MARKS) {
      std::string m = mark;
      if (line.compare(0, m.size(), m) == 0 && line.size() > m.size()) files->push_back(line.substr(m.size()));
    }
    at = end + 1;
  }
}

/* One block of the program's data: what waits, read until nothing more
** does or the block is full.  The count; *open false once the output is
** closed. */
static size_t ReadBlock(RunningTransfer *t, char *block, bool *open) {
  size_t have = 0;
  while (have < BLOCK) {
    long n = ProgramRead(t->program.output, block + have, BLOCK - have);
    if (n < 0) *open = false;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  return have;
}

/* The program's data to the caller: false once its output is closed. */
static bool PassData(RunningTransfer *t, bool *moved) {
  static char block[BLOCK];
  bool open = true;
  for (int i = 0; i < PASS_BLOCKS && open; i++) {
    size_t n = ReadBlock(t, block, &open);
    if (n == 0) break;
    SendRemoteBytes(block, n);
    *moved = true;
    if (n < BLOCK || CarrierLost()) break;
  }
  return open;
}

/* The caller's data to the program, as far as it takes it. */
static void PassCallerData(RunningTransfer *t, std::string *pending, bool *moved) {
  char buf[CHUNK];
  for (int i = 0; i < PASS_BLOCKS && pending->size() < PENDING_MAX; i++) {
    size_t n = ReadRemoteBytes(buf, sizeof buf);
    if (n == 0) break;
    pending->append(buf, n);
    *moved = true;
  }
  if (pending->empty()) return;
  long w = ProgramWrite(&t->program, pending->data(), pending->size());
  if (w < 0 || static_cast<size_t>(w) == pending->size())
    pending->clear();
  else if (w > 0)
    pending->erase(0, static_cast<size_t>(w));
}

/* The program's progress lines to the local screen and the log: false
** once its error output is closed. */
static bool PassProgress(RunningTransfer *t, TransferResult *r) {
  char buf[4096];
  for (int i = 0; i < PASS_BLOCKS; i++) {
    long n = ProgramRead(t->program.errors, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) break;
    size_t from = r->log.size();
    r->log.append(buf, static_cast<size_t>(n));
    NoteFiles(r->log, from, &r->files);
    LocalWrite(std::string(buf, static_cast<size_t>(n)));
  }
  return true;
}

/* Stop the program and tell the caller's side to stop as well. */
static void Abort(RunningTransfer *t, bool callerThere) {
  ProgramStop(&t->program, STOP_GRACE_MS);
  if (callerThere) SendRemoteBytes(CANCEL_SEQUENCE, sizeof CANCEL_SEQUENCE - 1);
}

TransferResult RunTransfer(const std::vector<std::string> &argv, const std::string &dir) {
  TransferResult r;
  RunningTransfer t;
  std::string error;
  std::vector<std::string> env = {"LC_ALL=C", "LANG=C"};
  if (ProgramStart(argv, dir, env, &t.program, &error) != 0) return r;
  r.started = 1;
  watched[0] = t.program.output;
  watched[1] = t.program.errors;
  while (TakeTypeAhead() >= 0) {
  } /* keys typed before the transfer are not data */
  std::string pending;
  bool dataOpen = true, progressOpen = true;
  int64_t lastMove = MonotonicMs();
  for (;;) {
    bool moved = false;
    if (dataOpen && !(dataOpen = PassData(&t, &moved))) watched[0] = -1;
    PassCallerData(&t, &pending, &moved);
    if (progressOpen && !(progressOpen = PassProgress(&t, &r))) watched[1] = -1;
    if (CarrierLost()) {
      r.carrierLost = 1;
      Abort(&t, false);
      break;
    }
    if (MinutesLeftQuietly() <= 0) {
      r.timeUp = 1;
      Abort(&t, true);
      break;
    }
    int64_t now = MonotonicMs();
    if (moved) lastMove = now;
    if (now - lastMove > int64_t{TRANSFER_IDLE_SECONDS} * 1000) {
      r.idle = 1;
      Abort(&t, true);
      break;
    }
    if (!dataOpen && ProgramEnded(&t.program)) {
      /* Everything it wrote is in the pipe now, its last words too (why
      ** it failed): read to the end, or to what a program it left
      ** behind still holds open. */
      while (progressOpen) {
        size_t had = r.log.size();
        progressOpen = PassProgress(&t, &r) && r.log.size() > had;
      }
      break;
    }
    if (!moved) WaitForActivity(WAIT_PASS_MS);
  }
  ProgramEnded(&t.program);
  r.status = t.program.exited ? t.program.status : -1;
  NoteFiles(r.log + "\n", r.log.size(), &r.files);
  return r;
}

bool TransferCompleted(const TransferResult &r) {
  return r.started && r.status == 0 && !r.carrierLost && !r.timeUp && !r.idle;
}

std::vector<std::string> CompletedFiles(const TransferResult &r) {
  std::vector<std::string> done;
  if (TransferCompleted(r)) return r.files;
  for (size_t i = 0; i + 1 < r.files.size(); i++) done.push_back(r.files[i]);
  return done;
}

/* ------------------------------------------------ around a transfer */

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* Remove p and everything in it, never following a link out of it. */
static void RemoveTree(const std::string &p) {
  DIR *d = opendir(p.c_str());
  if (!d) return;
  while (struct dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string full = p + "/" + n;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      RemoveTree(full);
    else
      unlink(full.c_str());
  }
  closedir(d);
  rmdir(p.c_str());
}

TransferDirectory::TransferDirectory(const std::string &parent, const std::string &purpose) {
  std::string p = parent + "/." + purpose + "-" + SystemConfig.NodeNumberText + "-" + std::to_string(getpid());
  RemoveTree(p);
  if (mkdir(p.c_str(), 0700) == 0) path = p;
}

TransferDirectory::~TransferDirectory() {
  if (!path.empty()) RemoveTree(path);
}

TransferStatus::TransferStatus() { WriteOwnStatus('i'); }
TransferStatus::~TransferStatus() {
  if (!Connection.EndingCall) WriteOwnStatus(IdleStatus());
}

void ReportTransfer(const TransferResult &r, size_t done, size_t wanted) {
  PrintNewlines(1);
  if (r.carrierLost) EndForCarrierLoss();
  if (!r.started)
    Say(COLOR_RED, 1, "Sorry, the Transfer Program cannot be Started!");
  else if (r.timeUp)
    Say(COLOR_RED, 1, "Transfer Stopped: your Time is Up!");
  else if (r.idle)
    Say(COLOR_RED, 1, "Transfer Stopped: Nothing Moved for " + std::to_string(TRANSFER_IDLE_SECONDS) + " Seconds.");
  else if (done == wanted && r.status == 0)
    Say(COLOR_GREEN, 1, "Transfer Successful.");
  else
    Say(COLOR_RED, 1, "Transfer Aborted.");
  Say(COLOR_CYAN, 1, std::to_string(done) + " of " + std::to_string(wanted) + " File(s) Transferred.");
}

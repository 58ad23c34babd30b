/*
** upload.cpp -- U: files received into a private directory beside the
** upload directory, checked, described by the caller, and only then
** moved into the upload directory with their file base record and index
** entry.  See upload.h.
**
** Invariants:
**   1. Nothing a transfer left half done, and nothing refused, stays on
**      disk: the receiving directory is emptied and removed however the
**      upload ends (the end of the call included).
**   2. A file joins the upload directory under its safe name without
**      replacing anything there (a link that fails on an existing name),
**      and its record is appended and indexed under the file base's lock
**      (AddFileRecord), which refuses a name another node or tarnsetup
**      added meanwhile; a record that cannot be written takes the file
**      back out.
**   3. Only files that joined are counted (UploadCount, UploadKTotal) and
**      logged.
*/
#include "files/upload.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "files/archive.h"
#include "files/download.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "files/protocols.h"
#include "files/transfer.h"
#include "info/filebase.h"
#include "info/infotext.h"
#include "lifecycle/timelimits.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* ------------------------------------------------------------ names */

std::string SafeUploadName(const std::string &sent) { return SafeFileName(sent); }

/* Bytes free for the caller on the disk of dir, -1 when unknown. */
static int64_t FreeBytes(const std::string &dir) {
  struct statvfs v;
  if (statvfs(dir.c_str(), &v) != 0) return -1;
  return static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
}

/* A failed transfer that ran out of room: the program said so (ENOSPC's
** text in the C locale it runs in), or the disk is still full of what it
** left. */
static bool RanOutOfRoom(const TransferResult &r, const std::string &receiving) {
  if (r.log.find("No space left on device") != std::string::npos) return true;
  int64_t left = FreeBytes(receiving);
  return left >= 0 && left < UPLOAD_DISK_RESERVE;
}

/* ---------------------------------------------------- one received file */

/* Why a received file (as sent, at path) cannot join; "" when it can,
** with its safe name in *name. */
static std::string Refusal(const std::string &sent, const std::string &path, const FileDirRecord &dir,
                           std::string *name) {
  *name = SafeUploadName(sent);
  if (name->empty() || sent.find('/') != std::string::npos || sent == "..")
    return "Refused: " + sent + " is no File Name.";
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "Refused: " + *name + " did not Arrive Whole.";
  if (st.st_size == 0) return "Refused: " + *name + " is Empty.";
  if (st.st_size > UPLOAD_MAX_BYTES || st.st_size > INT32_MAX)
    return "Refused: " + *name + " is Larger than " + std::to_string(UPLOAD_MAX_BYTES >> 20) + " MB.";
  FileBaseRecord existing;
  if (FindFileRecord(*name, 0, &existing) >= 0 || !FileOnDisk(dir, *name).empty())
    return "Refused: Duplicate File Name " + *name + ".";
  ArchiveStatus a = TestArchive(path);
  if (a == ArchiveStatus::Damaged || a == ArchiveStatus::TooBig)
    return "Refused: " + *name + ": " + ArchiveStatusText(a);
  if (a == ArchiveStatus::Sound) Say(COLOR_GREEN, 1, *name + ": " + ArchiveStatusText(a));
  return "";
}

/* Describe, place and record one file: true when it joined. */
static bool AddUpload(const std::string &path, const std::string &name, const FileDirRecord &dir,
                      const std::string &dirPath, const TransferProtocol &p) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  FileBaseRecord r;
  r.FileName = name;
  r.FileSize = static_cast<int32_t>(st.st_size);
  r.UploadedBy = Caller.UserName;
  r.UploadDate = CallTime.Today;
  r.DirId = dir.DirId;
  PrintNewlines(1);
  EnterDescription(&r);

  std::string target = dirPath + "/" + name;
  if (link(path.c_str(), target.c_str()) != 0) {
    Say(COLOR_RED, 1, "Refused: Duplicate File Name " + name + ".");
    return false;
  }
  int32_t n = AddFileRecord(r);
  if (n < 0) {
    unlink(target.c_str());
    if (n == FILEBASE_DUPLICATE)
      Say(COLOR_RED, 1, "Refused: Duplicate File Name " + name + ".");
    else
      Say(COLOR_RED, 1, "Sorry, the File Base cannot be Written: " + name + " not Added.");
    return false;
  }
  UserRecord &u = Caller.User;
  if (u.UploadCount < INT16_MAX) u.UploadCount++;
  u.UploadKTotal += ChargedK(r.FileSize);
  LogCaller(0, "Uploaded: " + name + " (" + std::string(1, p.letter) + ")");
  Say(COLOR_GREEN, 1, name + " Added to " + dir.Title + ". Thank you!");
  return true;
}

/* ---------------------------------------------------------------- U */

int CommandUpload() {
  TransferStatus status;
  PrintNewlines(1);
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(Caller.CurrentConference);
  int up = UploadDirIndex(dirs);
  std::string dirPath = up < 0 ? "" : RealDirectory(dirs[static_cast<size_t>(up)]);
  if (dirPath.empty()) {
    Say(COLOR_RED, 2, "Sorry, this Conference takes no Uploads.");
    return 1;
  }
  const FileDirRecord &dir = dirs[static_cast<size_t>(up)];
  int64_t free = FreeBytes(dirPath);
  if (free >= 0 && free < UPLOAD_DISK_RESERVE + UPLOAD_MAX_BYTES / 16) {
    Say(COLOR_RED, 2, "Sorry, the Upload Directory is Full!");
    return 1;
  }
  const TransferProtocol *p = ProtocolForTransfer();
  if (!p) return 1;
  std::string named;
  if (p->receiveNeedsName) {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    InputLine(12, 12, 0, "File Name to Upload, (Enter)=none", nullptr);
    named = SafeUploadName(Term.InputBuffer);
    if (named.empty()) return 1;
  }
  TransferDirectory receiving(dirPath, "receiving");
  if (receiving.path.empty()) {
    Say(COLOR_RED, 2, "Sorry, the Upload Directory cannot be Written!");
    return 1;
  }
  PrintNewlines(1);
  Say(COLOR_YELLOW, 1, "Receiving with " + std::string(p->name) + ".");
  Say(COLOR_YELLOW, 1, "Start your upload now (Ctrl-X several times aborts).");
  std::vector<std::string> argv;
  for (const char *const *a = p->receive; *a; a++) argv.push_back(*a);
  if (!named.empty()) {
    argv.push_back("--");
    argv.push_back(named);
  }
  TransferResult r = RunTransfer(argv, receiving.path);
  std::vector<std::string> done = CompletedFiles(r);
  if (!named.empty()) done = TransferCompleted(r) ? std::vector<std::string>{named} : std::vector<std::string>{};
  if (r.carrierLost) done.clear(); /* nobody is there to describe them */
  ReportTransfer(r, done.size(), r.files.size() > done.size() ? r.files.size() : done.size());
  if (!TransferCompleted(r) && !r.carrierLost && RanOutOfRoom(r, receiving.path))
    Say(COLOR_RED, 1, "Sorry, the Upload Directory is Full: the File that did not Fit is not Kept.");

  for (const std::string &sent : done) {
    std::string name, path = receiving.path + "/" + sent;
    std::string refusal = Refusal(sent, path, dir, &name);
    if (!refusal.empty()) {
      Say(COLOR_RED, 1, refusal);
      continue;
    }
    AddUpload(path, name, dir, dirPath, *p);
  }
  return 1;
}

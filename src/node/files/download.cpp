/*
** download.cpp -- D: the batch checked against the caller's limits, sent
** with the chosen protocol, and the files that arrived charged.  See
** download.h.
**
** Invariants:
**   1. Only a file the transfer program finished is charged (counted in
**      DownloadCount, DownloadKTotal and DownloadKToday) and logged; a
**      transfer cut off charges nothing for the file it was sending.
**   2. A file is sent from inside its directory only (filearea.h).
*/
#include "files/download.h"

#include "call/callerlog.h"
#include "call/state.h"
#include "files/batch.h"
#include "files/filearea.h"
#include "files/filecommands.h"
#include "files/protocols.h"
#include "files/transfer.h"
#include "info/infotext.h"
#include "lifecycle/timelimits.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

int32_t ChargedK(int64_t bytes) { return static_cast<int32_t>((bytes + 1023) / 1024); }

std::string DownloadRefusal(int files, int64_t bytes, int chargedFiles, int64_t chargedBytes) {
  const UserRecord &u = Caller.User;
  int32_t k = ChargedK(chargedBytes);
  if (chargedFiles > 0 && Caller.DownloadFileRatio > 0 &&
      static_cast<int64_t>(u.DownloadCount) + chargedFiles >
          static_cast<int64_t>(u.UploadCount) * Caller.DownloadFileRatio)
    return "Sorry, your Download/Upload File Ratio would be Exceeded!";
  if (chargedFiles > 0 && Caller.DownloadKRatio > 0 && u.DownloadKTotal + k > u.UploadKTotal * Caller.DownloadKRatio)
    return "Sorry, your Download/Upload K Ratio would be Exceeded!";
  if (chargedFiles > 0 && static_cast<int64_t>(u.DownloadKToday) + k > Caller.DailyDownloadK)
    return "Sorry, your Daily Download Limit of " + std::to_string(Caller.DailyDownloadK) + "K would be Exceeded!";
  if (files > 0 && TransferSeconds(bytes) > static_cast<int64_t>(MinutesLeftQuietly()) * 60)
    return "Sorry, not Enough Time Left for this Download!";
  return "";
}

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* A file to send: its batch entry and its path on disk. */
struct Outgoing {
  FlaggedFile flagged;
  std::string path;
};

/* The batch files the caller may download now, each refused one told
** and left out of the batch. */
static std::vector<Outgoing> CheckedBatch() {
  std::vector<FileDirRecord> dirs = ConferenceFileDirs(Caller.CurrentConference);
  std::vector<Outgoing> out;
  std::vector<FlaggedFile> kept;
  for (const FlaggedFile &f : FileArea.batch) {
    const FileDirRecord *dir = DirOfRecord(dirs, f.file);
    std::string path = dir ? FileOnDisk(*dir, f.file.FileName) : "";
    if (path.empty()) {
      Say(COLOR_RED, 1, f.file.FileName + " is Not Available in this Conference.");
      continue;
    }
    if (Caller.User.SecurityLevel < dir->DownloadLevel) {
      Say(COLOR_RED, 1, "Insufficient Security to Download " + f.file.FileName + "!");
      continue;
    }
    kept.push_back(f);
    out.push_back({f, path});
  }
  FileArea.batch = kept;
  return out;
}

/* The last part of a path. */
static std::string BaseName(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* Charge and log a file that arrived, and take it out of the batch. */
static void ChargeSent(const Outgoing &o, const TransferProtocol &p) {
  UserRecord &u = Caller.User;
  if (!o.flagged.file.FreeFile) {
    int32_t k = ChargedK(o.flagged.file.FileSize);
    if (u.DownloadCount < INT16_MAX) u.DownloadCount++;
    u.DownloadKTotal += k;
    u.DownloadKToday += k;
  }
  LogCaller(0, "Downloaded: " + o.flagged.file.FileName + " (" + std::string(1, p.letter) + ")");
  for (size_t i = 0; i < FileArea.batch.size(); i++)
    if (FileArea.batch[i].record == o.flagged.record) {
      FileArea.batch.erase(FileArea.batch.begin() + static_cast<long>(i));
      break;
    }
}

int CommandDownload() {
  TransferStatus status;
  PrintNewlines(1);
  std::vector<std::string> words;
  for (int i = 1; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  if (!words.empty()) FlagNamedFiles(words);
  if (FileArea.batch.empty()) {
    SetColor(COLOR_YELLOW);
    InputLine(60, 0, 0, "File Name(s) to Download, (Enter)=none", nullptr);
    words.clear();
    for (int i = 0; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
    if (words.empty()) return 1;
    FlagNamedFiles(words);
  }
  std::vector<Outgoing> files = CheckedBatch();
  ShowBatch();
  if (files.empty()) return 1;

  int64_t bytes = 0, chargedBytes = 0;
  int charged = 0;
  for (const Outgoing &o : files) {
    bytes += o.flagged.file.FileSize;
    if (!o.flagged.file.FreeFile) {
      charged++;
      chargedBytes += o.flagged.file.FileSize;
    }
  }
  std::string refusal = DownloadRefusal(static_cast<int>(files.size()), bytes, charged, chargedBytes);
  if (!refusal.empty()) {
    PrintNewlines(1);
    Say(COLOR_RED, 2, refusal);
    return 1;
  }
  const TransferProtocol *p = ProtocolForTransfer();
  if (!p) return 1;
  if (!p->batch && files.size() > 1) {
    PrintNewlines(1);
    Say(COLOR_RED, 2, std::string(p->name) + " sends One File at a Time: flag only one.");
    return 1;
  }
  PrintNewlines(1);
  Say(COLOR_YELLOW, 1, "Sending " + std::to_string(files.size()) + " File(s) with " + p->name + ".");
  Say(COLOR_YELLOW, 1, "Start your download now (Ctrl-X several times aborts).");

  std::vector<std::string> argv;
  for (const char *const *a = p->send; *a; a++) argv.push_back(*a);
  for (const Outgoing &o : files) argv.push_back(o.path);
  TransferResult r = RunTransfer(argv, "/");

  /* XMODEM names no file: the one file arrived when the program says so. */
  std::vector<std::string> done = CompletedFiles(r);
  if (!p->batch && TransferCompleted(r)) done = {BaseName(files[0].path)};
  size_t sent = 0;
  for (const Outgoing &o : files)
    for (const std::string &name : done)
      if (name == BaseName(o.path)) {
        ChargeSent(o, *p);
        sent++;
        break;
      }
  ReportTransfer(r, sent, files.size());
  return 1;
}

/*
** filearea.cpp -- the directories of the current conference, files on
** disk, the batch and the time estimate.  See filearea.h.
*/
#include "files/filearea.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "call/state.h"
#include "platform/files.h"
#include "records/config.h"

// Loads directory records, resolves the files they name to real paths and works out batch and
// transfer figures. ConferenceFileDirs reads the list, FindFileDir picks an entry by DirId, and
// FileOnDisk looks up a name beneath that entry's real directory. The batch functions read the
// shared FileArea, and transfer times rest on the call's Connection.
FileAreaState FileArea;

void ClearFileArea() { FileArea = FileAreaState(); }

/* ------------------------------------------------------ directories */

std::vector<FileDirRecord> ConferenceFileDirs(int conference) {
  std::vector<FileDirRecord> dirs;
  DosFile f;
  if (FileOpen(&f, FileDirListName(SystemConfig.FileBasePrefix), FileAccess::Read, FileShare::DenyNone,
               FILE_OPEN_EXISTING) != 0)
    return dirs;
  uint8_t buf[FILEDIR_RECORD_SIZE];
  // The first read that fails ends the walk, while a record that fails to decode is passed over
  // and the walk goes on.
  for (int64_t n = 0; ReadRecordAt(&f, n, buf, sizeof buf) == 0; n++) {
    FileDirRecord d;
    if (DecodeFileDirRecord(buf, &d) == 0 && d.Conference == conference) dirs.push_back(d);
  }
  FileClose(&f);
  return dirs;
}

int FindFileDir(const std::vector<FileDirRecord> &dirs, const std::string &dirId) {
  for (size_t i = 0; i < dirs.size(); i++)
    if (dirs[i].DirId == dirId) return static_cast<int>(i);
  return -1;
}

int UploadDirIndex(const std::vector<FileDirRecord> &dirs) {
  for (size_t i = 0; i < dirs.size(); i++)
    if (dirs[i].UploadHere) return static_cast<int>(i);
  return -1;
}

// The pointer points into dirs, so it holds only while that vector lives and is not changed.
const FileDirRecord *DirOfRecord(const std::vector<FileDirRecord> &dirs, const FileBaseRecord &r) {
  int i = FindFileDir(dirs, r.DirId);
  return i < 0 ? nullptr : &dirs[static_cast<size_t>(i)];
}

/* ------------------------------------------------------ files on disk */

static std::string RealPath(const std::string &path) {
  // Given a null buffer, realpath allocates the result, so it is copied and then freed here.
  char *real = realpath(path.c_str(), nullptr);
  if (!real) return "";
  std::string s = real;
  free(real);
  return s;
}

std::string RealDirectory(const FileDirRecord &dir) {
  std::string real = RealPath(ResolveDosPath(dir.Path));
  struct stat st;
  if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return real;
}

std::string FileOnDisk(const FileDirRecord &dir, const std::string &fileName) {
  if (!FileNameIsSound(fileName) || fileName == "." || fileName == "..") return "";
  std::string home = RealDirectory(dir);
  if (home.empty()) return "";
  std::string found;
  if (!ResolveExistingFile(home + "/" + fileName, &found)) return "";
  std::string real = RealPath(found);
  struct stat st;
  // Comparing with the slash included keeps "/files/up2/A.ZIP" out of home "/files/up". A further
  // slash after that prefix means a subdirectory, which is refused too.
  if (real.empty() || real.compare(0, home.size() + 1, home + "/") != 0 ||
      real.find('/', home.size() + 1) != std::string::npos)
    return "";
  if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return real;
}

/* ------------------------------------------------------------ batch */

bool BatchHolds(int32_t n) {
  for (const FlaggedFile &f : FileArea.batch)
    if (f.record == n) return true;
  return false;
}

int64_t BatchBytes() {
  int64_t total = 0;
  for (const FlaggedFile &f : FileArea.batch) total += f.file.FileSize;
  return total;
}

/* ---------------------------------------------------------- figures */

int64_t TransferBitsPerSecond() {
  // The result is always above zero, which TransferSeconds needs because it divides by it.
  return Connection.LocalLogon || Connection.ConnectBps <= 0 ? 38400 : Connection.ConnectBps;
}

int64_t TransferSeconds(int64_t bytes) {
  int64_t bps = TransferBitsPerSecond();
  // Adding bps - 1 rounds up: 5000 bytes at 2400 bps are 50000 bits, 20.8 seconds, counted as 21.
  return (bytes * 10 + bps - 1) / bps;
}

std::string SizeText(int64_t bytes, int width) {
  std::string s = std::to_string(bytes);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return s;
}

std::string DurationText(int64_t seconds) {
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  // 3725 seconds give "1:02:05"; below an hour the hours are left out, so 59 gives "00:59".
  if (seconds >= 3600) return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
  return two(seconds / 60) + ":" + two(seconds % 60);
}

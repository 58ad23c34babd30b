// msgview over a message base of 1,000,000 messages on the local disk,
// every tenth killed; the real program is run, its output to /dev/null:
//
//   /C         the check: every index entry, header and text.
//   list       every header listed.
//   /B         the rebuild of a sound base: the chain of messages walked
//              and the index compared with it, nothing to write.
//   /P, /P /R  the pack, keeping numbers and numbering anew: the packed
//              base written to new files and synced to disk.
//
// The reads are compared with a sequential read of the .NDX and the .DAT
// (both in the page cache, as they are for the program); the packs with
// a copy of both files synced to disk, as cp and sync would do it.  The
// pack's input is copied and synced before the clock starts.  Each figure
// is the median of three runs, printed with its reference and the ratio.
//
// TARN_MSGVIEW_BEFORE=/path/to/an/older/msgview runs each case by that
// program too, in the same run, and prints its figure beside.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/bigbase.h"
#include "../support/runprogram.h"

namespace {

using Clock = std::chrono::steady_clock;

const int32_t kMessages = 1000000;
const int32_t kKillEvery = 10;

double TimeMs(const std::function<void()> &run) {
  Clock::time_point t0 = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Median of three runs, each after its untimed preparation.
double MedianMs(const std::function<void()> &prepare, const std::function<void()> &run) {
  std::vector<double> ms;
  for (int i = 0; i < 3; i++) {
    prepare();
    ms.push_back(TimeMs(run));
  }
  return Median(ms);
}

int Msgview(const char *program, const std::vector<std::string> &args) {
  int rc = RunProgram(program, ".", args);
  if (rc != 0) fprintf(stderr, "msgview exited with %d\n", rc);
  return rc;
}

// The files read from start to end a megabyte at a time, as cat would.
void ReadSequentially(const std::vector<std::string> &paths) {
  static std::vector<char> buf(1 << 20);
  for (const std::string &path : paths) {
    int fd = open(path.c_str(), O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }
}

// Each file copied to its name with a $ a megabyte at a time and synced.
void CopyAndSync(const std::vector<std::string> &paths) {
  static std::vector<char> buf(1 << 20);
  for (const std::string &path : paths) {
    int in = open(path.c_str(), O_RDONLY);
    int out = open((path + "$").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    long got;
    while ((got = read(in, buf.data(), buf.size())) > 0)
      if (write(out, buf.data(), static_cast<size_t>(got)) != got) abort();
    fsync(out);
    close(out);
    close(in);
  }
}

void CopyBase(const std::string &from, const std::string &to) {
  for (const char *ext : {".DAT", ".NDX"})
    std::filesystem::copy_file(from + ext, to + ext, std::filesystem::copy_options::overwrite_existing);
  sync();
}

void Report(const char *what, double ms, const char *reference, double refMs) {
  printf("msgview %-5s over %d messages: %8.1f ms; %s %7.1f ms; ratio %.1f\n", what, kMessages, ms, reference, refMs,
         ms / refMs);
}

}  // namespace

int main() {
  char templ[] = "/tmp/tarnbench-XXXXXX";
  std::string dir = mkdtemp(templ);
  std::filesystem::current_path(dir);
  WriteBase("BIG", kMessages, kKillEvery);
  const std::vector<std::string> files = {"BIG.NDX", "BIG.DAT"};
  ReadSequentially(files); /* both in the page cache, for every run alike */
  auto none = [] {};
  auto fresh = [] { CopyBase("BIG", "PACK"); };
  const char *readRef = "sequential read of the .NDX and .DAT";
  const char *copyRef = "copy of the .NDX and .DAT, synced";
  double read = MedianMs(none, [&] { ReadSequentially(files); });
  double copy = MedianMs(fresh, [] { CopyAndSync({"PACK.NDX", "PACK.DAT"}); });

  struct Case {
    const char *what;
    std::vector<std::string> args;
    bool packs;
  } cases[] = {
      {"/C", {"/C", "BIG"}, false},          {"list", {"BIG"}, false},
      {"/B", {"/B", "BIG"}, false},          {"/P", {"/P", "PACK"}, true},
      {"/P /R", {"/P", "PACK", "/R"}, true},
  };
  const char *before = getenv("TARN_MSGVIEW_BEFORE");
  for (const Case &c : cases) {
    std::function<void()> prepare = none;
    if (c.packs) prepare = fresh;
    double ms = MedianMs(prepare, [&] { Msgview(MSGVIEW_PATH, c.args); });
    Report(c.what, ms, c.packs ? copyRef : readRef, c.packs ? copy : read);
    if (!before) continue;
    double older = MedianMs(prepare, [&] { Msgview(before, c.args); });
    printf("        the same by %s: %.1f ms; ratio %.1f, %.1f times the time of this one\n", before, older,
           older / (c.packs ? copy : read), older / ms);
  }

  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}

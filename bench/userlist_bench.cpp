// The user list (US) of 100,000 users to a telnet caller on the real line:
// the whole list, every user registered in the current conference, the
// caller answering C at the first More prompt, through ListUsers, Print,
// the node monitor's screen and the virtual modem's telnet encoder.
//
// The reference, over the same files in the same run: a small Python
// lister that walks the index files in order, reads each listed user's
// record, checks his conference bit and prints the coloured line.  The
// ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "call/datafiles.h"
#include "call/state.h"
#include "conference/conference.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "startup/startup.h"
#include "support/telnetcall.h"
#include "support/timereporter.h"
#include "terminal/console.h"
#include "terminal/termstate.h"
#include "users/userlist.h"

namespace {

const int kUsers = 100000;

// The lister of the reference: the same walk, the same line, to stdout.
const char kLister[] = R"(import struct, sys
out = sys.stdout.buffer
users = open('USERS.DAT', 'rb')
for letter in range(0x20, 0x100):
    try:
        index = open('USERS.' + chr(letter), 'rb').read()
    except OSError:
        continue
    for at in range(0, len(index) - 29, 30):
        n = struct.unpack_from('<i', index, at + 26)[0]
        users.seek(n * 1170)
        r = users.read(1170)
        if len(r) < 1170 or not r[138] & 1:
            continue
        out.write(b'\x1b[1;33m' + r[0:25].rstrip(b'\0').ljust(26) + b'\x1b[1;31m' + r[51:71].rstrip(b'\0').ljust(21) +
                  b'\x1b[1;35m' + r[72:80].rstrip(b'\0') + b'\r\n')
)";

// A system directory with kUsers users in conference 0, the first letters
// of their names spread over A-Z, so each index file's users lie all over
// the user file (as registrations of real names do).
struct UserNode {
  std::string dir, previous;
  UserNode() {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<uint8_t> all(static_cast<size_t>(kUsers) * USER_RECORD_SIZE, 0);
    std::vector<std::string> index(26);
    for (int i = 0; i < kUsers; i++) {
      UserRecord u;
      u.FullName = std::string(1, static_cast<char>('A' + (i * 7 + i / 26) % 26)) + "USER " + std::to_string(i);
      u.CityState = "TOWN " + std::to_string(i % 977) + ", VT";
      u.LastDateOn = "12/20/91";
      u.RegisteredMap[0] = 1;
      EncodeUserRecord(u, all.data() + static_cast<size_t>(i) * USER_RECORD_SIZE);
      UserIndexEntry e;
      e.Name = u.FullName;
      e.RecordNumber = i;
      uint8_t b[USER_INDEX_ENTRY_SIZE];
      EncodeUserIndexEntry(e, b);
      index[static_cast<size_t>(u.FullName[0] - 'A')].append(reinterpret_cast<char *>(b), sizeof b);
    }
    WriteFile("USERS.DAT", all.data(), all.size());
    for (int l = 0; l < 26; l++)
      WriteFile(UserIndexFileName("USERS", static_cast<char>('A' + l)), index[static_cast<size_t>(l)].data(),
                index[static_cast<size_t>(l)].size());
    WriteFile("LISTER.PY", kLister, sizeof kLister - 1);
    ResetSystemConfig();
    ClearSessionState();
    SystemConfig.NoModem = 0;
    SystemConfig.UserFileBase = "USERS";
    FileOpen(&DataFiles.UserFile, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING);
    Conference.CurrentConferenceRecord.Name = "Main Board";
    Caller.CurrentConference = 0;
    Caller.RecordNumber = -1;
  }
  ~UserNode() {
    FileClose(&DataFiles.UserFile);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  static void WriteFile(const std::string &path, const void *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
  }
};

void BM_ListUsers(benchmark::State &state) {
  UserNode node;
  RunForTelnetCaller(state, 100, [] {
    Term.StackedInput = "~"; /* Enter at the search question: all users */
    ListUsers();
  });
}

void BM_PythonLister(benchmark::State &state) {
  UserNode node;
  for (auto _ : state)
    if (system("python3 LISTER.PY >/dev/null") != 0) state.SkipWithError("python3 LISTER.PY");
}

BENCHMARK(BM_ListUsers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PythonLister)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto &ms = reporter.ms;
  if (ms.count("BM_ListUsers") && ms.count("BM_PythonLister"))
    printf("US of %d users: %.0f ms; Python lister %.0f ms; ratio %.1f\n", kUsers, ms["BM_ListUsers"],
           ms["BM_PythonLister"], ms["BM_ListUsers"] / ms["BM_PythonLister"]);
  benchmark::Shutdown();
  return 0;
}

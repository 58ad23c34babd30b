// The user file with 100,000 users: FindUser (the logon's lookup) and a
// registration's record operations (claim a number, append the index
// entry).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/password.h"
#include "records/user_index.h"
#include "records/user_record.h"

namespace {

const int kUsers = 100000;

// A system directory with kUsers users, names spread over A-Z as the
// first letters of real names are (every letter alike here).
struct System {
  std::string dir;
  System() {
    char templ[] = "/tmp/tarnbench-XXXXXX";
    dir = mkdtemp(templ);
    DosFile users;
    FileOpen(&users, dir + "/USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE);
    std::vector<uint8_t> all(static_cast<size_t>(kUsers) * USER_RECORD_SIZE, 0);
    for (int i = 0; i < kUsers; i++) {
      UserRecord u;
      u.FullName = Name(i);
      EncodeUserRecord(u, all.data() + static_cast<size_t>(i) * USER_RECORD_SIZE);
    }
    FileWriteAt(&users, 0, all.data(), all.size());
    FileClose(&users);
    std::vector<std::string> index(26);
    for (int i = 0; i < kUsers; i++) {
      UserIndexEntry e;
      e.Name = Name(i);
      e.RecordNumber = i;
      uint8_t b[USER_INDEX_ENTRY_SIZE];
      EncodeUserIndexEntry(e, b);
      index[static_cast<size_t>(i % 26)].append(reinterpret_cast<char *>(b), sizeof b);
    }
    // The worst case: every user's name begins with the same letter.
    std::string one;
    for (int i = 0; i < kUsers; i++) {
      UserIndexEntry e;
      e.Name = OneLetterName(i);
      e.RecordNumber = i;
      uint8_t b[USER_INDEX_ENTRY_SIZE];
      EncodeUserIndexEntry(e, b);
      one.append(reinterpret_cast<char *>(b), sizeof b);
    }
    DosFile q;
    FileOpen(&q, UserIndexFileName(dir + "/ONE", 'Q'), FileAccess::ReadWrite, FileShare::DenyNone,
             FILE_CREATE | FILE_TRUNCATE);
    FileWriteAt(&q, 0, one.data(), one.size());
    FileClose(&q);
    for (int l = 0; l < 26; l++) {
      DosFile f;
      FileOpen(&f, UserIndexFileName(Base(), static_cast<char>('A' + l)), FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE | FILE_TRUNCATE);
      FileWriteAt(&f, 0, index[static_cast<size_t>(l)].data(), index[static_cast<size_t>(l)].size());
      FileClose(&f);
    }
  }
  ~System() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string Base() const { return dir + "/USERS"; }
  static std::string Name(int i) {
    std::string name(1, static_cast<char>('A' + i % 26));
    name.append("USER ").append(std::to_string(i));
    return name;
  }
  static std::string OneLetterName(int i) { return std::string("QUSER ").append(std::to_string(i)); }
};

System &TheSystem() {
  static System s;
  return s;
}

// The last user of a letter: the whole index file of that letter is read.
void BM_FindUserLastOfLetter(benchmark::State &state) {
  System &s = TheSystem();
  std::string name = System::Name(kUsers - 1);
  for (auto _ : state) benchmark::DoNotOptimize(FindUser(s.Base(), name));
}
BENCHMARK(BM_FindUserLastOfLetter);

// An unknown name (a new caller): the same whole-file read.
void BM_FindUserUnknown(benchmark::State &state) {
  System &s = TheSystem();
  for (auto _ : state) benchmark::DoNotOptimize(FindUser(s.Base(), "MNOBODY HERE"));
}
BENCHMARK(BM_FindUserUnknown);

// 100,000 users in one index file, the last one looked up.
void BM_FindUserAllInOneLetter(benchmark::State &state) {
  System &s = TheSystem();
  std::string name = System::OneLetterName(kUsers - 1);
  for (auto _ : state) benchmark::DoNotOptimize(FindUser(s.dir + "/ONE", name));
}
BENCHMARK(BM_FindUserAllInOneLetter);

// A registration's file work: claim the number (writing the record) and
// append the index entry.  Each iteration grows the file by one user.
void BM_RegisterUser(benchmark::State &state) {
  System &s = TheSystem();
  DosFile users;
  FileOpen(&users, s.dir + "/USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING);
  UserRecord u;
  u.FullName = "ZNEW USER";
  for (auto _ : state) {
    int32_t n = ClaimNewUserRecord(&users, u);
    AppendUserIndex(s.Base(), u.FullName, n);
  }
  FileClose(&users);
}
BENCHMARK(BM_RegisterUser);

// Setting and checking a password (the logon's cost per try).
void BM_CheckPassword(benchmark::State &state) {
  UserRecord u;
  SetUserPassword(&u, "SWORDFISH");
  for (auto _ : state) benchmark::DoNotOptimize(CheckUserPassword(u, "swordfish"));
}
BENCHMARK(BM_CheckPassword)->Unit(benchmark::kMillisecond);

}  // namespace

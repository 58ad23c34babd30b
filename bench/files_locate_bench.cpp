// L over a file base of 100,000 records: the wildcard search through the
// name index (every index file read for a pattern that starts with a
// wildcard, one for a pattern that starts with a letter), against the
// reference of reading the whole file base record by record, which is
// what a search without the index does.  Each run prints the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "call/datafiles.h"
#include "files/listing.h"
#include "info/filebase.h"
#include "records/filebase_record.h"
#include "startup/datafiles.h"
#include "support/tempnode.h"

namespace {

const int kFiles = 100000;

struct FileSystem {
  TempNode node{20};
  FileSystem() {
    OpenDataFiles();
    std::string base;
    std::vector<std::string> index(36);
    const char *kinds[] = {"ZIP", "TXT", "ARJ", "LZH", "EXE"};
    for (int i = 0; i < kFiles; i++) {
      FileBaseRecord r;
      int first = i % 36;
      char c = static_cast<char>(first < 26 ? 'A' + first : '0' + first - 26);
      r.FileName = std::string(1, c) + std::to_string(i % 1000000) + "." + kinds[i % 5];
      if (r.FileName.size() > 12) r.FileName = r.FileName.substr(0, 8) + "." + kinds[i % 5];
      r.FileSize = 1000 + i;
      r.UploadDate = "12/01/26";
      r.DirId = "GEN";
      uint8_t b[FILEBASE_RECORD_SIZE];
      EncodeFileBaseRecord(r, b);
      base.append(reinterpret_cast<char *>(b), sizeof b);
      uint8_t e[FILE_INDEX_ENTRY_SIZE];
      EncodeFileIndexEntry(MakeFileIndexEntry(r, i), e);
      index[static_cast<size_t>(first)].append(reinterpret_cast<char *>(e), sizeof e);
    }
    FileWriteAt(&DataFiles.FileBase, 0, base.data(), base.size());
    for (int k = 0; k < 36; k++) {
      char c = static_cast<char>(k < 26 ? 'A' + k : '0' + k - 26);
      DosFile f;
      FileOpen(&f, FileIndexFileName(DataFiles.FileBaseStem, c), FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE | FILE_TRUNCATE);
      FileWriteAt(&f, 0, index[static_cast<size_t>(k)].data(), index[static_cast<size_t>(k)].size());
      FileClose(&f);
    }
  }
};

FileSystem &Files() {
  static FileSystem s;
  return s;
}

int32_t Locate(const std::string &pattern) {
  return LocateInIndex(pattern, [](int32_t, const FileBaseRecord &) { return 0; });
}

// The reference once: milliseconds of the whole-base scan.
double ReferenceMs() {
  auto start = std::chrono::steady_clock::now();
  FileBaseRecord r;
  for (int32_t n = 0, count = FileRecordCount(); n < count; n++)
    if (ReadFileRecord(n, &r) == 0) benchmark::DoNotOptimize(WildcardMatches("*5.ZIP", r.FileName));
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Every index file, every name matched against *5.ZIP (the bound: under
// 50 ms); the reference scan's time and the ratio beside it.
void BM_LocateLeadingWildcard(benchmark::State &state) {
  Files();
  double reference = ReferenceMs();
  int32_t found = 0;
  int64_t runs = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    found = Locate("*5.ZIP");
    runs++;
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(runs ? runs : 1);
  state.counters["found"] = found;
  state.counters["reference_ms"] = reference;
  state.counters["ratio"] = ms / reference;
}
BENCHMARK(BM_LocateLeadingWildcard)->Unit(benchmark::kMillisecond);

// One index file: names beginning with Q.
void BM_LocateFirstLetter(benchmark::State &state) {
  Files();
  int32_t found = 0;
  for (auto _ : state) found = Locate("Q*.TXT");
  state.counters["found"] = found;
}
BENCHMARK(BM_LocateFirstLetter)->Unit(benchmark::kMillisecond);

// The reference: the whole file base read record by record and each name
// matched, as a search without the index would.
void BM_ReferenceWholeBaseScan(benchmark::State &state) {
  Files();
  int32_t found = 0;
  for (auto _ : state) {
    found = 0;
    FileBaseRecord r;
    for (int32_t n = 0, count = FileRecordCount(); n < count; n++)
      if (ReadFileRecord(n, &r) == 0 && WildcardMatches("*5.ZIP", r.FileName)) found++;
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_ReferenceWholeBaseScan)->Unit(benchmark::kMillisecond);

}  // namespace

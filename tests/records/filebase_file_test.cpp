// Adding files to the file base as the nodes and tarnsetup do: the record
// and its index entry together, names the base holds refused, and writers
// in several processes at once losing nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "records/filebase_file.h"
#include "tempdir.h"

namespace {

FileBaseRecord Named(const std::string &name, const std::string &dirId = "GEN") {
  FileBaseRecord r;
  r.FileName = name;
  r.FileSize = 1000;
  r.UploadedBy = "SYSOP";
  r.UploadDate = "12/21/26";
  r.DirId = dirId;
  return r;
}

struct OpenBase {
  DosFile f;
  OpenBase() { EXPECT_EQ(0, FileOpen(&f, "FILES.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE)); }
  ~OpenBase() { FileClose(&f); }
};

int32_t Find(DosFile *base, const std::string &name, FileBaseRecord *r) {
  std::vector<uint8_t> chunk(FILE_INDEX_CHUNK_BYTES);
  return FindFileBaseRecord(base, "FILES.", name, 0, r, chunk.data());
}

}  // namespace

TEST(FileBaseAdd, TheRecordAndItsEntryOrNothing) {
  TempDir dir;
  OpenBase b;
  EXPECT_EQ(0, AddFileBaseRecord(&b.f, "FILES.", Named("ONE.ZIP")));
  EXPECT_EQ(1, AddFileBaseRecord(&b.f, "FILES.", Named("OTHER.TXT", "UPLD")));
  FileBaseRecord r;
  EXPECT_EQ(1, Find(&b.f, "OTHER.TXT", &r));
  EXPECT_EQ("UPLD", r.DirId);
  EXPECT_EQ(52, dir.Size("FILES.O"));

  // The same name again, from any directory: nothing is written.
  EXPECT_EQ(FILEBASE_DUPLICATE, AddFileBaseRecord(&b.f, "FILES.", Named("ONE.ZIP", "UPLD")));
  EXPECT_EQ(2 * 338, dir.Size("FILES.DAT"));
  EXPECT_EQ(52, dir.Size("FILES.O"));

  // A name no file can have.
  EXPECT_EQ(FILEBASE_NOT_WRITTEN, AddFileBaseRecord(&b.f, "FILES.", Named("A/B")));
  EXPECT_EQ(FILEBASE_NOT_WRITTEN, AddFileBaseRecord(&b.f, "FILES.", Named("")));

  // An index that cannot be written: the record stays, marked deleted.
  ASSERT_EQ(0, mkdir("FILES.X", 0755));
  EXPECT_EQ(FILEBASE_INDEX_NOT_WRITTEN, AddFileBaseRecord(&b.f, "FILES.", Named("XRAY.ZIP")));
  EXPECT_EQ(3, FileBaseCount(&b.f));
  ASSERT_EQ(0, ReadFileBaseRecord(&b.f, 2, &r));
  EXPECT_EQ(1, r.DeleteFlag);
}

// Four writers (nodes receiving uploads, tarnsetup adding files) add files
// at the same moment, two of them the same names: every name is in the
// base once, at its own record, and its index entry finds it.
TEST(FileBaseAdd, WritersAtTheSameMomentLoseNothing) {
  TempDir dir;
  { OpenBase create; }
  const int WRITERS = 4, FILES = 60;
  std::vector<pid_t> pids;
  for (int w = 0; w < WRITERS; w++) {
    pid_t pid = fork();
    if (pid == 0) {
      OpenBase mine;
      int bad = 0;
      for (int i = 0; i < FILES; i++) {
        // Writers 0 and 1 add the same names; 2 and 3 names of their own.
        std::string name = (w < 2 ? "SAME" : "W" + std::to_string(w) + "F") + std::to_string(i) + ".ZIP";
        int32_t n = AddFileBaseRecord(&mine.f, "FILES.", Named(name));
        if (n < 0 && !(w < 2 && n == FILEBASE_DUPLICATE)) bad++;
      }
      _exit(bad);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  OpenBase b;
  ASSERT_EQ(3 * FILES, FileBaseCount(&b.f));
  std::set<std::string> names;
  for (int32_t n = 0; n < FileBaseCount(&b.f); n++) {
    FileBaseRecord r;
    ASSERT_EQ(0, ReadFileBaseRecord(&b.f, n, &r));
    EXPECT_TRUE(names.insert(r.FileName).second) << r.FileName << " twice";
    FileBaseRecord found;
    EXPECT_EQ(n, Find(&b.f, r.FileName, &found)) << r.FileName;
  }
}

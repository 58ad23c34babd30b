// Files set aside: gone from their directory at once, deleted afterwards
// by a background remover that keeps nothing of the program that started
// it.
#include "platform/setaside.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "tempdir.h"

namespace {

// Whether path is gone within a generous bound (the remover runs at low
// priority on a loaded machine).
bool GoneWithin(const std::string &path, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  struct stat st;
  while (stat(path.c_str(), &st) == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void MakeFiles(const std::string &dir, int count) {
  mkdir(dir.c_str(), 0770);
  for (int i = 0; i < count; i++) {
    DosFile f;
    ASSERT_EQ(0, FileOpen(&f, dir + "/" + std::to_string(i) + ".MSG", FileAccess::ReadWrite, FileShare::DenyNone,
                          FILE_CREATE | FILE_AS_NAMED));
    FileWrite(&f, "text", 4);
    FileClose(&f);
  }
}

}  // namespace

TEST(SetAside, AFileLeavesItsDirectoryAtOnceAndTheRemoverTakesTheRest) {
  TempDir dir;
  MakeFiles("IN", 3);
  dir.Write("IN/ORIGIN", "kept");
  for (int i = 0; i < 3; i++) EXPECT_EQ(0, FileSetAside("IN/" + std::to_string(i) + ".MSG"));
  EXPECT_EQ(-1, FileSetAside("IN/7.MSG")) << "no such file";

  std::vector<std::string> names;
  ASSERT_EQ(0, ListDirectory("IN", &names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".set-aside", "ORIGIN"}), names);

  DeleteSetAsideFiles("IN");
  EXPECT_TRUE(GoneWithin("IN/.set-aside", 30));
  EXPECT_EQ("kept", dir.Read("IN/ORIGIN"));
}

// Where the folder cannot be made (a file holds its name), the file is
// deleted at once instead: it still leaves the directory.
TEST(SetAside, AFileThatCannotBeSetAsideIsDeleted) {
  TempDir dir;
  MakeFiles("IN", 1);
  dir.Write("IN/.set-aside", "not a folder");
  EXPECT_EQ(0, FileSetAside("IN/0.MSG"));
  EXPECT_FALSE(dir.Exists("IN/0.MSG"));
  DeleteSetAsideFiles("IN"); /* no folder: nothing to start */
  EXPECT_EQ("not a folder", dir.Read("IN/.set-aside"));
}

// A set-aside folder that is a link to another folder (a sysop's, or one
// planted in a directory a mailer writes) is no folder of ours: a file is
// deleted in place rather than moved through the link, and the remover
// deletes nothing of what the link points to.
TEST(SetAside, ALinkInTheFoldersPlaceIsNeverFollowed) {
  TempDir dir;
  MakeFiles("IN", 1);
  mkdir("OTHER", 0770);
  dir.Write("OTHER/KEEP", "kept");
  ASSERT_EQ(0, symlink("../OTHER", "IN/.set-aside"));
  EXPECT_EQ(0, FileSetAside("IN/0.MSG"));
  EXPECT_FALSE(dir.Exists("IN/0.MSG"));
  EXPECT_FALSE(dir.Exists("OTHER/0.MSG")) << "moved through the link";

  DeleteSetAsideFiles("IN");
  /* A remover that followed the link would take KEEP within moments. */
  EXPECT_FALSE(GoneWithin("OTHER/KEEP", 1));
  EXPECT_EQ("kept", dir.Read("OTHER/KEEP"));
}

// The remover keeps no descriptor of its starter: a lock the starter held
// is free as soon as the starter lets it go, however long the remover
// still has to run.
TEST(SetAside, TheRemoverHoldsNoLockOfItsStarter) {
  TempDir dir;
  MakeFiles("IN", 20000);
  for (int i = 0; i < 20000; i++) ASSERT_EQ(0, FileSetAside("IN/" + std::to_string(i) + ".MSG"));
  DosFile base, other;
  ASSERT_EQ(0, FileOpen(&base, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
  ASSERT_EQ(0, FileLockRegion(&base, 0, 150));

  DeleteSetAsideFiles("IN");
  FileClose(&base);
  ASSERT_EQ(0, FileOpen(&other, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_OPEN_EXISTING));
  EXPECT_EQ(0, FileLockRegion(&other, 0, 150));
  EXPECT_TRUE(GoneWithin("IN/.set-aside", 60));
}

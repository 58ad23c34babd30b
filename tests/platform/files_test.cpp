// Sharing modes, region locks and DOS names, as two nodes would meet them.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tempdir.h"

// The opens that are held decide each later one, so `log` must stay open through both refusals. A
// refused open leaves `second` fit to be tried again.
TEST(SharingModes, DenyWriteRefusesSecondWriterButNotReaders) {
  TempDir dir;
  DosFile log, second, reader;
  ASSERT_EQ(0, FileOpen(&log, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
  EXPECT_EQ(-1, FileOpen(&second, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
  // Sharing nothing but DenyNone does not help: the write access asked for clashes with the
  // DenyWrite already held.
  EXPECT_EQ(-1, FileOpen(&second, "CALLER1", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  EXPECT_EQ(0, FileOpen(&reader, "CALLER1", FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING));
  FileClose(&log);
  // `reader` is still open here, so a reader does not stand in the way of a new DenyWrite.
  // FILE_CREATE also accepts a name that already exists.
  EXPECT_EQ(0, FileOpen(&second, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
}

TEST(SharingModes, DenyWriteRefusedWhileAnotherWrites) {
  TempDir dir;
  DosFile a, b, c;
  ASSERT_EQ(0, FileOpen(&a, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  EXPECT_EQ(0, FileOpen(&b, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  // The check runs the other way too: `c` asks to deny writing that `a` and `b` already have.
  EXPECT_EQ(-1, FileOpen(&c, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
}

TEST(SharingModes, ReadAccessNeverWritesAndNeverCreates) {
  TempDir dir;
  DosFile f;
  EXPECT_EQ(-1, FileOpen(&f, "MISSING", FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING));
  dir.Write("TEXT", "abc");
  ASSERT_EQ(0, FileOpen(&f, "TEXT", FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING));
  EXPECT_EQ(-1, FileWrite(&f, "x", 1));
  // The refused write left the three bytes of "abc" as they were.
  EXPECT_EQ(3, FileLength(&f));
}

// A file the board creates is for the board's user and group alone, even
// when the node runs with no umask at all; a umask only takes more away.
TEST(SharingModes, CreatedFilesAreTheBoardsAlone) {
  TempDir dir;
  struct Case {
    mode_t umask;
    // The mode is 0660 with the umask's bits taken out: 022 clears the group's write bit and gives
    // 0640, 077 clears the group's bits and gives 0600.
    mode_t expected;
  } cases[] = {{0, 0660}, {022, 0640}, {077, 0600}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.umask);
    // The umask belongs to the whole process and matters only as a file is created, so the former
    // one goes back as soon as both files exist.
    mode_t before = umask(c.umask);
    DosFile f;
    ASSERT_EQ(0, FileOpen(&f, "OPENED", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
    FileClose(&f);
    ASSERT_EQ(0, AppendTextFile("APPENDED", "line\n"));
    umask(before);
    for (const char *name : {"OPENED", "APPENDED"}) {
      struct stat st;
      ASSERT_EQ(0, stat(name, &st));
      EXPECT_EQ(c.expected, st.st_mode & 07777) << name;
      // A file left behind would keep its mode, and the next case would not see one newly created.
      unlink(name);
    }
  }
}

// Both opens are in one process and must still exclude each other, so a lock has to belong to the
// open; POSIX record locks owned by the process would not conflict here.
TEST(RegionLocks, ExclusiveBetweenOpensAndVisibleToOthers) {
  TempDir dir;
  DosFile a, b;
  ASSERT_EQ(0, FileOpen(&a, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileOpen(&b, "BASE.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileLockRegion(&a, 0, 150));
  EXPECT_FALSE(FileRegionHeldByOther(&a, 0, 150));  // own lock is not another's
  EXPECT_TRUE(FileRegionHeldByOther(&b, 0, 150));
  // The arguments are offset and length: 0, 150 covers bytes 0 to 149, so 149 is the last byte
  // held and 150 the first free one.
  EXPECT_TRUE(FileRegionHeldByOther(&b, 149, 1));
  EXPECT_FALSE(FileRegionHeldByOther(&b, 150, 10));
  // Bytes 100 to 199 overlap the held region only in 100 to 149, which is enough to refuse the
  // whole request.
  EXPECT_EQ(-1, FileLockRegion(&b, 100, 100));  // never waits
  ASSERT_EQ(0, FileUnlockRegion(&a, 0, 150));
  EXPECT_EQ(0, FileLockRegion(&b, 0, 150));
}

TEST(RegionLocks, ClosingReleasesTheLock) {
  TempDir dir;
  DosFile a, b;
  ASSERT_EQ(0, FileOpen(&a, "N", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileOpen(&b, "N", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileLockRegion(&a, 0, 4));
  FileClose(&a);
  EXPECT_EQ(0, FileLockRegion(&b, 0, 4));
}

TEST(DosNames, BackslashesDriveLettersAndCaseResolve) {
  TempDir dir;
  // The mixed case on the disk differs from most of the spellings below, so they resolve only by a
  // search that ignores case.
  dir.Write("TXT/Menu", "menu");
  struct Case {
    const char *written;
    const char *resolved;
  } cases[] = {
      {"TXT\\MENU", "TXT/Menu"},     {"txt/menu", "TXT/Menu"},        {"C:TXT\\MENU", "TXT/Menu"},
      {"C:\\TXT\\MENU", "TXT/Menu"}, {"TXT\\NEWFILE", "TXT/NEWFILE"},  // not found: kept as written
  };
  // For TXT\NEWFILE the backslash is still turned.
  for (const Case &c : cases) EXPECT_EQ(c.resolved, ResolveDosPath(c.written)) << c.written;
  EXPECT_TRUE(FileExists("txt\\MENU"));
  EXPECT_FALSE(FileExists("TXT"));  // a directory is not a file

  // The path of an existing file on the disk, ready to open as named.
  std::string real = "untouched";
  ASSERT_TRUE(ResolveExistingFile("C:\\txt\\MENU", &real));
  EXPECT_EQ("TXT/Menu", real);
  DosFile f;
  EXPECT_EQ(0, FileOpen(&f, real, FileAccess::Read, FileShare::DenyNone, FILE_AS_NAMED));
  // A marker value: the three refusals below must leave the caller's string alone.
  real = "untouched";
  EXPECT_FALSE(ResolveExistingFile("TXT", &real));
  EXPECT_FALSE(ResolveExistingFile("TXT\\NEWFILE", &real));
  EXPECT_FALSE(ResolveExistingFile("", &real));
  EXPECT_EQ("untouched", real);
}

TEST(FileTransfer, PositionedReadsAndWritesAndLength) {
  TempDir dir;
  DosFile f;
  ASSERT_EQ(0, FileOpen(&f, "F", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  // Writing at 10 in an empty file extends it to 10 + 3 = 13 bytes.
  EXPECT_EQ(3, FileWriteAt(&f, 10, "abc", 3));
  EXPECT_EQ(13, FileLength(&f));
  char buf[4] = {};
  EXPECT_EQ(3, FileReadAt(&f, 10, buf, 3));
  EXPECT_STREQ("abc", buf);
  EXPECT_EQ(0, FileReadAt(&f, 20, buf, 3));  // beyond the end
  EXPECT_EQ(0, FileSetLength(&f, 5));
  EXPECT_EQ(5, FileLength(&f));
}

// A watch wakes a wait when another open of the file writes or cuts it,
// and is quiet again once the changes are taken.
TEST(FileWatches, AnotherOpensWriteOrCutWakesTheWatch) {
  TempDir dir;
  DosFile mine, other;
  ASSERT_EQ(0, FileOpen(&mine, "CHAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  ASSERT_EQ(0, FileOpen(&other, "CHAT", FileAccess::ReadWrite, FileShare::DenyNone, 0));
  int watch = FileWatchStart(&mine);
  ASSERT_GE(watch, 0);
  // The watch is a descriptor to poll: 0 ms asks whether it is quiet now, a longer time lets a
  // notice arrive.
  auto woken = [watch](int ms) {
    struct pollfd p = {watch, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  };
  EXPECT_FALSE(woken(0));
  // The cases build on each other: the append makes three bytes, the write changes the first, and
  // the cut has something to remove.
  struct Case {
    const char *what;
    void (*change)(DosFile *f);
  } cases[] = {
      {"an append", [](DosFile *f) { FileWriteAt(f, FileLength(f), "abc", 3); }},
      {"a write in place", [](DosFile *f) { FileWriteAt(f, 0, "x", 1); }},
      {"a cut", [](DosFile *f) { FileSetLength(f, 0); }},
  };
  for (const Case &c : cases) {
    c.change(&other);
    EXPECT_TRUE(woken(1000)) << c.what;
    // Without this the descriptor could stay readable from one case and hide a missing wake in the
    // next.
    FileWatchTake(watch);
    EXPECT_FALSE(woken(0)) << c.what;
  }
  FileWatchStop(watch);
  DosFile closed;
  EXPECT_EQ(-1, FileWatchStart(&closed));
  FileClose(&mine);
  FileClose(&other);
}

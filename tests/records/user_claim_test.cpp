// New users' record numbers: taken from the file length and claimed in one
// step, so that nodes registering at the same moment never share a number
// and never tear each other's index entries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "tempdir.h"

namespace {

class ClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, FileOpen(&file, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  }
  void TearDown() override { FileClose(&file); }
  TempDir dir;
  DosFile file;
};

UserRecord Named(const std::string &name) {
  UserRecord u;
  u.FullName = name;
  return u;
}

}  // namespace

TEST_F(ClaimTest, NumbersFollowTheFileLength) {
  EXPECT_EQ(0, ClaimNewUserRecord(&file, Named("JOHN SMITH")));
  EXPECT_EQ(1, ClaimNewUserRecord(&file, Named("JANE DOE")));
  EXPECT_EQ(2 * 1170, dir.Size("USERS.DAT"));
  UserRecord got;
  ASSERT_EQ(0, ReadUser(&file, 1, &got));
  EXPECT_EQ("JANE DOE", got.FullName);
}

// A torn last record (its index entry may still name it) keeps its number
// and its bytes: the new caller's record goes past it, and no write of a
// record lands on it.
TEST_F(ClaimTest, TornTailIsKeptAsideNotReused) {
  ASSERT_EQ(0, ClaimNewUserRecord(&file, Named("JOHN SMITH")));
  ASSERT_EQ(500, FileWriteAt(&file, 1170, std::string(500, 'Z').data(), 500));
  EXPECT_EQ(-1, WriteUser(&file, 1, Named("JANE DOE")));
  EXPECT_EQ(2, ClaimNewUserRecord(&file, Named("JANE DOE")));
  EXPECT_EQ(3 * 1170, dir.Size("USERS.DAT"));
  EXPECT_EQ(std::string(500, 'Z'), dir.Read("USERS.DAT").substr(1170, 500));
  UserRecord got;
  ASSERT_EQ(0, ReadUser(&file, 2, &got));
  EXPECT_EQ("JANE DOE", got.FullName);
  EXPECT_EQ(0, WriteUser(&file, 3, Named("NEXT ONE")));  // after whole records: the next one
}

TEST_F(ClaimTest, MillionRecordsIsFull) {
  ASSERT_EQ(0, FileSetLength(&file, INT64_C(999999) * 1170));  // sparse
  EXPECT_EQ(999999, ClaimNewUserRecord(&file, Named("LAST ONE")));
  EXPECT_EQ(USER_FILE_FULL, ClaimNewUserRecord(&file, Named("ONE TOO MANY")));
  EXPECT_EQ(INT64_C(1000000) * 1170, FileLength(&file));
}

TEST_F(ClaimTest, ClaimWaitsOutAnotherNodesLockAndGivesUp) {
  DosFile other;
  ASSERT_EQ(0, FileOpen(&other, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
  ASSERT_EQ(0, FileLockRegion(&other, USER_CLAIM_LOCK_OFFSET, 1));
  UseFakeClock(0);  // the retries pass in fake time
  EXPECT_EQ(-1, ClaimNewUserRecord(&file, Named("JOHN SMITH")));
  EXPECT_GE(MonotonicMs(), USER_LOCK_WAIT_MS);
  UseRealClock();
  EXPECT_EQ(0, dir.Size("USERS.DAT"));
  FileUnlockRegion(&other, USER_CLAIM_LOCK_OFFSET, 1);
  EXPECT_EQ(0, ClaimNewUserRecord(&file, Named("JOHN SMITH")));
  FileClose(&other);
}

// Eight nodes register 200 users each at the same moment, all in one index
// file: 1,600 distinct records, and every index entry names its own.
TEST_F(ClaimTest, EightNodesRegisteringAtOnce) {
  const int kNodes = 8, kUsers = 200;
  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; node++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }  // released all together when the parent closes the gate
      DosFile f;
      if (FileOpen(&f, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0) _exit(2);
      for (int i = 0; i < kUsers; i++) {
        std::string name = "U" + std::to_string(node) + " " + std::to_string(i);
        int32_t n = ClaimNewUserRecord(&f, Named(name));
        if (n < 0) _exit(3);
        if (AppendUserIndex("USERS", name, n) != 0) _exit(4);
      }
      FileClose(&f);
      _exit(0);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  EXPECT_EQ(INT64_C(1170) * kNodes * kUsers, dir.Size("USERS.DAT"));
  EXPECT_EQ(30L * kNodes * kUsers, dir.Size("USERS.U"));
  std::vector<UserIndexEntry> entries;
  ASSERT_EQ(0, ReadUserIndexFile("USERS.U", &entries));
  ASSERT_EQ(static_cast<size_t>(kNodes * kUsers), entries.size());
  std::set<int32_t> numbers;
  std::set<std::string> names;
  for (const UserIndexEntry &e : entries) {
    numbers.insert(e.RecordNumber);
    names.insert(e.Name);
    UserRecord u;
    ASSERT_EQ(0, ReadUser(&file, e.RecordNumber, &u));
    EXPECT_EQ(e.Name, u.FullName) << "record " << e.RecordNumber;
  }
  EXPECT_EQ(static_cast<size_t>(kNodes * kUsers), numbers.size());
  EXPECT_EQ(static_cast<size_t>(kNodes * kUsers), names.size());
}

// netxchg /I killed (SIGKILL) at random moments, run after run: every
// message comes in exactly once, none is lost, and the base stays whole.
// Batches of one group and of several: with several, kills also fall
// while one group's files are being set aside and the next is committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>

#include "netxchg_support.h"
#include "tempdir.h"

namespace {

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class ImportKilledAtRandom : public ::testing::TestWithParam<int> {};

// Start netxchg /I on BASE and FIDO, its output thrown away.
pid_t StartImport() {
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execl(NETXCHG_PATH, NETXCHG_PATH, "/I", "BASE", "FIDO", static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

bool AnyFileLeft(int files) {
  for (int n = 2; n < 2 + files; n++)
    if (access(("FIDO/" + std::to_string(n) + ".MSG").c_str(), F_OK) == 0) return true;
  return false;
}

}  // namespace

TEST_P(ImportKilledAtRandom, EveryMessageComesInExactlyOnceAcrossKills) {
  const int FILES_PER_BATCH = GetParam();
  TempDir dir;
  mkdir("FIDO", 0777);
  int subjects = 0;
  auto batch = [&] {
    for (int n = 2; n < 2 + FILES_PER_BATCH; n++) {
      std::string s = "m" + std::to_string(subjects++);
      WriteFido("FIDO/" + std::to_string(n) + ".MSG", Fido("A", "B", s, "text of " + s));
    }
  };
  // How long a whole batch takes here: the kills fall inside that time.
  batch();
  int64_t started = NowUs();
  ASSERT_EQ(0, Netxchg({"/I", "BASE", "FIDO"}).code);
  int64_t runUs = NowUs() - started;

  std::mt19937 random(20261221);
  std::uniform_int_distribution<int64_t> moment(0, runUs);
  const int64_t deadline = NowUs() + 20 * 1000 * 1000;
  int kills = 0;
  while (kills < 300 && NowUs() < deadline) {
    if (!AnyFileLeft(FILES_PER_BATCH)) batch();
    pid_t pid = StartImport();
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(moment(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    kills++;
  }
  ProgramRun last = Netxchg({"/I", "BASE", "FIDO"});
  ASSERT_EQ(0, last.code) << last.out;
  EXPECT_FALSE(AnyFileLeft(FILES_PER_BATCH));

  std::map<std::string, int> seen;
  int32_t high = BaseHeaderOf("BASE").HighMessage;
  for (int32_t m = 1; m <= high; m++) {
    StoredMessage s = MessageOf("BASE", m);
    ASSERT_EQ(MSGBASE_OK, s.Status) << m;
    EXPECT_EQ(std::vector<std::string>{"text of " + s.Header.Subject}, s.Lines) << m;
    seen[s.Header.Subject]++;
  }
  EXPECT_EQ(subjects, high) << kills << " kills";
  for (int i = 0; i < subjects; i++)
    EXPECT_EQ(1, seen["m" + std::to_string(i)]) << "m" << i << " after " << kills << " kills";
  EXPECT_EQ("", BaseProblem("BASE"));
}

INSTANTIATE_TEST_SUITE_P(Batches, ImportKilledAtRandom, ::testing::Values(40, 700));

// The note a killed run leaves, as the next run finds it: only a message
// the base holds at the noted number and block, made from what the file
// holds, counts as imported.  FIDO/2.MSG is in the directory each time.
TEST(ImportKilled, TheNoteOfAStoppedRunIsSettledByTheNext) {
  struct Case {
    const char *what;
    const char *baseSubject;  // message 2 of the base, "" for none
    const char *note;
    int copies;  // of "mail" in the base afterwards
  } cases[] = {
      {"killed after its commit", "mail", "2 3\nFIDO/2.MSG\n", 1},
      {"killed before its commit, a node took the number", "a node's", "2 3\nFIDO/2.MSG\n", 1},
      {"killed before its commit", "", "2 3\nFIDO/2.MSG\n", 1},
      {"killed while writing the note", "mail", "2 3\nFIDO/2.M", 2},
      {"a note for another block", "mail", "2 5\nFIDO/2.MSG\n", 2},
  };
  for (const Case &c : cases) {
    TempDir dir;
    mkdir("FIDO", 0777);
    AddMessage("BASE", "A", "B", "first", {"x"}, 0);
    const FidoMessage mail = Fido("Alice", "Bob", "mail", "text");
    if (std::string(c.baseSubject) == "mail") {
      WriteFido("FIDO/2.MSG", mail);
      ASSERT_EQ(0, Netxchg({"/I", "BASE", "FIDO"}).code);
    } else if (*c.baseSubject) {
      AddMessage("BASE", "A", "B", c.baseSubject, {"x"}, 0);
    }
    WriteFido("FIDO/2.MSG", mail);
    dir.Write("BASE.IMP", c.note);
    ProgramRun r = Netxchg({"/I", "BASE", "FIDO"});
    EXPECT_EQ(0, r.code) << c.what << ": " << r.out;
    int copies = 0;
    for (int32_t m = 1; m <= BaseHeaderOf("BASE").HighMessage; m++)
      copies += MessageOf("BASE", m).Header.Subject == "mail";
    EXPECT_EQ(c.copies, copies) << c.what;
    EXPECT_FALSE(dir.Exists("FIDO/2.MSG")) << c.what;
    EXPECT_FALSE(dir.Exists("BASE.IMP")) << c.what;
    EXPECT_EQ("", BaseProblem("BASE")) << c.what;
  }
}

// A note names a whole group: a run killed part-way through it committed
// the first files only.  The next run deletes the committed one and
// imports the one that was not, each exactly once.
TEST(ImportKilled, AGroupNoteSettlesEachFileOnItsOwn) {
  TempDir dir;
  mkdir("FIDO", 0777);
  AddMessage("BASE", "A", "B", "first", {"x"}, 0);
  const FidoMessage mail = Fido("Alice", "Bob", "mail", "text");
  WriteFido("FIDO/2.MSG", mail);
  ASSERT_EQ(0, Netxchg({"/I", "BASE", "FIDO"}).code);
  int32_t next = BaseHeaderOf("BASE").NextFreeBlock;
  WriteFido("FIDO/2.MSG", mail);
  WriteFido("FIDO/3.MSG", Fido("Carol", "Dan", "more", "text"));
  dir.Write("BASE.IMP", "2 3\nFIDO/2.MSG\n3 " + std::to_string(next) + "\nFIDO/3.MSG\n");
  ProgramRun r = Netxchg({"/I", "BASE", "FIDO"});
  ASSERT_EQ(0, r.code) << r.out;
  std::map<std::string, int> seen;
  for (int32_t m = 1; m <= BaseHeaderOf("BASE").HighMessage; m++) seen[MessageOf("BASE", m).Header.Subject]++;
  EXPECT_EQ((std::map<std::string, int>{{"first", 1}, {"mail", 1}, {"more", 1}}), seen);
  EXPECT_FALSE(dir.Exists("FIDO/2.MSG"));
  EXPECT_FALSE(dir.Exists("FIDO/3.MSG"));
  EXPECT_FALSE(dir.Exists("BASE.IMP"));
  EXPECT_EQ("", BaseProblem("BASE"));
}

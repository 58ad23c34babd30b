// Many writers on one base, and writers killed in the middle of appends:
// afterwards the base holds its invariants and every message is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>

#include "records/msgbase.h"
#include "records/msgcheck.h"
#include "tempdir.h"

namespace {

// A message is known by its subject "W<writer> #<seq>"; its text is made
// from the subject, so a reader can tell a whole text from a damaged one.
std::string Subject(int writer, int seq) {
  char buf[32];
  snprintf(buf, sizeof buf, "W%02d #%05d", writer, seq);
  return buf;
}

std::vector<std::string> TextFor(const std::string &subject) {
  unsigned seed = 0;
  for (char c : subject) seed = seed * 31 + static_cast<unsigned char>(c);
  std::vector<std::string> lines;
  int count = 1 + static_cast<int>(seed % 7);
  for (int i = 0; i < count; i++)
    lines.push_back(subject + " line " + std::to_string(i) + " " + std::string((seed >> i) % 120, 'a' + i));
  return lines;
}

int AppendOne(MessageBase *b, int writer, int seq, int32_t referTo) {
  if (AcquireMessageBase(b, nullptr, nullptr) != MSGBASE_OK) return MSGBASE_CORRUPT;
  MessageHeader h;
  h.From = "WRITER " + std::to_string(writer);
  h.To = "ALL";
  h.Subject = Subject(writer, seq);
  h.Date = "01/02/24";
  h.Time = "03:04";
  h.Echo = 1;
  h.ReferTo = referTo;
  int r = AppendMessage(b, &h, TextFor(h.Subject));
  UnlockMessageBase(b);
  return r;
}

// Check the invariants and every text; the subjects found go to *seen.
void ExpectWholeBase(const char *prefix, std::multiset<std::string> *seen) {
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, prefix, 0));
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(&b));
  std::string problem;
  ASSERT_EQ(MSGBASE_OK, CheckMessageBase(&b, &problem)) << problem;
  for (int32_t m = b.Header.LowMessage; m >= 1 && m <= b.Header.HighMessage; m++) {
    MessageIndexEntry e;
    MessageHeader h;
    std::vector<std::string> lines;
    ASSERT_EQ(MSGBASE_OK, ReadMessage(&b, m, &e, &h, &lines)) << "message " << m;
    ASSERT_EQ(TextFor(h.Subject), lines) << "message " << m;
    if (seen) seen->insert(h.Subject);
  }
  CloseMessageBase(&b);
}

int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(MessageBaseConcurrency, SixteenWritersAppendEightThousandMessages) {
  TempDir dir;
  const int writers = 16, each = 500;
  MessageBase first;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&first, "BASE", 1));
  CloseMessageBase(&first);

  int go[2];
  ASSERT_EQ(0, pipe(go));
  std::vector<pid_t> pids;
  for (int w = 0; w < writers; w++) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(20);  // start together, when the pipe closes
      MessageBase b;
      if (OpenMessageBase(&b, "BASE", 1) != MSGBASE_OK) _exit(21);
      for (int s = 0; s < each; s++) {
        // Every fourth message answers the one this writer wrote before.
        int32_t refer = s % 4 == 3 ? b.Header.HighMessage : 0;
        if (AppendOne(&b, w, s, refer) != MSGBASE_OK) _exit(22);
      }
      CloseMessageBase(&b);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : pids) EXPECT_EQ(0, WaitExit(pid));

  std::multiset<std::string> seen;
  ExpectWholeBase("BASE", &seen);
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 0));
  ASSERT_EQ(MSGBASE_OK, PeekBaseHeader(&b));
  EXPECT_EQ(writers * each, b.Header.HighMessage);
  EXPECT_EQ(1, b.Header.LowMessage);
  EXPECT_EQ(writers * each, IndexEntryCount(&b));
  CloseMessageBase(&b);
  ASSERT_EQ(static_cast<size_t>(writers * each), seen.size());
  for (int w = 0; w < writers; w++)
    for (int s = 0; s < each; s++) EXPECT_EQ(1u, seen.count(Subject(w, s))) << Subject(w, s);
}

namespace {

// The writer of the kill tests: appends until it is killed (or the hook
// kills it), reporting on the pipe once it is about to begin.
[[noreturn]] void KilledWriter(const char *prefix, int writer, int ready, int stopAtStep) {
  MessageBase b;
  if (OpenMessageBase(&b, prefix, 1) != MSGBASE_OK) _exit(30);
  static int killStep;
  killStep = stopAtStep;
  if (stopAtStep > 0)
    MessageBaseAppendHook = [](int step) {
      if (step == killStep) raise(SIGKILL);
    };
  if (write(ready, "r", 1) != 1) _exit(31);
  for (int s = 0;; s++) {
    // Every third message, the first included, answers the last one.
    int32_t refer = s % 3 == 0 ? b.Header.HighMessage : 0;
    if (AppendOne(&b, writer, s, refer) != MSGBASE_OK) _exit(32);
  }
}

pid_t StartWriter(const char *prefix, int writer, int stopAtStep) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    KilledWriter(prefix, writer, ready[1], stopAtStep);
  }
  close(ready[1]);
  char c;
  if (pid < 0 || read(ready[0], &c, 1) != 1) pid = -1;
  close(ready[0]);
  return pid;
}

}  // namespace

TEST(MessageBaseKilledWriter, EachStepOfAnAppendLeavesAWholeBase) {
  // Killed right after each write of its first append: the message is
  // absent before the commit (steps 1 and 2) and whole after it (3 and 4);
  // after step 3 its reply mark is left for the next writer to finish.
  struct Case {
    int step;
    int32_t highAfter;
  } cases[] = {{1, 2}, {2, 2}, {3, 3}, {4, 3}};
  for (const Case &c : cases) {
    TempDir dir;
    MessageBase b;
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
    ASSERT_EQ(MSGBASE_OK, AppendOne(&b, 0, 0, 0));
    ASSERT_EQ(MSGBASE_OK, AppendOne(&b, 0, 1, 0));
    CloseMessageBase(&b);
    // The writer's first message answers message 2.
    pid_t pid = StartWriter("BASE", 1, c.step);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(128 + SIGKILL, WaitExit(pid)) << "step " << c.step;
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
    ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr)) << "step " << c.step;
    EXPECT_EQ(c.highAfter, b.Header.HighMessage) << "step " << c.step;
    UnlockMessageBase(&b);
    ExpectWholeBase("BASE", nullptr);
    ASSERT_EQ(MSGBASE_OK, AppendOne(&b, 2, 0, 1));
    CloseMessageBase(&b);
    ExpectWholeBase("BASE", nullptr);
  }
}

TEST(MessageBaseKilledWriter, KilledBetweenCommitAndReplyMark) {
  TempDir dir;
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AppendOne(&b, 0, 0, 0));
  CloseMessageBase(&b);
  // A writer that answers message 1 and dies right after its commit.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    MessageBase w;
    if (OpenMessageBase(&w, "BASE", 1) != MSGBASE_OK) _exit(30);
    MessageBaseAppendHook = [](int step) {
      if (step == 3) raise(SIGKILL);
    };
    AppendOne(&w, 1, 0, 1);
    _exit(31);
  }
  ASSERT_EQ(128 + SIGKILL, WaitExit(pid));
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&b, 1, &h));
  EXPECT_EQ(0, h.HasReplies);  // the writer never got there
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
  UnlockMessageBase(&b);
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&b, 1, &h));
  EXPECT_EQ(1, h.HasReplies);  // the next writer finished it
  CloseMessageBase(&b);
  ExpectWholeBase("BASE", nullptr);
}

TEST(MessageBaseKilledWriter, TwoHundredKillsAtRandomPoints) {
  TempDir dir;
  std::mt19937 random(20240314);
  std::uniform_int_distribution<int> delayUs(0, 1500);
  char prefix[16] = "BASE";
  for (int round = 0; round < 200; round++) {
    // A fresh base now and then keeps every check of the whole base short.
    if (round % 40 == 0) snprintf(prefix, sizeof prefix, "BASE%d", round / 40);
    pid_t pid = StartWriter(prefix, round % 100, 0);
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(delayUs(random)));
    kill(pid, SIGKILL);
    int exitCode = WaitExit(pid);
    ASSERT_EQ(128 + SIGKILL, exitCode) << "round " << round;

    MessageBase b;
    ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, prefix, 1));
    ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr)) << "round " << round;
    UnlockMessageBase(&b);
    ExpectWholeBase(prefix, nullptr);
    if (HasFatalFailure()) return;
    // And the base takes new messages.
    int32_t before = b.Header.HighMessage;
    ASSERT_EQ(MSGBASE_OK, AppendOne(&b, 99, round, before));
    EXPECT_EQ(before + 1, b.Header.HighMessage);
    CloseMessageBase(&b);
  }
}

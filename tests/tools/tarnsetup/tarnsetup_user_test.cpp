// tarnsetup user through the real program on the demo system: the sysop's
// account made as a registration makes one, levels and passwords changed,
// names and passwords a caller could not use refused, the password typed
// on a terminal without echo, and the care taken beside running nodes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "records/node_record.h"
#include "records/password.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "tempdir.h"
#include "useradd.h"

namespace {

const char *const USERS = "demo/data/USERS";

struct Result {
  int code = -1;
  std::string out; /* stdout and stderr */
};

/* Start tarnsetup in a session of its own (so without a controlling
** terminal), its stdin and output on pipes. */
pid_t Spawn(const std::vector<std::string> &args, int *in, int *out) {
  int i[2], o[2];
  if (pipe(i) != 0 || pipe(o) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(i[0], 0);
    dup2(o[1], 1);
    dup2(o[1], 2);
    close(i[0]);
    close(i[1]);
    close(o[0]);
    close(o[1]);
    std::vector<char *> argv{const_cast<char *>(TARNSETUP_PATH)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(TARNSETUP_PATH, argv.data());
    _exit(127);
  }
  close(i[0]);
  close(o[1]);
  *in = i[1];
  *out = o[0];
  return pid;
}

Result Finish(pid_t pid, int in, int out, const std::string &input) {
  Result r;
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(in, input.data(), input.size()) < 0) {
  }
  close(in);
  char buf[1024];
  ssize_t n;
  while ((n = read(out, buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Result Tarnsetup(const std::vector<std::string> &args, const std::string &input = "") {
  int in, out;
  pid_t pid = Spawn(args, &in, &out);
  if (pid < 0) return Result();
  return Finish(pid, in, out, input);
}

/* Read the terminal's output until `mark` shows at or after *from (then
** *from is just past it) or the program has ended. */
void ReadUntil(int master, std::string *seen, const std::string &mark, size_t *from) {
  for (;;) {
    size_t at = seen->find(mark, *from);
    if (at != std::string::npos) {
      *from = at + mark.size();
      return;
    }
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return;
    char buf[512];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    seen->append(buf, static_cast<size_t>(n));
  }
}

struct Answer {
  std::string after; /* what the program shows first */
  std::string typed;
};

/* Run tarnsetup on a terminal of its own (a pseudo-terminal), typing each
** answer once the program has shown what it follows, as a sysop types. */
Result OnTerminal(const std::vector<std::string> &args, const std::vector<Answer> &answers) {
  Result r;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
  std::string slave = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int fd = open(slave.c_str(), O_RDWR); /* becomes the controlling terminal */
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(master);
    std::vector<char *> argv{const_cast<char *>(TARNSETUP_PATH)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(TARNSETUP_PATH, argv.data());
    _exit(127);
  }
  size_t from = 0;
  for (const Answer &a : answers) {
    ReadUntil(master, &r.out, a.after, &from);
    std::string line = a.typed + "\r";
    if (write(master, line.data(), line.size()) < 0) break;
  }
  ReadUntil(master, &r.out, "\x01never", &from); /* to the end */
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

bool Holds(const std::string &haystack, const std::string &password) {
  return haystack.find(password) != std::string::npos || haystack.find(Upper(password)) != std::string::npos;
}

class UserCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result r = Tarnsetup({"init", "demo"});
    ASSERT_EQ(0, r.code) << r.out;
    initOutput = r.out;
  }

  Result Make(const std::string &name, const std::string &password, const std::vector<std::string> &more = {}) {
    std::vector<std::string> args{"user", "demo", name, "--password-stdin"};
    args.insert(args.end(), more.begin(), more.end());
    return Tarnsetup(args, password + "\n");
  }

  UserRecord Record(int32_t n) {
    UserRecord u;
    DosFile f;
    EXPECT_EQ(0, FileOpen(&f, std::string(USERS) + ".DAT", FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING));
    EXPECT_EQ(0, ReadUser(&f, n, &u));
    FileClose(&f);
    return u;
  }

  /* Every file the command may write, to compare before and after. */
  std::string UserFiles() {
    std::string all = "DAT:" + dir.Read("demo/data/USERS.DAT");
    for (const char *x : {"A", "G", "J", "S", "_20"})
      all += std::string("|") + x + ":" + dir.Read(std::string(USERS) + "." + x);
    return all;
  }

  /* Node's record as that node writes it; a running node (status not 0,
  ** running set) holds its running lock until the test ends. */
  void PutOnNode(int node, uint8_t status, const std::string &name, bool running = true) {
    FileClose(&running_[node]);
    std::string info = dir.Read("demo/data/NODEINFO.DAT");
    NodeRecord r;
    r.Status = status;
    r.UserName = name;
    uint8_t raw[NODE_RECORD_SIZE];
    EncodeNodeRecord(r, raw);
    info.replace(static_cast<size_t>(node - 1) * NODE_RECORD_SIZE, NODE_RECORD_SIZE,
                 reinterpret_cast<const char *>(raw), NODE_RECORD_SIZE);
    dir.Write("demo/data/NODEINFO.DAT", info);
    if (status == 0 || !running) return;
    ASSERT_EQ(0, FileOpen(&running_[node], dir.path() + "/demo/data/NODEINFO.DAT", FileAccess::ReadWrite,
                          FileShare::DenyNone, FILE_OPEN_EXISTING));
    ASSERT_EQ(0, FileLockRegion(&running_[node], NodeRunningLockOffset(node), 1));
  }
  void TearDown() override {
    for (DosFile &f : running_) FileClose(&f);
  }
  DosFile running_[NODE_FILE_RECORDS + 1];

  TempDir dir;
  std::string initOutput;
};

}  // namespace

TEST_F(UserCommandTest, MakesTheSysopAsARegistrationWould) {
  // The demo's SysopName is one word: init says how to make the account
  // instead of offering a name nobody can log on with.
  EXPECT_NE(std::string::npos, initOutput.find("tarnsetup user demo \"FIRST LAST\"")) << initOutput;
  EXPECT_NE(std::string::npos, initOutput.find("SysopName \"SYSOP\" cannot log on")) << initOutput;

  const std::string password = "Babbage1843";
  Result r = Make("Ada;Lovelace", password);
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("made ADA LOVELACE, user 0 of demo/data/USERS.DAT: level 110")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("conferences 0 1 2")) << r.out;

  ASSERT_EQ(0, FindUser(USERS, "ADA LOVELACE"));
  UserRecord u = Record(0);
  EXPECT_EQ(110, u.SecurityLevel);
  EXPECT_TRUE(PasswordIsHashed(u));
  EXPECT_EQ(1, CheckUserPassword(u, "babbage1843"));
  EXPECT_EQ(1, CheckUserPassword(u, "BABBAGE1843"));
  EXPECT_EQ(0, CheckUserPassword(u, "Babbage1842"));

  // Byte for byte the record of a registration that took every default
  // answer: the start values, the demo's three conferences, zero bytes
  // everywhere else (the password's own fields aside).
  UserRecord want;
  want.FullName = "ADA LOVELACE";
  want.SecurityLevel = 110;
  want.ExpiredSecurity = 110;
  want.ExpireDate = "00/00/00";
  want.LastDateOn = "00/00/00";
  want.LastTimeOn = "00:00";
  want.LastFileScan = DateText();
  want.AutoPage = 'N';
  want.PageLength = 24;
  want.ClearBeforeMessage = 1;
  std::string flags = "XXX";
  flags.resize(CONFERENCE_COUNT, ' ');
  PackFlags(flags, &want.RegisteredMap);
  PackFlags(flags, &want.ScanMap);
  PackFlags(flags, &want.ExpiredRegisteredMap);
  want.UserPassword = u.UserPassword;
  want.SpareTail = u.SpareTail;
  want.SpareByte = u.SpareByte;
  uint8_t wantBytes[USER_RECORD_SIZE], gotBytes[USER_RECORD_SIZE];
  EncodeUserRecord(want, wantBytes);
  EncodeUserRecord(u, gotBytes);
  for (size_t i = 0; i < USER_RECORD_SIZE; i++) EXPECT_EQ(wantBytes[i], gotBytes[i]) << "offset " << i;

  // The password is nowhere in the clear: not in the user file, the
  // index, the command's output, or what show prints of the record.
  EXPECT_FALSE(Holds(dir.Read("demo/data/USERS.DAT"), password));
  EXPECT_FALSE(Holds(dir.Read("demo/data/USERS.A"), password));
  EXPECT_FALSE(Holds(r.out, password));
  Result show = Tarnsetup({"show", "demo/data/USERS.DAT"});
  EXPECT_EQ(0, show.code);
  EXPECT_NE(std::string::npos, show.out.find("\"ADA LOVELACE\""));
  EXPECT_FALSE(Holds(show.out, password));
}

TEST_F(UserCommandTest, ChangesLevelAndPasswordOfAnExistingUser) {
  ASSERT_EQ(0, Make("John Smith", "first1", {"--level", "20"}).code);
  std::string index = dir.Read("demo/data/USERS.J");
  ASSERT_EQ(USER_INDEX_ENTRY_SIZE, index.size());

  // The level alone: no password asked, nothing else of the record moves.
  Result r = Tarnsetup({"user", "demo", "john smith", "--level", "100"});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("changed JOHN SMITH, user 0 of demo/data/USERS.DAT: level 20 -> 100, password unchanged"))
      << r.out;
  UserRecord u = Record(0);
  EXPECT_EQ(100, u.SecurityLevel);
  EXPECT_EQ(20, u.ExpiredSecurity);
  EXPECT_EQ(1, CheckUserPassword(u, "FIRST1"));
  EXPECT_EQ(static_cast<long>(USER_RECORD_SIZE), dir.Size("demo/data/USERS.DAT"));
  EXPECT_EQ(index, dir.Read("demo/data/USERS.J"));

  // The password alone, then both at once.
  r = Make("JOHN SMITH", "second2");
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("level 100 unchanged, password changed")) << r.out;
  u = Record(0);
  EXPECT_EQ(0, CheckUserPassword(u, "first1"));
  EXPECT_EQ(1, CheckUserPassword(u, "Second2"));
  r = Make("JOHN;SMITH", "third3", {"--level=0"});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("level 100 -> 0, password changed")) << r.out;
  u = Record(0);
  EXPECT_EQ(0, u.SecurityLevel);
  EXPECT_EQ(1, CheckUserPassword(u, "THIRD3"));
  EXPECT_EQ(static_cast<long>(USER_RECORD_SIZE), dir.Size("demo/data/USERS.DAT"));
  EXPECT_EQ(index, dir.Read("demo/data/USERS.J"));
  EXPECT_FALSE(Holds(dir.Read("demo/data/USERS.DAT"), "second2"));
  EXPECT_FALSE(Holds(dir.Read("demo/data/USERS.DAT"), "third3"));
}

TEST_F(UserCommandTest, RefusesNamesACallerCouldNotLogOnWith) {
  struct Case {
    const char *name;
    const char *why;
  } cases[] = {
      {"SYSOP", "two-word"},
      {"ALL", "ALL is refused"},
      {"all", "ALL is refused"},
      {"JOHN  SMITH", "two-word"},
      {"JOHN SMITH JR", "two-word"},
      {"JOHN;", "begins or ends with a blank"},
      {"", "empty"},
      {"   ", "empty"},
      {"JOHNATHAN-ALEXANDER SMITHS", "26 characters"},
      {"JOHN SM~ITH", "'~'"},
      {"JOHN\tSMITH", "control character"},
      {"JOHN \xE2\x9C\x93", "no code page 437 byte"},
      {"JOHN \xFF", "not UTF-8"},
  };
  std::string before = UserFiles();
  for (const Case &c : cases) {
    Result r = Make(c.name, "secret1");
    EXPECT_EQ(1, r.code) << c.name;
    EXPECT_NE(std::string::npos, r.out.find(c.why)) << c.name << ": " << r.out;
    EXPECT_NE(std::string::npos, r.out.find("nothing was written")) << c.name << ": " << r.out;
  }
  EXPECT_EQ(before, UserFiles());

  // A system that allows one-word names takes SYSOP, and init's hint then
  // names him; ALL stays refused.
  std::string description = dir.Read("demo/system.toml");
  size_t at = description.find("[system]\n");
  ASSERT_NE(std::string::npos, at);
  description.insert(at + 9, "OneWordNamesAllowed = true\n");
  dir.Write("demo/system.toml", description);
  EXPECT_EQ("Make the sysop's account with: tarnsetup user demo \"SYSOP\"", SysopAccountHint("demo", "tarnsetup"));
  EXPECT_EQ(1, Make("ALL", "secret1").code);
  Result r = Make("sysop", "secret1");
  EXPECT_EQ(0, r.code) << r.out;
  EXPECT_EQ(0, FindUser(USERS, "SYSOP"));
}

TEST_F(UserCommandTest, RefusesPasswordsACallerCouldNotType) {
  struct Case {
    std::string password;
    const char *why;
  } cases[] = {
      {"", "empty"},
      {"ABCDEFGHIJKLMNOPQRSTU", "longer than 20"},
      {std::string(300, 'x'), "line is longer than"},
      {" lead", "begins or ends with a blank"},
      {"trail ", "begins or ends with a blank"},
      {"stack~ed", "'~'"},
      {"tab\there", "control character"},
      {"check\xE2\x9C\x93", "no code page 437 byte"},
  };
  std::string before = UserFiles();
  for (const Case &c : cases) {
    Result r = Make("JOHN SMITH", c.password);
    EXPECT_EQ(1, r.code) << c.password;
    EXPECT_NE(std::string::npos, r.out.find(c.why)) << c.password << ": " << r.out;
    if (c.password.size() > 3) {
      EXPECT_FALSE(Holds(r.out, c.password)) << r.out;
    }
  }
  // No input at all is no password either.
  Result r = Tarnsetup({"user", "demo", "JOHN SMITH", "--password-stdin"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("no password on standard input")) << r.out;
  EXPECT_EQ(before, UserFiles());

  // Twenty characters, blanks inside and CR LF are a caller's password.
  r = Tarnsetup({"user", "demo", "JOHN SMITH", "--password-stdin"}, "open sesame 12345678\r\n");
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_EQ(1, CheckUserPassword(Record(0), "OPEN SESAME 12345678"));
}

TEST_F(UserCommandTest, AsksThePasswordTwiceOnTheTerminalWithoutEcho) {
  // Typed twice (in two cases: passwords are the same in any case), never
  // echoed to the terminal.
  Result r = OnTerminal({"user", "demo", "GRACE HOPPER"}, {{"password", "Cobol1959"}, {"password", "COBOL1959"}});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("New password for GRACE HOPPER: ")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("made GRACE HOPPER, user 0")) << r.out;
  EXPECT_FALSE(Holds(r.out, "Cobol1959")) << r.out;
  EXPECT_EQ(1, CheckUserPassword(Record(0), "cobol1959"));

  // Two different answers change nothing.
  std::string before = UserFiles();
  r = OnTerminal({"user", "demo", "GRACE HOPPER"}, {{"password", "Flowmatic1"}, {"password", "Flowmatic2"}});
  EXPECT_EQ(1, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("the two passwords differ")) << r.out;
  r = OnTerminal({"user", "demo", "ALAN TURING"}, {{"password", "Enigma1"}, {"password", "Enigma2"}});
  EXPECT_EQ(1, r.code) << r.out;
  EXPECT_EQ(before, UserFiles());
  EXPECT_EQ(1, CheckUserPassword(Record(0), "COBOL1959"));

  // Without a terminal the sysop is told to use standard input.
  r = Tarnsetup({"user", "demo", "ALAN TURING"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("--password-stdin")) << r.out;
  EXPECT_EQ(before, UserFiles());
}

TEST_F(UserCommandTest, InitOnATerminalAsksForTheSysopsAccount) {
  // A name a caller could not log on with is asked again; the account is
  // then made as the user command makes it, and the hint is left out.
  Result r = OnTerminal({"init", "fresh"}, {{"Your name: ", "SYSOP"},
                                            {"Your name: ", "ada lovelace"},
                                            {"password", "Babbage1843"},
                                            {"password", "Babbage1843"}});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("two-word")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("made ADA LOVELACE, user 0")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Make the sysop's account with")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("Start node 1 with: ")) << r.out;
  EXPECT_FALSE(Holds(r.out, "Babbage1843")) << r.out;
  EXPECT_EQ(0, FindUser("fresh/data/USERS", "ADA LOVELACE"));

  // Enter alone leaves it for later: the hint says how.
  r = OnTerminal({"init", "later"}, {{"Your name: ", ""}});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("user later \"FIRST LAST\"")) << r.out;
  EXPECT_FALSE(FileExists("later/data/USERS.A"));
  // Not on a terminal (the fixture's init), nothing is asked.
  EXPECT_EQ(std::string::npos, initOutput.find("Your name: ")) << initOutput;
}

TEST_F(UserCommandTest, LeavesAloneANameANodeShowsOnLine) {
  ASSERT_EQ(0, Make("JOHN SMITH", "first1", {"--level", "20"}).code);
  std::string before = UserFiles();
  // Logged on at node 2: that node writes its own copy of the record back
  // when the call ends, so a change now would be lost.
  PutOnNode(2, 'd', "JOHN SMITH");
  Result r = Tarnsetup({"user", "demo", "JOHN SMITH", "--level", "110"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("JOHN SMITH is on line on node 2")) << r.out;
  // A new name a caller is typing at node 1 is registering there.
  PutOnNode(1, 'o', "MARY JONES");
  r = Make("mary jones", "secret1");
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("MARY JONES is on line on node 1")) << r.out;
  EXPECT_EQ(before, UserFiles());
  // A node that has gone back to waiting (status 0) no longer counts, nor
  // does the record of a node that was killed (no program holds its lock).
  PutOnNode(2, 0, "JOHN SMITH");
  EXPECT_EQ(0, Tarnsetup({"user", "demo", "JOHN SMITH", "--level", "110"}).code);
  EXPECT_EQ(110, Record(0).SecurityLevel);
  PutOnNode(2, 'd', "JOHN SMITH", false);
  EXPECT_EQ(0, Tarnsetup({"user", "demo", "JOHN SMITH", "--level", "100"}).code);
  EXPECT_EQ(100, Record(0).SecurityLevel);
}

TEST_F(UserCommandTest, UsersMadeAtTheSameMomentGetTheirOwnRecords) {
  const char *names[] = {"ANN ONE", "BOB TWO", "CY THREE", "DI FOUR", "ED FIVE", "FAY SIX"};
  struct Child {
    pid_t pid;
    int in, out;
  };
  std::vector<Child> children;
  for (const char *name : names) {
    Child c;
    c.pid = Spawn({"user", "demo", name, "--password-stdin", "--level", "20"}, &c.in, &c.out);
    ASSERT_GT(c.pid, 0);
    children.push_back(c);
  }
  for (size_t i = 0; i < children.size(); i++) {
    Result r = Finish(children[i].pid, children[i].in, children[i].out, "pass" + std::to_string(i) + "\n");
    EXPECT_EQ(0, r.code) << r.out;
  }
  ASSERT_EQ(static_cast<long>(6 * USER_RECORD_SIZE), dir.Size("demo/data/USERS.DAT"));
  std::vector<bool> taken(6, false);
  for (size_t i = 0; i < 6; i++) {
    int32_t n = FindUser(USERS, names[i]);
    ASSERT_GE(n, 0) << names[i];
    ASSERT_LT(n, 6);
    EXPECT_FALSE(taken[static_cast<size_t>(n)]) << names[i];
    taken[static_cast<size_t>(n)] = true;
    UserRecord u = Record(n);
    EXPECT_EQ(names[i], u.FullName);
    EXPECT_EQ(1, CheckUserPassword(u, "PASS" + std::to_string(i)));
  }
}

TEST_F(UserCommandTest, FindsTheUserFileWithoutADescription) {
  // A system whose description is gone (or that never had one): the first
  // node's TARN.DAT names the user file, its limits file the levels.
  ASSERT_EQ(0, unlink("demo/system.toml"));
  Result r = Make("ADA LOVELACE", "babbage1");
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("level 110 (the sysop level of demo/node1/TARN.DAT)")) << r.out;
  EXPECT_EQ(0, FindUser(USERS, "ADA LOVELACE"));

  // A damaged index entry (a record the file does not hold) is refused.
  uint8_t entry[USER_INDEX_ENTRY_SIZE];
  EncodeUserIndexEntry({"JOHN SMITH", 7}, entry);
  dir.Write("demo/data/USERS.J", std::string(reinterpret_cast<char *>(entry), sizeof entry));
  std::string before = UserFiles();
  r = Tarnsetup({"user", "demo", "JOHN SMITH", "--level", "20"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("the index is damaged")) << r.out;
  EXPECT_EQ(before, UserFiles());

  // A new account locked out from the start, and a system never built.
  r = Make("MARY JONES", "secret1", {"--level", "0"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("would be locked out")) << r.out;
  EXPECT_EQ(before, UserFiles());
  ASSERT_EQ(0, unlink("demo/data/USERS.DAT"));
  r = Make("MARY JONES", "secret1");
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("build the system first")) << r.out;
  EXPECT_FALSE(dir.Exists("demo/data/USERS.DAT"));
  EXPECT_FALSE(dir.Exists("demo/data/USERS.M"));

  r = Tarnsetup({"user", "nowhere", "JOHN SMITH", "--level", "20"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("holds no system")) << r.out;
  EXPECT_EQ(2, Tarnsetup({"user", "demo", "JOHN SMITH", "--level", "high"}).code);
  EXPECT_EQ(2, Tarnsetup({"user", "demo"}).code);
}

// netxchg as a program: its command line, the base it opens or creates,
// waiting while a node holds the base, and a round trip through FidoNet
// files; msgview on the bases it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "netxchg_support.h"
#include "tempdir.h"

namespace {
const char *const USAGE = "Usage: NETXCHG [/i|/e] Tarnwick_Message_Prefix FIDO_Message_Directory [/s] [/n]\n";
}

TEST(NetxchgProgram, BadCommandLinesGetTheUsage) {
  TempDir dir;
  std::vector<std::vector<std::string>> cases = {
      {},
      {"/I"},
      {"/I", "BASE"},
      {"/X", "BASE", "DIR"},
      {"I", "BASE", "DIR"},
      {"/IE", "BASE", "DIR"},
      {"-i", "BASE", "DIR"},
      {"/", "BASE", "DIR"},
  };
  for (const auto &args : cases) {
    ProgramRun r = Netxchg(args);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(USAGE, r.out);
  }
  EXPECT_FALSE(dir.Exists("BASE.DAT"));
}

TEST(NetxchgProgram, NewBaseIsCreatedWithItsHeader) {
  TempDir dir;
  mkdir("FIDO", 0777);
  ProgramRun r = Netxchg({"/e", "msgs", "FIDO"});
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("Processing Message Base: MSGS\nExporting FIDO Messages ...\n", r.out);
  EXPECT_EQ(150, dir.Size("msgs.DAT"));
  EXPECT_EQ(0, dir.Size("msgs.NDX"));
  MessageBaseHeader bh = BaseHeaderOf("msgs");
  EXPECT_EQ(1, bh.NextFreeBlock);
  EXPECT_EQ(0, bh.HighMessage);
}

TEST(NetxchgProgram, FilesThatCannotBeOpened) {
  TempDir dir;
  mkdir("FIDO", 0777);
  ProgramRun r = Netxchg({"/I", "no/such/dir/BASE", "FIDO"});
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("Cannot Create Tarnwick Message File!\n", r.out);
  mkdir("BASE.NDX", 0777);  // a directory where the index should be
  r = Netxchg({"/I", "BASE", "FIDO"});
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("Cannot Open Tarnwick Message Index File!\n", r.out);
}

// An import from a directory that is not there would find nothing and an
// export would write nowhere, both saying they were done.
TEST(NetxchgProgram, MissingOrUnreadableDirectoryIsAnErrorBothWays) {
  TempDir dir;
  dir.Write("A_FILE", "not a directory");
  const char *modes[] = {"/I", "/E"};
  const char *directories[] = {"no/such/dir", "A_FILE", "A_FILE/FIDO/"};
  for (const char *mode : modes)
    for (const char *d : directories) {
      ProgramRun r = Netxchg({mode, "BASE", d});
      EXPECT_EQ(1, r.code) << mode << " " << d;
      std::string shown(d);
      if (shown.back() == '/') shown.pop_back();
      EXPECT_EQ("Cannot Read FIDO Message Directory " + shown + "!\n", r.out);
      EXPECT_FALSE(dir.Exists("BASE.DAT"));  // no base made for a run that cannot work
    }
}

TEST(NetxchgProgram, DamagedBaseIsLeftAlone) {
  TempDir dir;
  mkdir("FIDO", 0777);
  AddMessage("BASE", "A", "B", "one", {"x"}, 1);
  std::string ndx = dir.Read("BASE.NDX");
  dir.Write("BASE.NDX", "");  // the index is gone
  WriteFido("FIDO/2.MSG", Fido("A", "B", "in", "x"));
  ProgramRun r = Netxchg({"/I", "BASE", "FIDO"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("Tarnwick Message Base is Damaged!")) << r.out;
  EXPECT_TRUE(dir.Exists("FIDO/2.MSG"));
  EXPECT_EQ("", dir.Read("BASE.NDX"));
}

// One bad byte in block 0 makes the header count 16 messages' blocks of
// 40: the base is refused both ways and not one byte of it changes.
TEST(NetxchgProgram, BaseHeaderThatDescribesLessIsRefusedBothWays) {
  TempDir dir;
  mkdir("FIDO", 0777);
  for (int i = 1; i <= 40; i++) AddMessage("BASE", "A", "B", "number " + std::to_string(i), {"x", "y"}, 1);
  std::string dat = dir.Read("BASE.DAT"), ndx = dir.Read("BASE.NDX");
  ASSERT_EQ(81, static_cast<uint8_t>(dat[0]));  // NextFreeBlock 81
  dat[0] = 'A';                                 // 65: messages 33-40 cut away
  dir.Write("BASE.DAT", dat);
  WriteFido("FIDO/2.MSG", Fido("A", "B", "in", "x"));
  for (const char *mode : {"/E", "/I"}) {
    ProgramRun r = Netxchg({mode, "BASE", "FIDO"});
    EXPECT_EQ(1, r.code) << mode;
    EXPECT_NE(std::string::npos, r.out.find("Tarnwick Message Base is Damaged!\nBASE: the last message, 40, ends "
                                            "before block 81, but NextFreeBlock is 65.  Nothing was changed.\n"))
        << r.out;
    EXPECT_EQ(dat, dir.Read("BASE.DAT")) << mode;
    EXPECT_EQ(ndx, dir.Read("BASE.NDX")) << mode;
    EXPECT_TRUE(dir.Exists("FIDO/2.MSG")) << mode;
    EXPECT_FALSE(dir.Exists("FIDO/3.msg")) << mode;
  }
}

TEST(NetxchgProgram, WaitsWhileANodeHoldsTheBase) {
  TempDir dir;
  mkdir("FIDO", 0777);
  WriteFido("FIDO/2.MSG", Fido("A", "B", "waited for", "x"));
  MessageBase node;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&node, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&node, nullptr, nullptr));

  int out[2];
  ASSERT_EQ(0, pipe(out));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(NETXCHG_PATH, NETXCHG_PATH, "/I", "BASE", "FIDO", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  // Read until the waiting line has come twice: it overwrites itself.
  const std::string line = "SysOp: Message Base Locked by other Node.  Waiting ...\r";
  std::string seen;
  char buf[512];
  while (seen.find(line + line) == std::string::npos) {
    ssize_t n = read(out[0], buf, sizeof buf);
    ASSERT_GT(n, 0) << seen;
    seen.append(buf, static_cast<size_t>(n));
  }
  EXPECT_TRUE(dir.Exists("FIDO/2.MSG"));  // nothing done while it waits
  CloseMessageBase(&node);
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) seen.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  EXPECT_EQ(0u, seen.find(line));
  EXPECT_NE(std::string::npos, seen.find("Processing Message Base: BASE\nImporting FIDO Messages ...\n")) << seen;
  EXPECT_EQ(1, BaseHeaderOf("BASE").HighMessage);
  EXPECT_FALSE(dir.Exists("FIDO/2.MSG"));
}

TEST(NetxchgProgram, RoundTripThroughFidoNetFiles) {
  TempDir dir;
  mkdir("OUT", 0777);
  struct Message {
    const char *from, *to, *subject;
    std::vector<std::string> lines;
    int priv;
  } messages[] = {
      {"ALICE SMITH", "ALL", "Welcome", {"Hello everyone,", "", "  indented line", "last line"}, 0},
      {"BOB", "ALICE SMITH", "Re: Welcome", {"Thanks!"}, 1},
      {"CAROL O NEIL", "BOB", "Empty", {}, 0},
      {"DAVE", "ALL", "Long lines", {std::string(79, 'w'), "short"}, 0},
  };
  for (const Message &m : messages) AddMessage("A", m.from, m.to, m.subject, m.lines, 1, m.priv);
  ASSERT_EQ(0, Netxchg({"/E", "A", "OUT"}).code);
  // The network's copies come back without our in-transit and local bits
  // (files that still carry in-transit are our own and are deleted unread).
  for (int n = 2; n <= 5; n++) {
    std::string path = "OUT/" + std::to_string(n) + ".msg";
    FidoMessage m = ReadFido(path);
    ASSERT_TRUE(m.TextTerminated) << path;
    m.Attribute &= static_cast<uint16_t>(~(FIDO_ATTR_IN_TRANSIT | FIDO_ATTR_LOCAL));
    WriteFido(path, m);
  }
  ASSERT_EQ(0, Netxchg({"/I", "B", "OUT"}).code);
  EXPECT_FALSE(dir.Exists("OUT/2.msg"));  // every file went in
  ASSERT_EQ(4, BaseHeaderOf("B").HighMessage);
  for (int i = 0; i < 4; i++) {
    StoredMessage a = MessageOf("A", i + 1), b = MessageOf("B", i + 1);
    ASSERT_EQ(MSGBASE_OK, b.Status);
    EXPECT_EQ(a.Header.From, b.Header.From);
    EXPECT_EQ(a.Header.To, b.Header.To);
    EXPECT_EQ(a.Header.Subject, b.Header.Subject);
    EXPECT_EQ(a.Header.Date, b.Header.Date);
    EXPECT_EQ(a.Header.Time, b.Header.Time);
    EXPECT_EQ(a.Header.Private, b.Header.Private);
    EXPECT_EQ(0, b.Header.Echo);
    // Every line ends in a carriage return in FidoNet, and the import
    // reads one more, empty, line after the last one.
    std::vector<std::string> want = a.Lines;
    want.push_back("");
    EXPECT_EQ(want, b.Lines) << a.Header.Subject;
  }
  EXPECT_EQ("", BaseProblem("B"));
}

TEST(Msgview, ListsPrintsAndChecks) {
  TempDir dir;
  AddMessage("BASE", "ALICE SMITH", "BOB", "First subject", {"line one", "line two"}, 1, 1);
  AddMessage("BASE", "BOB", "ALICE SMITH", "Second", {"reply"}, 0);
  ProgramRun list = Msgview({"BASE"});
  EXPECT_EQ(0, list.code);
  EXPECT_EQ(
      "Message base BASE: 2 messages, numbers 1 to 2, next free block 5, last exported 0\n"
      " Number Date     Time  From                      To                        Subject                   Flags\n"
      "      1 07/04/23 18:05 ALICE SMITH               BOB                       First subject             PE\n"
      "      2 07/04/23 18:05 BOB                       ALICE SMITH               Second                    \n",
      list.out);
  ProgramRun one = Msgview({"BASE", "1"});
  EXPECT_EQ(0, one.code);
  EXPECT_EQ(
      "Message: 1\nFrom:    ALICE SMITH\nTo:      BOB\nSubject: First subject\nDate:    07/04/23 18:05\n"
      "Flags:   PE\n\nline one\nline two\n",
      one.out);
  EXPECT_EQ(1, Msgview({"BASE", "3"}).code);
  EXPECT_EQ(2, Msgview({"BASE", "x1"}).code);
  EXPECT_EQ("BASE is sound: 2 messages\n", Msgview({"/c", "BASE"}).out);
  EXPECT_EQ(1, Msgview({"MISSING"}).code);
  EXPECT_EQ("Cannot open the message file MISSING.DAT\n", Msgview({"MISSING"}).out);
  EXPECT_FALSE(dir.Exists("MISSING.DAT"));

  // Damage: message 2's entry names message 1's header.
  std::string ndx = dir.Read("BASE.NDX");
  ndx[84] = 1;
  dir.Write("BASE.NDX", ndx);
  ProgramRun check = Msgview({"/C", "BASE"});
  EXPECT_EQ(1, check.code);
  EXPECT_EQ("BASE is damaged: message 2: index names block 1, which holds message 1\n", check.out);
  ProgramRun damaged = Msgview({"BASE", "2"});
  EXPECT_EQ(1, damaged.code);
  EXPECT_NE(std::string::npos, damaged.out.find("Tarnwick Message Base is Damaged!")) << damaged.out;
  dir.Write("BASE.DAT", "short");
  EXPECT_EQ("BASE.DAT is damaged: too short to hold its base header\n", Msgview({"BASE"}).out);
}

// The board: one bad byte in block 0.  Every tool refuses the
// base; msgview /B rebuilds the header from the messages and says what it
// did, and netxchg works on the base again with all 40 messages.
TEST(Msgview, RebuildMendsTheHeaderThatEveryToolRefused) {
  TempDir dir;
  mkdir("FIDO", 0777);
  for (int i = 1; i <= 40; i++) AddMessage("BASE", "A", "B", "number " + std::to_string(i), {"x", "y"}, 1);
  std::string dat = dir.Read("BASE.DAT");
  dat[0] = 'A';
  dir.Write("BASE.DAT", dat);
  ProgramRun list = Msgview({"BASE"});
  EXPECT_EQ(1, list.code);
  EXPECT_EQ(
      "Tarnwick Message Base is Damaged!\nBASE: the last message, 40, ends before block 81, but NextFreeBlock is "
      "65.\nmsgview /B BASE rebuilds its header from the messages.\n",
      list.out);
  EXPECT_EQ(1, Netxchg({"/E", "BASE", "FIDO"}).code);
  EXPECT_EQ(dat, dir.Read("BASE.DAT"));

  ProgramRun rebuild = Msgview({"/b", "BASE"});
  EXPECT_EQ(0, rebuild.code);
  EXPECT_EQ(
      "BASE: rebuilt from 40 messages (1 to 40): NextFreeBlock 65 -> 81, HighMessage 40, LowMessage 1, "
      "LastExported 0; 0 index entries rewritten, 0 reply marks set, 0 bytes past the end cut\n",
      rebuild.out);
  EXPECT_EQ("BASE is sound: 40 messages\n", Msgview({"/C", "BASE"}).out);
  EXPECT_EQ(0, Netxchg({"/E", "BASE", "FIDO"}).code);
  EXPECT_EQ("number 40", ReadFido("FIDO/41.msg").Subject);
}

// msgview /P packs a base from the shell: killed messages leave it, the
// numbers stay unless /R is given; a damaged base is left alone.
TEST(Msgview, PackDropsKilledMessages) {
  TempDir dir;
  for (int i = 1; i <= 4; i++) AddMessage("BASE", "A", "B", "number " + std::to_string(i), {"x", "y"}, 0);
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  for (int32_t m : {1, 3}) {
    ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
    MessageIndexEntry e;
    MessageHeader h;
    ASSERT_EQ(MSGBASE_OK, ReadIndexedHeader(&b, m, &e, &h));
    h.Active = e.Active = 0;
    WriteMessageHeader(&b, e.HeaderBlock, h);
    WriteIndexEntry(&b, m, e);
    UnlockMessageBase(&b);
  }
  CloseMessageBase(&b);
  ProgramRun pack = Msgview({"/P", "BASE"});
  EXPECT_EQ(0, pack.code) << pack.out;
  EXPECT_EQ("BASE packed: 2 messages kept, 2 killed messages dropped, 9 blocks before, 7 after\n", pack.out);
  EXPECT_EQ("BASE is sound: 3 messages\n", Msgview({"/C", "BASE"}).out);  // 2 to 4, 3 killed
  pack = Msgview({"/p", "BASE", "/r"});
  EXPECT_EQ(0, pack.code) << pack.out;
  EXPECT_EQ("BASE is sound: 2 messages\n", Msgview({"/C", "BASE"}).out);
  EXPECT_EQ(2, Msgview({"/P", "BASE", "/X"}).code);
  EXPECT_EQ(1, Msgview({"/P", "NONE"}).code);

  std::string ndx = dir.Read("BASE.NDX");
  ndx[84] = 1;  // message 2's entry names message 1's header
  dir.Write("BASE.NDX", ndx);
  std::string dat = dir.Read("BASE.DAT");
  pack = Msgview({"/P", "BASE"});
  EXPECT_EQ(1, pack.code);
  EXPECT_NE(std::string::npos, pack.out.find("BASE is damaged, left as it is: ")) << pack.out;
  EXPECT_EQ(dat, dir.Read("BASE.DAT"));
  EXPECT_EQ(ndx, dir.Read("BASE.NDX"));
}

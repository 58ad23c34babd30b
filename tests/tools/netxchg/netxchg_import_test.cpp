// netxchg /I: which files are taken, how names, dates, replies and text
// become a message, and what happens to files it cannot take.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "netxchg_support.h"
#include "tempdir.h"

namespace {

class Import : public ::testing::Test {
 protected:
  void SetUp() override { mkdir("FIDO", 0777); }
  ProgramRun RunImport(const std::vector<std::string> &extra = {}) {
    std::vector<std::string> args = {"/I", "BASE", "FIDO"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Netxchg(args);
  }
  void Put(int n, const FidoMessage &m) { WriteFido("FIDO/" + std::to_string(n) + ".MSG", m); }
  bool Has(int n) { return dir.Exists("FIDO/" + std::to_string(n) + ".MSG"); }
  TempDir dir;
};

const char *const CLEAN_OUTPUT = "Processing Message Base: BASE\nImporting FIDO Messages ...\n";

}  // namespace

TEST_F(Import, TakesTheRunFromTwoAndDeletesOneMsg) {
  Put(1, Fido("Tosser", "Nobody", "high water mark", "1"));
  Put(2, Fido("Alice Smith", "Bob Jones", "Hello", "Hi Bob\r"));
  Put(4, Fido("Carol", "Dave", "Not reached", "after the gap"));
  ProgramRun r = RunImport();
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(CLEAN_OUTPUT, r.out);
  EXPECT_FALSE(Has(1));
  EXPECT_FALSE(Has(2));
  EXPECT_TRUE(Has(4));
  MessageBaseHeader bh = BaseHeaderOf("BASE");
  EXPECT_EQ(1, bh.HighMessage);
  EXPECT_EQ(1, bh.LowMessage);
  StoredMessage m = MessageOf("BASE", 1);
  ASSERT_EQ(MSGBASE_OK, m.Status);
  EXPECT_EQ("ALICE SMITH", m.Header.From);
  EXPECT_EQ("BOB JONES", m.Header.To);
  EXPECT_EQ("Hello", m.Header.Subject);
  EXPECT_EQ(0, m.Header.Echo);  // never exported again
  EXPECT_EQ(std::vector<std::string>({"Hi Bob", ""}), m.Lines);
  EXPECT_EQ("", BaseProblem("BASE"));
}

TEST_F(Import, FilesLeftPastAGapAreTakenByTheNextRun) {
  // Without 2.MSG the run begins at the lowest number above 1, so files a
  // stopped run left behind, and the mail numbered after them, go in.
  Put(1, Fido("Tosser", "Nobody", "high water mark", "1"));
  Put(7, Fido("A", "B", "seven", "x"));
  Put(8, Fido("A", "B", "eight", "x"));
  Put(10, Fido("A", "B", "ten", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(2, BaseHeaderOf("BASE").HighMessage);
  EXPECT_EQ("seven", MessageOf("BASE", 1).Header.Subject);
  EXPECT_EQ("eight", MessageOf("BASE", 2).Header.Subject);
  EXPECT_TRUE(Has(10));  // past the next gap, for the run after
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ("ten", MessageOf("BASE", 3).Header.Subject);
  EXPECT_FALSE(Has(10));
}

TEST_F(Import, NamesAreUpperCasedCutTo25AndLoseTheirAddress) {
  struct Case {
    const char *fido, *stored;
  } cases[] = {
      {"John Doe @ 1:234/5", "JOHN DOE"},
      {"jane@1:2/3.4", "JANE"},
      {"Bob  @ 2:3/4", "BOB "},  // only the one blank before the @ goes
      {"A Name Longer Than Twenty-five Letters", "A NAME LONGER THAN TWENTY"},
      {"@all", ""},
      {"Mixed Case", "MIXED CASE"},
  };
  int n = 2;
  for (const Case &c : cases) Put(n++, Fido(c.fido, c.fido, "names", "x"));
  ASSERT_EQ(0, RunImport().code);
  n = 1;
  for (const Case &c : cases) {
    StoredMessage m = MessageOf("BASE", n++);
    EXPECT_EQ(c.stored, m.Header.To) << c.fido;
    EXPECT_EQ(c.stored, m.Header.From) << c.fido;
  }
}

TEST_F(Import, SysopsFidoNameBecomesHisNameInTheBase) {
  dir.Write("SYSOP", "THE SYSOP\r\nJohn Q Sysop\r\n");
  Put(2, Fido("Someone", "John Q Sysop", "to him", "x"));
  Put(3, Fido("Someone", "John Q Sysop @ 1:2/3", "with address", "x"));
  Put(4, Fido("Someone", "Johnny", "to another", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ("THE SYSOP", MessageOf("BASE", 1).Header.To);
  EXPECT_EQ("THE SYSOP", MessageOf("BASE", 2).Header.To);
  EXPECT_EQ("JOHNNY", MessageOf("BASE", 3).Header.To);
}

TEST_F(Import, LongLinesAreWrappedIntoSegments) {
  std::string noBlanks(200, 'x');
  std::string blankAt80 = std::string(79, 'a') + " ";
  std::string exactly79(79, 'b');
  std::string words = std::string(60, 'c') + " " + std::string(39, 'd');  // blank at 60, 100 long
  std::string twoBlanks = std::string(55, 'e') + " " + std::string(10, 'f') + " " + std::string(20, 'g');
  Put(2, Fido("A", "B", "wrap", noBlanks + "\r" + blankAt80 + "\r" + exactly79 + "\r" + words + "\r" + twoBlanks));
  ASSERT_EQ(0, RunImport().code);
  StoredMessage m = MessageOf("BASE", 1);
  std::vector<std::string> want = {
      std::string(53, 'x'),
      std::string(53, 'x'),
      std::string(53, 'x'),
      std::string(41, 'x'),
      std::string(79, 'a'),
      "",
      exactly79,
      std::string(60, 'c'),
      std::string(39, 'd'),
      std::string(55, 'e') + " " + std::string(10, 'f'),
      std::string(20, 'g'),
  };
  EXPECT_EQ(want, m.Lines);
}

TEST_F(Import, ControlAndSeenByLinesVanishUnlessAsked) {
  std::string text =
      "\x01MSGID: 1:2/3 12345678\r"
      "Hel\nlo\x8D there\x1A\r"
      "SEEN-BY: 1/2 3 4\r"
      "seen-by: stays, not the exact case\r"
      "\x01PATH: 1/2\r";
  Put(2, Fido("A", "B", "lines", text));
  Put(3, Fido("A", "B", "lines", text));
  ASSERT_EQ(0, Netxchg({"/I", "BASE", "FIDO", "/X"}).code);  // unknown option ignored
  EXPECT_EQ(std::vector<std::string>({"Hello there", "seen-by: stays, not the exact case", ""}),
            MessageOf("BASE", 1).Lines);
  // Both were imported in that run; a second directory with /S keeps them.
  mkdir("FIDO2", 0777);
  WriteFido("FIDO2/2.MSG", Fido("A", "B", "lines", text));
  ASSERT_EQ(0, Netxchg({"/i", "BASE", "FIDO2/", "/s"}).code);
  EXPECT_EQ(std::vector<std::string>({"Hello there", "SEEN-BY: 1/2 3 4", "seen-by: stays, not the exact case", ""}),
            MessageOf("BASE", 3).Lines);
}

TEST_F(Import, ReplyToFileNumberBecomesAMessageNumber) {
  for (int i = 0; i < 94; i++) AddMessage("BASE", "LOCAL", "ALL", "old", {"old"}, 0);
  for (int n = 2; n <= 6; n++) Put(n, Fido("A", "B", "thread " + std::to_string(n), "x"));
  Put(7, Fido("A", "B", "reply to 5", "x", 0, 5));
  ASSERT_EQ(0, RunImport().code);
  StoredMessage reply = MessageOf("BASE", 100);
  EXPECT_EQ("reply to 5", reply.Header.Subject);
  EXPECT_EQ(98, reply.Header.ReferTo);
  StoredMessage original = MessageOf("BASE", 98);
  EXPECT_EQ("thread 5", original.Header.Subject);
  EXPECT_EQ(1, original.Header.HasReplies);
  EXPECT_EQ("", BaseProblem("BASE"));
}

TEST_F(Import, ReplyToOutsideTheBase) {
  Put(2, Fido("A", "B", "before everything", "x", 0, -300));
  Put(3, Fido("A", "B", "to a later file", "x", 0, 4));
  Put(4, Fido("A", "B", "the later file", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(0, MessageOf("BASE", 1).Header.ReferTo);
  // A reference to a file still to come names the message it becomes, but
  // marks nothing, since that message did not exist yet.
  EXPECT_EQ(3, MessageOf("BASE", 2).Header.ReferTo);
  EXPECT_EQ(0, MessageOf("BASE", 3).Header.HasReplies);
}

TEST_F(Import, DatesInBothFormsAndNeither) {
  struct Case {
    const char *fido, *date, *time;
  } cases[] = {
      {"14 Mar 24  09:26:53", "03/14/24", "09:26"},
      {"04 jul 99 23:01:02", "07/04/99", "23:01"},   // one blank before the time
      {"Tue  5 Dec 23 17:45", "12/05/23", "17:45"},  // the weekday form
      {"Wed 15 JAN 92 08:00", "01/15/92", "08:00"},
      {"14 Foo 24  09:26:53", "00/00/00", "00:00"},  // no such month
      {"yesterday at noon", "00/00/00", "00:00"},
      {"", "00/00/00", "00:00"},
  };
  int n = 2;
  for (const Case &c : cases) Put(n++, Fido("A", "B", c.fido, "x", 0, 0, c.fido));
  ProgramRun r = RunImport();
  ASSERT_EQ(0, r.code);
  n = 1;
  for (const Case &c : cases) {
    StoredMessage m = MessageOf("BASE", n++);
    EXPECT_EQ(c.date, m.Header.Date) << c.fido;
    EXPECT_EQ(c.time, m.Header.Time) << c.fido;
  }
  EXPECT_NE(std::string::npos, r.out.find("FIDO/6.MSG has a date in neither FidoNet form; stored as 00/00/00"))
      << r.out;
}

TEST_F(Import, AttributesPrivateReceivedAndInTransit) {
  Put(2, Fido("A", "B", "private", "x", 0x0001));
  Put(3, Fido("A", "B", "received", "x", 0x0004));
  Put(4, Fido("A", "B", "ours, come back", "x", 0x0020 | 0x0100));
  Put(5, Fido("A", "B", "plain", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(3, BaseHeaderOf("BASE").HighMessage);
  StoredMessage priv = MessageOf("BASE", 1), recd = MessageOf("BASE", 2), plain = MessageOf("BASE", 3);
  EXPECT_EQ(1, priv.Header.Private);
  EXPECT_EQ(1, priv.Entry.Private);
  EXPECT_EQ("", priv.Header.ReceivedDate);
  EXPECT_EQ(8u, recd.Header.ReceivedDate.size());
  EXPECT_EQ(5u, recd.Header.ReceivedTime.size());
  EXPECT_EQ("plain", plain.Header.Subject);
  EXPECT_FALSE(Has(4));  // deleted unread
}

TEST_F(Import, BadFilesAreKeptAndTheRestGoesIn) {
  dir.Write("FIDO/2.MSG", std::string(100, 'x'));  // shorter than its header
  FidoMessage noNul = Fido("A", "B", "no NUL", "text to the end\rof the file");
  std::string bytes = EncodeFidoMessage(noNul);
  bytes.pop_back();
  dir.Write("FIDO/3.MSG", bytes);
  Put(4, Fido("A", "B", "too long", std::string(40000, 'y')));
  Put(5, Fido("A", "B", "fine", "fine"));
  dir.Write("FIDO/6.MSG", std::string(2 * 1024 * 1024, 'z'));  // far too large
  Put(7, Fido("A", "B", "also fine", "also fine"));
  ProgramRun r = RunImport();
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(
      "Processing Message Base: BASE\nImporting FIDO Messages ..."
      "\nFIDO/2.MSG is shorter than a message header; kept"
      "\nFIDO/4.MSG holds more text than a message can; kept"
      "\nFIDO/6.MSG is larger than 1048576 bytes; kept\n",
      r.out);
  EXPECT_TRUE(Has(2));
  EXPECT_FALSE(Has(3));
  EXPECT_TRUE(Has(4));
  EXPECT_FALSE(Has(5));
  EXPECT_TRUE(Has(6));
  EXPECT_FALSE(Has(7));
  EXPECT_EQ(std::vector<std::string>({"text to the end", "of the file"}), MessageOf("BASE", 1).Lines);
  EXPECT_EQ("fine", MessageOf("BASE", 2).Header.Subject);
  EXPECT_EQ("also fine", MessageOf("BASE", 3).Header.Subject);
  EXPECT_EQ(3, BaseHeaderOf("BASE").HighMessage);
  EXPECT_EQ("", BaseProblem("BASE"));
  // The kept files stay out of the next run too, and nothing doubles.
  EXPECT_EQ(0, RunImport().code);
  EXPECT_EQ(3, BaseHeaderOf("BASE").HighMessage);
}

TEST_F(Import, LowerCaseNamesOfOtherMailProgramsAreFound) {
  WriteFido("FIDO/2.msg", Fido("A", "B", "lower", "x"));
  WriteFido("FIDO/3.msg", Fido("A", "B", "lower too", "x"));
  WriteFido("FIDO/1.msg", Fido("A", "B", "mark", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(2, BaseHeaderOf("BASE").HighMessage);
  EXPECT_FALSE(dir.Exists("FIDO/1.msg"));
  EXPECT_FALSE(dir.Exists("FIDO/3.msg"));
}

TEST_F(Import, LastExportedFollowsOnlyWhenNothingWaitsForExport) {
  // Nothing waiting: LastExported moves up with the imports.
  Put(2, Fido("A", "B", "in", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(1, BaseHeaderOf("BASE").LastExported);

  // A caller's echo message is waiting for the export when mail comes in:
  // it must still go out afterwards.
  AddMessage("BASE", "LOCAL CALLER", "ALL", "local echo", {"from here"}, 1);
  Put(2, Fido("A", "B", "in again", "x"));
  ASSERT_EQ(0, RunImport().code);
  EXPECT_EQ(3, BaseHeaderOf("BASE").HighMessage);
  EXPECT_EQ(1, BaseHeaderOf("BASE").LastExported);
  ASSERT_EQ(0, Netxchg({"/E", "BASE", "FIDO"}).code);
  FidoMessage out = ReadFido("FIDO/2.msg");
  EXPECT_EQ("local echo", out.Subject);
  EXPECT_FALSE(dir.Exists("FIDO/3.msg"));  // the imported ones stay home
  EXPECT_EQ(3, BaseHeaderOf("BASE").LastExported);
}

TEST_F(Import, ImportStoppedByAFullDiskLosesNothing) {
  // The message file may not grow past 4 KB: part-way through, a write
  // fails (the signal ignored) or the program is killed by SIGXFSZ.  Either
  // way the base is sound, every file not yet committed is still there,
  // and the next run takes exactly those.
  struct Case {
    const char *how;
    const char *trap;
    int code;
  } cases[] = {{"write fails", "trap '' XFSZ; ", 1}, {"killed", "", 128 + SIGXFSZ}};
  for (const Case &c : cases) {
    std::string fido = std::string("FIDO_") + (c.code == 1 ? "fails" : "killed");
    std::string base = std::string("BASE_") + (c.code == 1 ? "fails" : "killed");
    auto file = [&](int n) { return fido + "/" + std::to_string(n) + ".MSG"; };
    mkdir(fido.c_str(), 0777);
    for (int n = 2; n <= 11; n++)
      WriteFido(file(n),
                Fido("A", "B", "number " + std::to_string(n), std::string(500, static_cast<char>('a' + n)) + "\r"));
    ProgramRun r = RunProgram(
        "/bin/sh", {"-c", std::string(c.trap) + "ulimit -f 8; exec " NETXCHG_PATH " /I " + base + " " + fido});
    EXPECT_EQ(c.code, r.code) << c.how << ": " << r.out;
    if (c.code == 1) {
      EXPECT_NE(std::string::npos, r.out.find("Cannot Write Tarnwick Message File!")) << r.out;
    }
    if (c.code != 1) {
      // Killed in the middle of an append: the next writer to take the lock
      // cuts its tail back; a failed write was undone by netxchg itself.
      MessageBase next;
      ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&next, base, 1));
      ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&next, nullptr, nullptr));
      CloseMessageBase(&next);
    }
    EXPECT_EQ("", BaseProblem(base)) << c.how;
    int32_t high = BaseHeaderOf(base).HighMessage;
    EXPECT_GT(high, 0) << c.how;
    EXPECT_LT(high, 10) << c.how;
    // A failed write deletes the files of what was committed before it; a
    // kill leaves them to the import note, which the next run settles.
    for (int n = 2; n <= 11; n++) {
      bool committed = n - 1 <= high;
      if (!committed || c.code == 1) {
        EXPECT_EQ(!committed, dir.Exists(file(n))) << c.how << ", file " << n;
      }
    }
    EXPECT_EQ(c.code != 1, dir.Exists(base + ".IMP")) << c.how;
    ASSERT_EQ(0, Netxchg({"/I", base, fido}).code) << c.how;
    EXPECT_EQ(10, BaseHeaderOf(base).HighMessage) << c.how;
    for (int m = 1; m <= 10; m++) EXPECT_EQ("number " + std::to_string(m + 1), MessageOf(base, m).Header.Subject);
    EXPECT_EQ("", BaseProblem(base)) << c.how;
  }
}

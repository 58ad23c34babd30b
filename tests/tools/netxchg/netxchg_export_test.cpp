// netxchg /E: which messages go out, the FidoNet header and text they get,
// the numbering of the files, and LastExported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "netxchg_support.h"
#include "platform/clock.h"
#include "tempdir.h"

namespace {

class Export : public ::testing::Test {
 protected:
  void SetUp() override { mkdir("FIDO", 0777); }
  // Runs the program on BASE and FIDO, with any extra switches after them. Successive calls in one
  // test see the LastExported and the files left by the call before.
  ProgramRun RunExport(const std::vector<std::string> &extra = {}) {
    std::vector<std::string> args = {"/E", "BASE", "FIDO"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Netxchg(args);
  }
  std::string File(int n) { return "FIDO/" + std::to_string(n) + ".msg"; }
  TempDir dir;
};

}  // namespace

TEST_F(Export, EchoMessagesBecomeFilesFromTwo) {
  AddMessage("BASE", "ALICE SMITH", "ALL", "Public", {"line one", "", "line three"}, 1);
  AddMessage("BASE", "BOB", "CAROL MC DONALD", "Private one", {"secret"}, 1, 1);
  AddMessage("BASE", "LOCAL", "ALL", "Not echo", {"stays"}, 0);
  ProgramRun r = RunExport();
  EXPECT_EQ(0, r.code);
  EXPECT_EQ("Processing Message Base: BASE\nExporting FIDO Messages ...\n", r.out);

  std::string raw = dir.Read(File(2));
  ASSERT_GE(raw.size(), 190u);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(raw.data());
  EXPECT_EQ("Alice Smith", std::string(reinterpret_cast<const char *>(p)));
  EXPECT_EQ("All", std::string(reinterpret_cast<const char *>(p + 36)));
  EXPECT_EQ("Public", std::string(reinterpret_cast<const char *>(p + 72)));
  // Nineteen characters and their NUL fill the 20 bytes of the date field, with two blanks between
  // date and time.
  EXPECT_EQ(std::string("04 Jul 23  18:05:00\0", 20), raw.substr(144, 20));
  EXPECT_EQ(std::string(22, '\0'), raw.substr(164, 22));  // times read .. reply-to
  // The attribute is stored low byte first, so 0x0120 reads 20 01. The private message below has
  // 0x0121, the same with the lowest bit added.
  EXPECT_EQ(0x20, p[186]);
  EXPECT_EQ(0x01, p[187]);  // attribute 0x0120
  EXPECT_EQ(0, p[188] | p[189]);
  // Each line ends in a carriage return, an empty line is a bare one, and a single NUL closes the
  // text. With no ORIGIN file here, no tear or origin line follows.
  EXPECT_EQ(std::string("line one\r\rline three\r\0", 22), raw.substr(190));

  FidoMessage priv = ReadFido(File(3));
  EXPECT_EQ("Bob", priv.FromUserName);
  EXPECT_EQ("Carol Mc Donald", priv.ToUserName);
  EXPECT_EQ(0x0121, priv.Attribute);
  EXPECT_EQ("secret\r", priv.Text);
  EXPECT_FALSE(dir.Exists(File(4)));
  // Message 3 is not echo mail and got no file, yet it counts as passed, so the next run starts
  // after it.
  EXPECT_EQ(3, BaseHeaderOf("BASE").LastExported);

  // Nothing new: no files, the header as it was.
  std::string before = dir.Read("BASE.DAT").substr(0, 150);
  EXPECT_EQ(0, RunExport().code);
  EXPECT_FALSE(dir.Exists(File(4)));
  EXPECT_EQ(before, dir.Read("BASE.DAT").substr(0, 150));
}

TEST_F(Export, TearAndOriginLinesAndTheSysopsFidoName) {
  dir.Write("ORIGIN", "Tarnwick Test BBS (1:234/567) with a very long origin line that goes on and on\r\n");
  // The first line is the sysop's name on the board, the second the name to send instead; it goes
  // out capitalised as John Q Sysop.
  dir.Write("SYSOP", "THE SYSOP\r\njohn q sysop\r\n");
  AddMessage("BASE", "THE SYSOP", "ALL", "From the sysop", {"hello"}, 1);
  ASSERT_EQ(0, RunExport().code);
  FidoMessage m = ReadFido(File(2));
  EXPECT_EQ("John Q Sysop", m.FromUserName);
  // The origin line is cut at 79 characters, 11 for the " * Origin: " prefix and 68 from the file.
  // An empty line is put between the message and the tear line.
  EXPECT_EQ(
      "hello\r"
      "\r--- Tarnwick v2.09\r"
      " * Origin: Tarnwick Test BBS (1:234/567) with a very long origin line that goes\r",
      m.Text);
}

TEST_F(Export, HighBytesBecomeBlanksUnlessN) {
  AddMessage("BASE", "A", "B", "box", {"\xC4\xC4 box \xB3", std::string("nul\0inside", 10)}, 1);
  ASSERT_EQ(0, RunExport().code);
  // One blank for each byte replaced, so columns stay in place: two high bytes and a blank give
  // the three in front of box. The NUL inside the second line becomes a blank too, as it would
  // otherwise end the text early.
  EXPECT_EQ("   box  \rnul inside\r", ReadFido(File(2)).Text);
  // /N: a fresh export of the same base.
  MessageBaseHeader bh = BaseHeaderOf("BASE");
  EXPECT_EQ(1, bh.LastExported);
  mkdir("FIDO2", 0777);
  AddMessage("BASE", "A", "B", "box", {"\xC4\xC4 box \xB3"}, 1);
  // Only the second message goes out, since LastExported is already 1, and in the empty FIDO2 the
  // numbering starts at 2 again. The switches work in lower case as well.
  ASSERT_EQ(0, Netxchg({"/e", "BASE", "FIDO2", "/n"}).code);
  EXPECT_EQ("\xC4\xC4 box \xB3\r", ReadFido("FIDO2/2.msg").Text);
}

TEST_F(Export, KilledMessagesAreSkipped) {
  AddMessage("BASE", "A", "B", "killed", {"x"}, 1);
  AddMessage("BASE", "A", "B", "alive", {"y"}, 1);
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
  MessageIndexEntry e;
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadIndexEntry(&b, 1, &e));
  ASSERT_EQ(MSGBASE_OK, ReadMessageHeader(&b, e.HeaderBlock, &h));
  // A kill is marked in two places, the index entry and the header, and both are written while the
  // base is locked.
  e.Active = 0;
  h.Active = 0;
  WriteIndexEntry(&b, 1, e);
  WriteMessageHeader(&b, e.HeaderBlock, h);
  CloseMessageBase(&b);
  ASSERT_EQ(0, RunExport().code);
  // The skipped message uses up no file number.
  EXPECT_EQ("alive", ReadFido(File(2)).Subject);
  EXPECT_FALSE(dir.Exists(File(3)));
}

TEST_F(Export, ExistingFilesAreNeverOverwritten) {
  dir.Write("FIDO/1.msg", "high water");
  dir.Write("FIDO/2.msg", "someone else's");
  dir.Write("FIDO/4.msg", "someone else's too");
  for (int i = 0; i < 3; i++) AddMessage("BASE", "A", "B", "out " + std::to_string(i), {"x"}, 1);
  ASSERT_EQ(0, RunExport().code);
  EXPECT_EQ("someone else's", dir.Read("FIDO/2.msg"));
  // The first free number from 2 up is taken, so the gap at 3 is filled; then 4 is occupied and
  // the next two go to 5 and 6.
  EXPECT_EQ("out 0", ReadFido(File(3)).Subject);
  EXPECT_EQ("someone else's too", dir.Read("FIDO/4.msg"));
  EXPECT_EQ("out 1", ReadFido(File(5)).Subject);
  EXPECT_EQ("out 2", ReadFido(File(6)).Subject);
}

TEST_F(Export, NamesFollowTheCaseTheDirectoryUses) {
  dir.Write("FIDO/2.MSG", "an upper-case neighbour");
  AddMessage("BASE", "A", "B", "upper", {"x"}, 1);
  ASSERT_EQ(0, RunExport().code);
  // 2.MSG counts as number 2 in spite of its case, and its upper-case ending is used for the new
  // file.
  EXPECT_TRUE(dir.Exists("FIDO/3.MSG"));
  EXPECT_FALSE(dir.Exists("FIDO/3.msg"));
}

TEST_F(Export, StoredDatesOutsideTheCalendarGetToday) {
  // The expected date comes from DateText in this process, so it has to read the real clock here.
  UseRealClock();
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
  MessageHeader h;
  h.From = "A";
  h.To = "B";
  h.Subject = "bad date";
  // Neither month 13 nor day 45 exists, and the time is no time either; the message must still go
  // out, with a usable date.
  h.Date = "13/45/99";
  h.Time = "xx";
  h.Echo = 1;
  ASSERT_EQ(MSGBASE_OK, AppendMessage(&b, &h, {"x"}));
  CloseMessageBase(&b);
  ASSERT_EQ(0, RunExport().code);
  std::string date = ReadFido(File(2)).DateTime;
  std::string today = DateText();  // MM/DD/YY
  // The day is at 3 in MM/DD/YY but at 0 in "DD Mon YY  HH:MM:SS"; the year is at 6 and at 7.
  EXPECT_EQ(today.substr(3, 2), date.substr(0, 2)) << date;
  EXPECT_EQ(today.substr(6, 2), date.substr(7, 2)) << date;
  EXPECT_EQ(':', date[13]);
  EXPECT_EQ(":00", date.substr(16, 3));
}

TEST_F(Export, UnwritableDirectoryStopsTheExportWithoutLosingMessages) {
  AddMessage("BASE", "A", "B", "waits", {"x"}, 1);
  // A directory where the file cannot be written: its temporary name is
  // taken by a directory.
  mkdir("FULL", 0777);
  // Opening a directory for writing fails even for root, whom a read-only FULL would not stop.
  mkdir("FULL/netxchg.tmp", 0777);
  ProgramRun r = Netxchg({"/E", "BASE", "FULL"});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.out.find("Cannot Create FIDO Message File")) << r.out;
  // LastExported may move only once the file is written; had it gone to 1 here, the run below
  // would pass the message by.
  EXPECT_EQ(0, BaseHeaderOf("BASE").LastExported);
  ASSERT_EQ(0, RunExport().code);  // the next run sends it
  EXPECT_EQ("waits", ReadFido(File(2)).Subject);
  EXPECT_EQ(1, BaseHeaderOf("BASE").LastExported);
}

TEST_F(Export, StartsAtTheLowestMessageWhenOlderOnesWereRemoved) {
  MessageBase b;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&b, "BASE", 1));
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
  // Low one above high describes an empty base whose next message will be 50. LastExported 10
  // would make the export begin at 11, among numbers that no longer exist, so it has to start at
  // LowMessage.
  b.Header.LowMessage = 50;
  b.Header.HighMessage = 49;
  b.Header.LastExported = 10;
  WriteBaseHeader(&b);
  CloseMessageBase(&b);
  AddMessage("BASE", "A", "B", "fifty", {"x"}, 1);
  ASSERT_EQ(0, RunExport().code);
  EXPECT_EQ("fifty", ReadFido(File(2)).Subject);
  EXPECT_EQ(50, BaseHeaderOf("BASE").LastExported);
}

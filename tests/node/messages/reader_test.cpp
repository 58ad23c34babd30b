// Reading messages: the read forms, the read prompt, private and killed
// messages, what a message may show, scan, your mail and kill.
#include "messages/reader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "call/state.h"
#include "conference/conference.h"
#include "messagefixture.h"
#include "records/user_record.h"

namespace {

TEST(ReadSelection, TheFormsOfTheCommandLine) {
  struct Case {
    std::vector<std::string> words;
    ReadMode mode;
    int32_t start;
  } cases[] = {
      {{"R", "25"}, READ_ONE, 25},
      {{"R", "25+"}, READ_FORWARD, 25},
      {{"R", "25-"}, READ_BACKWARD, 25},
      {{"R", "+"}, READ_NEW, 0},
      {{"R", "n"}, READ_NEW, 0},
      {{"R", "Y"}, READ_TO_YOU, 0},
      {{"R", "f"}, READ_FROM_YOU, 0},
      {{"R", "T"}, READ_THREAD, 7},
      {{"R", "T", "3"}, READ_THREAD, 3},
      {{"R", "S", "modem"}, READ_SEARCH, 0},
      // Not a selection: nothing is read.
      {{"R"}, READ_NONE, 0},
      {{"R", "0"}, READ_NONE, 0},
      {{"R", "25x"}, READ_NONE, 0},
      {{"R", "XYZ"}, READ_NONE, 0},
      {{"R", "S"}, READ_NONE, 0},
      {{"R", "-3"}, READ_NONE, 0},
      {{"R", "99999999999"}, READ_ONE, static_cast<int32_t>(NUMBER_LIMIT)},
  };
  for (const Case &c : cases) {
    ReadSelection sel = ParseReadSelection(c.words, 1, 7);
    std::string line = c.words.size() > 1 ? c.words[1] : "";
    EXPECT_EQ(c.mode, sel.Mode) << line;
    if (c.mode != READ_NONE && c.mode != READ_SEARCH) {
      EXPECT_EQ(c.start, sel.Start) << line;
    }
  }
  EXPECT_EQ("modem & old", ParseReadSelection({"R", "S", "modem", "&", "old"}, 1, 0).SearchText);
}

class Reading : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    Post("MARY JONES", "ALL", "Old modems", {"Who still runs a 2400 modem?"});        // 1
    Post("MARY JONES", "JOHN SMITH", "For you", {"Hello John"});                      // 2
    Post("ED MILLER", "MARY JONES", "Secret", {"The private body"}, 1);               // 3
    Post("JOHN SMITH", "ALL", "Re: Old modems", {"Mine is a 1200"}, 0, 1);            // 4
    Post("ED MILLER", "ALL", "Killed one", {"gone"});                                 // 5
    Post("ED MILLER", "JOHN SMITH", "Re: Re: Old modems", {"A 300 baud one"}, 0, 4);  // 6
    MessageBase &b = Conference.ConferenceBase;
    ASSERT_EQ(MSGBASE_OK, KillMessage(&b, 5, nullptr, nullptr));
  }
};

// Each form read through to its end with Enter at every read prompt.
TEST_F(Reading, EachFormShowsItsMessagesInOrder) {
  struct Case {
    const char *line;
    int32_t pointer;
    std::vector<int> shown;
  } cases[] = {
      {"R 1", 0, {1, 2, 4, 6}},  // killed 5 and the private 3 are skipped
      {"R 2+", 0, {2, 4, 6}},
      {"R 6-", 0, {6, 4, 2, 1}},
      {"R 4-", 0, {4, 2, 1}},
      {"R +", 2, {4, 6}},
      {"R N", 6, {}},
      {"R Y", 6, {2, 6}},
      {"R F", 0, {4}},
      {"R S modem", 0, {1, 4, 6}},
      {"R S 1200 | 300", 0, {4, 6}},
      {"R T 6", 0, {1, 4, 6}},
      {"R S HELLO", 0, {2}},
  };
  for (const Case &c : cases) {
    SetLastReadPointer(&Caller.User, 0, c.pointer);
    std::string out = Run(c.line, std::string(8, '\r'));
    EXPECT_EQ(c.shown, Shown(out)) << c.line;
    EXPECT_NE(std::string::npos, out.find("No More Messages.")) << c.line;
  }
}

TEST_F(Reading, ThePromptGoesBackAgainAndJumps) {
  std::string out = Run("R 2", "N\rP\rA\r6\rS\r");
  EXPECT_EQ((std::vector<int>{2, 4, 2, 2, 6}), Shown(out));
  EXPECT_EQ(6, Conference.MessagePosition);
  // T at the prompt follows the thread of the message shown.
  out = Run("R 4", "T\r\r\r\r");
  EXPECT_EQ((std::vector<int>{4, 6}), Shown(out));
  // A number past the base is refused at the prompt, which stays.
  out = Run("R 1", "1000000\rS\r");
  EXPECT_NE(std::string::npos, out.find("Message # 1000000 Does Not Exist!"));
  EXPECT_EQ((std::vector<int>{1}), Shown(out));
  // A caller who wants it gets a clear screen before each message.
  Caller.User.ClearBeforeMessage = 1;
  EXPECT_EQ(2u, Count(Run("R 1", "N\rS\r"), "\f"));
}

TEST_F(Reading, PointerRisesToTheHighestShownAndIsSaved) {
  SetLastReadPointer(&Caller.User, 0, 4);
  Run("R 1", "S\r");
  EXPECT_EQ(4, LastReadPointer(Caller.User, 0));  // never lowered
  Run("R 6", "S\r");
  EXPECT_EQ(6, LastReadPointer(Caller.User, 0));
  SaveUser();
  EXPECT_EQ(6, LastReadPointer(RecordOf(john), 0));

  // Reading done elsewhere meanwhile (a higher pointer on disk) is kept.
  UserRecord other = RecordOf(john);
  SetLastReadPointer(&other, 1, 9);
  ASSERT_EQ(0, WriteUser(&DataFiles.UserFile, john, other));
  SaveUser();
  EXPECT_EQ(9, LastReadPointer(RecordOf(john), 1));
  EXPECT_EQ(6, LastReadPointer(RecordOf(john), 0));
}

TEST_F(Reading, PrivateTextOnlyForItsPartiesAndTheSysop) {
  std::string out = Run("R 3", "S\r");
  EXPECT_NE(std::string::npos, out.find("Message # 3 is Private!"));
  EXPECT_EQ(std::string::npos, out.find("The private body"));
  EXPECT_EQ(std::string::npos, Run("R S private", "\r\r").find("The private body"));
  EXPECT_EQ(std::string::npos, Run("S 1+", "").find("Secret"));

  Caller.UserName = "MARY JONES";  // the addressee
  EXPECT_NE(std::string::npos, Run("R 3", "S\r").find("The private body"));
  EXPECT_FALSE(Stored(3).Header.ReceivedDate.empty());  // she has read it
  Caller.UserName = "JOHN SMITH";
  Caller.User.SecurityLevel = 100;  // the sysop's level
  EXPECT_NE(std::string::npos, Run("R 3", "S\r").find("The private body"));
}

TEST_F(Reading, NumbersThatNameNoMessage) {
  struct Case {
    const char *line;
    const char *answer;
  } cases[] = {
      {"R 5", "Message # 5 Has Been Killed!"},  {"R 99", "Message # 99 Does Not Exist!\r\nMessages are 1 to 6."},
      {"R 0", "Invalid Message Selection!"},    {"R 1x", "Invalid Message Selection!"},
      {"R what", "Invalid Message Selection!"}, {"K 99", "Message # 99 Does Not Exist!"},
      {"K x", "Invalid Message Number!"},       {"RE 99", "No Such Message to Reply to!"},
      {"RE 3", "No Such Message to Reply to!"},  // private to others
  };
  for (const Case &c : cases) EXPECT_NE(std::string::npos, Run(c.line, "S\r").find(c.answer)) << c.line;
  EXPECT_EQ("", Problem());
}

TEST_F(Reading, TextCannotMoveTheReadersCursor) {
  Post("ED MILLER", "ALL", "Tricky\x1b[2J", {"clear\x1b[2Jscreen\x07 and \x1b[31mred"});  // 7
  std::string out = Run("R 7", "S\r");
  EXPECT_EQ(std::string::npos, out.find('\x1b'));  // a non-ANSI caller: no sequence at all
  EXPECT_EQ(std::string::npos, out.find('\x07'));
  EXPECT_NE(std::string::npos, out.find("clear [2Jscreen  and  [31mred"));

  // A conference that allows ESC in messages passes it on in the text.
  Conference.CurrentConferenceRecord.AllowEscInMessages = 1;
  out = Run("R 7", "S\r");
  EXPECT_NE(std::string::npos, out.find("clear\x1b[2Jscreen  and \x1b[31mred"));
  EXPECT_NE(std::string::npos, out.find("Tricky [2J"));  // never in a header
}

TEST_F(Reading, LongMessagesStopAtTheMorePrompt) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; i++) lines.push_back("line " + std::to_string(i));
  Post("ED MILLER", "ALL", "Long", lines);  // 7
  std::string out = Run("R 7", "N\rS\r");   // No at the first More prompt
  EXPECT_NE(std::string::npos, out.find("More: (Y)es"));
  EXPECT_NE(std::string::npos, out.find("line 10\r\n"));
  EXPECT_EQ(std::string::npos, out.find("line 30"));
}

TEST_F(Reading, ScanListsHeadersOnly) {
  std::string out = Run("S 1+");
  EXPECT_NE(std::string::npos, out.find("Old modems"));
  EXPECT_NE(std::string::npos, out.find("MARY JONES"));
  EXPECT_EQ(std::string::npos, out.find("Who still runs"));  // no text
  EXPECT_EQ(std::string::npos, out.find("Killed one"));
  EXPECT_EQ(4u, Count(out, "12/20/91"));
}

// A thread keeps the answers to a killed message of it; the killed one
// itself is not shown.
TEST_F(Reading, AThreadGoesOnPastAKilledMessage) {
  ASSERT_EQ(MSGBASE_OK, KillMessage(&Conference.ConferenceBase, 4, nullptr, nullptr));
  EXPECT_EQ((std::vector<int32_t>{1, 4, 6}), ThreadOf(&Conference.ConferenceBase, 6));
  EXPECT_EQ((std::vector<int>{1, 6}), Shown(Run("R T 6", std::string(4, '\r'))));
}

// The sender and addressee are the reader whatever the letter case and
// the blanks after the name.
TEST(MessageNames, TheReaderIsFoundInAnyCase) {
  struct Case {
    const char *stored, *name;
    bool same;
  } cases[] = {
      {"JOHN SMITH", "JOHN SMITH", true},
      {"John Smith   ", "JOHN SMITH", true},
      {"JOHN SMITH", "john smith  ", true},
      {"\x84SA BERG", "\x8eSA BERG", true},  // code page 437 a umlaut
      {"JOHN SMITHS", "JOHN SMITH", false},
      {"JOHN", "JOHN SMITH", false},
      {" JOHN SMITH", "JOHN SMITH", false},
      {"", "", false},
      {"JOHN SMITH", "", false},
  };
  for (const Case &c : cases) {
    MessageIndexEntry e;
    e.To = c.stored;
    e.From = c.stored;
    EXPECT_EQ(c.same, IsToReader(e, c.name)) << c.stored << "/" << c.name;
    EXPECT_EQ(c.same, IsFromReader(e, c.name)) << c.stored << "/" << c.name;
  }
}

TEST_F(Reading, KillOwnMailOrAnyAtTheSysopLevel) {
  struct Case {
    const char *line;
    int level;
    bool killed;
  } cases[] = {
      {"K 1", 20, false},  // MARY's to ALL
      {"K 2", 20, true},   // to JOHN
      {"K 4", 20, true},   // from JOHN
      {"K 4", 20, false},  // already killed
      {"K 1", 100, true},  // the sysop's level
  };
  for (const Case &c : cases) {
    Caller.User.SecurityLevel = static_cast<int16_t>(c.level);
    std::string out = Run(c.line);
    EXPECT_EQ(c.killed, out.find("Killed.") != std::string::npos) << c.line << out;
  }
  EXPECT_EQ(0, Stored(1).Number);
  EXPECT_EQ(0, Stored(2).Number);
  EXPECT_TRUE(Logged("Message Killed: # 2 (Conf # 0)"));
  EXPECT_EQ("", Problem());
}

TEST_F(Reading, YourMailCountsTheScannedConferences) {
  Post("ED MILLER", "JOHN SMITH", "Vintage mail", {"in conference 1"}, 0, 0, 1);
  SetLastReadPointer(&Caller.User, 0, 2);  // message 2 is read already
  std::string out = Run("Y", "Y\r\r\r\r");
  EXPECT_NE(std::string::npos, out.find("Main Board (0): 1 message to you"));
  EXPECT_NE(std::string::npos, out.find("Vintage (1): 1 message to you"));
  EXPECT_NE(std::string::npos, out.find("in conference 1"));
  EXPECT_EQ(6, LastReadPointer(Caller.User, 0));
  EXPECT_EQ(1, LastReadPointer(Caller.User, 1));

  // Nothing new: the command says so, the logon form says nothing.
  EXPECT_NE(std::string::npos, Run("Y").find("No New Mail for You."));
  Sent();
  LogonMailScan();
  EXPECT_EQ(std::string::npos, Sent().find("No New Mail"));

  // A conference left out of the scan is not counted.
  SetLastReadPointer(&Caller.User, 1, 0);
  Caller.ScanFlags[1] = ' ';
  EXPECT_NE(std::string::npos, Run("Y").find("No New Mail for You."));
}

TEST_F(Reading, DamagedBaseIsReportedAndLeftAlone) {
  // The index entry of message 2 names the header of message 1.
  std::string ndx = dir->Read("MSGS/CONF0.NDX");
  ndx.replace(MSG_INDEX_ENTRY_SIZE, 4, ndx.substr(0, 4));
  dir->Write("MSGS/CONF0.NDX", ndx);
  std::string dat = dir->Read("MSGS/CONF0.DAT");
  for (const char *line : {"R 2", "K 2", "RE 2", "S 1+"})
    EXPECT_NE(std::string::npos, Run(line, "S\r").find("Tarnwick Message Base is Damaged!  Please Tell the SysOp."))
        << line;
  EXPECT_EQ(dat, dir->Read("MSGS/CONF0.DAT"));
  EXPECT_EQ(ndx, dir->Read("MSGS/CONF0.NDX"));
}

}  // namespace

namespace {

class Maintenance : public MessageTest {};

TEST_F(Maintenance, CheckAndPackFromThePrompt) {
  for (int i = 1; i <= 4; i++) Post("ED MILLER", "ALL", "Number " + std::to_string(i), {"text"});
  ASSERT_EQ(MSGBASE_OK, KillMessage(&Conference.ConferenceBase, 1, nullptr, nullptr));
  ASSERT_EQ(MSGBASE_OK, KillMessage(&Conference.ConferenceBase, 3, nullptr, nullptr));
  Caller.User.SecurityLevel = 110;
  EXPECT_NE(std::string::npos, Run("3", "\rC\r").find("The message base is sound: 4 numbers."));
  // Without renumbering: 2 and 4 keep their numbers.
  std::string out = Run("3 0", "P\rN\r");
  EXPECT_NE(std::string::npos, out.find("2 messages kept, 2 killed messages dropped."));
  EXPECT_EQ("Number 2", Stored(2).Header.Subject);
  EXPECT_EQ("Number 4", Stored(4).Header.Subject);
  EXPECT_EQ("", Problem());
  EXPECT_TRUE(Logged("Message Base Packed (Conf # 0)"));
  // The node's own open base follows the pack: reading and writing go on.
  EXPECT_EQ((std::vector<int>{2, 4}), Shown(Run("R 2", "\r\r\r")));
  Run("E", "\rAfter the pack\rstill here\r\rS\r");
  EXPECT_EQ("After the pack", Stored(5).Header.Subject);
  // Renumbered, in another conference than the current one.
  Post("ED MILLER", "ALL", "Other", {"a"}, 0, 0, 1);
  Post("ED MILLER", "ALL", "Other too", {"b"}, 0, 0, 1);
  MessageBase other;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&other, "MSGS/CONF1", 1));
  ASSERT_EQ(MSGBASE_OK, KillMessage(&other, 1, nullptr, nullptr));
  CloseMessageBase(&other);
  EXPECT_NE(std::string::npos, Run("3 1", "P\rY\r").find("numbered anew."));
  EXPECT_EQ("Other too", Stored(1, 1).Header.Subject);
  EXPECT_EQ("", Problem(1));
  EXPECT_NE(std::string::npos, Run("3 9").find("No Such Conference!"));
}

TEST_F(Maintenance, ADamagedBaseIsNotPacked) {
  Post("ED MILLER", "ALL", "One", {"a"});
  Post("ED MILLER", "ALL", "Two", {"b"});
  std::string ndx = dir->Read("MSGS/CONF0.NDX");
  ndx.replace(MSG_INDEX_ENTRY_SIZE, 4, ndx.substr(0, 4));
  dir->Write("MSGS/CONF0.NDX", ndx);
  std::string dat = dir->Read("MSGS/CONF0.DAT");
  Caller.User.SecurityLevel = 110;
  std::string checked = Run("3", "\rC\r");
  EXPECT_NE(std::string::npos, checked.find("The message base is damaged: ")) << checked;
  EXPECT_NE(std::string::npos, Run("3", "\rP\rN\r").find("The base is damaged and was left as it is"));
  EXPECT_EQ(dat, dir->Read("MSGS/CONF0.DAT"));
  EXPECT_EQ(ndx, dir->Read("MSGS/CONF0.NDX"));
}

class Protected : public MessageTest {};

TEST_F(Protected, APasswordMessageAsksForItsPassword) {
  Post("ED MILLER", "ALL", "Locked", {"behind the password"});
  // Another tool wrote the password in clear.
  MessageBase &b = Conference.ConferenceBase;
  ASSERT_EQ(MSGBASE_OK, AcquireMessageBase(&b, nullptr, nullptr));
  MessageIndexEntry e;
  MessageHeader h;
  ASSERT_EQ(MSGBASE_OK, ReadIndexedHeader(&b, 1, &e, &h));
  SetMessagePassword(&h, "OPEN SESAME");
  WriteMessageHeader(&b, e.HeaderBlock, h);
  UnlockMessageBase(&b);

  std::string out = Run("R 1", "wrong\rS\r");
  EXPECT_NE(std::string::npos, out.find("Wrong Password!"));
  EXPECT_EQ(std::string::npos, out.find("behind the password"));
  EXPECT_EQ(0, LastReadPointer(Caller.User, 0));
  EXPECT_NE(std::string::npos, Run("R 1", "open sesame\rS\r").find("behind the password"));
}

TEST_F(Protected, AWriterWaitsWhileAnotherNodeHoldsTheBase) {
  // Another node holds the lock for a moment; the entry waits and says so.
  MessageBase holder;
  ASSERT_EQ(MSGBASE_OK, OpenMessageBase(&holder, "MSGS/CONF0", 1));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    MessageBase b;
    OpenMessageBase(&b, "MSGS/CONF0", 1);
    LockMessageBase(&b);
    usleep(300 * 1000);
    _exit(0);
  }
  while (!FileRegionHeldByOther(&holder.Dat, 0, MSG_BLOCK_SIZE)) usleep(1000);
  std::string out = Run("E", "\rWaited\rtext\r\rS\r");
  waitpid(child, nullptr, 0);
  CloseMessageBase(&holder);
  EXPECT_NE(std::string::npos, out.find("SysOp: Message File is Locked by other Node.  Waiting ...\r"));
  EXPECT_EQ("Waited", Stored(1).Header.Subject);
}

}  // namespace

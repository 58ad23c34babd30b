// Entering messages: E and its questions, the line editor, replies and
// quotes, the draft kept when a call ends, the messages to the sysop.
#include "messages/entry.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "messagefixture.h"
#include "messages/comment.h"
#include "messages/draft.h"
#include "sysop/page.h"

namespace {

TEST(Quoting, InitialsOfTheAuthor) {
  struct Case {
    const char *name, *initials;
  } cases[] = {{"MARY JONES", "MJ"}, {"JOHN Q PUBLIC", "JQP"}, {"A B C D", "AD"}, {"SYSOP", "S"}, {"", "XX"},
               {"123", "XX"}};
  for (const Case &c : cases) EXPECT_EQ(c.initials, QuoteInitials(c.name)) << c.name;
  EXPECT_EQ("MJ> hello", QuotedLine("MJ", "hello"));
  EXPECT_EQ(72u, QuotedLine("MJ", std::string(80, 'x')).size());
}

class Entry : public MessageTest {};

TEST_F(Entry, NewMessageToAUserOrAll) {
  // An unknown addressee is asked again; Enter means ALL.
  std::string out = Run("E", "JOHN DOE\r\rHello all\rFirst line\rSecond line\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("No User Named JOHN DOE on this System!"));
  EXPECT_EQ(std::string::npos, out.find("Private Message"));  // not asked for ALL
  EXPECT_NE(std::string::npos, out.find("Message # 1 Saved."));
  StoredMessage m = Stored(1);
  EXPECT_EQ("JOHN SMITH", m.Header.From);
  EXPECT_EQ("ALL", m.Header.To);
  EXPECT_EQ("Hello all", m.Header.Subject);
  EXPECT_EQ("12/20/91", m.Header.Date);
  EXPECT_EQ((std::vector<std::string>{"First line", "Second line"}), m.Lines);
  EXPECT_EQ(0, m.Header.Private);
  EXPECT_EQ(1, Caller.User.MessagesEntered);
  EXPECT_TRUE(Logged("Message Left: # 1 to ALL (Conf # 0)"));

  // To a user, private; the name may stand on the command line.
  Run("E mary", "MARY JONES\rJust us\rY\rPsst\r\rS\r");
  m = Stored(2);
  EXPECT_EQ("MARY JONES", m.Header.To);
  EXPECT_EQ(1, m.Header.Private);
  EXPECT_EQ("", Problem());
}

TEST_F(Entry, AbortedMessagesStoreNothing) {
  struct Case {
    const char *keys;
  } cases[] = {
      {"\r\r"},                       // no subject
      {"X\rY\rZ\r"},                  // three unknown names
      {"\rSubject\rtext\r\rA\rY\r"},  // the editor's abort
  };
  for (const Case &c : cases) EXPECT_NE(std::string::npos, Run("E", c.keys).find("Message Aborted.")) << c.keys;
  EXPECT_EQ(0, Stored(1).Number);
  EXPECT_EQ(0, Caller.User.MessagesEntered);
  // Saving without text is refused; the editor goes on.
  EXPECT_NE(std::string::npos, Run("E", "\rSubject\r\rS\rA\rY\r").find("There is no text to save."));
}

// A base header that counts fewer blocks than the messages take is damage:
// the message is refused, the base left byte for byte, the sysop told.
TEST_F(Entry, ABaseHeaderThatDescribesLessRefusesTheMessage) {
  for (int i = 0; i < 3; i++) Post("MARY JONES", "ALL", "old", {"kept"});
  std::string dat = dir->Read("MSGS/CONF0.DAT"), ndx = dir->Read("MSGS/CONF0.NDX");
  ASSERT_EQ(7, dat[0]);
  dat[0] = 3;  // NextFreeBlock at the second message
  dir->Write("MSGS/CONF0.DAT", dat);
  std::string out = Run("E", "\rNew\rtext\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("Tarnwick Message Base is Damaged!  Please Tell the SysOp.")) << out;
  EXPECT_EQ(std::string::npos, out.find("Saved."));
  EXPECT_EQ(dat, dir->Read("MSGS/CONF0.DAT"));
  EXPECT_EQ(ndx, dir->Read("MSGS/CONF0.NDX"));
  EXPECT_TRUE(Logged("Tarnwick Message Base is Damaged! (Conf # 0)")) << Log();
}

TEST_F(Entry, LineEditorCommands) {
  std::string keys =
      "\rEdited\r"
      "one\rtwo\rthree\r\r"  // typed
      "D 2\r"                // delete "two"
      "I 1\rzero\r"          // insert before "one"
      "E 3\r!\r"             // line 3 ("three") gets a "!"
      "C\rfour\r\r"          // continue at the end
      "L\r"
      "S\r";
  std::string out = Run("E", keys);
  EXPECT_NE(std::string::npos, out.find("  1: zero\r\n  2: one\r\n  3: three!\r\n  4: four\r\n"));
  EXPECT_EQ((std::vector<std::string>{"zero", "one", "three!", "four"}), Stored(1).Lines);
}

TEST_F(Entry, LinesWrapAtSeventyTwoAndLoseNothing) {
  std::string words;
  while (words.size() < 70) words += "word ";
  std::string solid(80, 'x');  // no blank: cut after 72, the rest goes on
  Run("E", "\rWrap\r" + words + "wrapped\r" + solid + "\r\rS\r");
  std::vector<std::string> lines = Stored(1).Lines;
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(WithoutTrailingBlanks(words), WithoutTrailingBlanks(lines[0]));
  EXPECT_EQ("wrapped", lines[1]);
  EXPECT_EQ(std::string(72, 'x'), lines[2]);
  EXPECT_EQ(std::string(8, 'x'), lines[3]);
}

TEST_F(Entry, ReplyAndQuoteFromTheReadPrompt) {
  Post("MARY JONES", "ALL", "Old modems", {"Who still runs", "a 2400 modem?", "Tell me."});
  // R: answer at once, subject as offered, public.
  Run("R 1", "R\r\rN\rMe!\r\rS\rS\r");
  StoredMessage reply = Stored(2);
  EXPECT_EQ("MARY JONES", reply.Header.To);
  EXPECT_EQ("Re: Old modems", reply.Header.Subject);
  EXPECT_EQ(1, reply.Header.ReferTo);
  EXPECT_EQ(1, Stored(1).Header.HasReplies);

  // Q: lines 1 to 2 quoted with her initials, then the own text.
  std::string out = Run("R 1", "Q\r\rN\r1\r2\rMine.\r\rS\rS\r");
  EXPECT_NE(std::string::npos, out.find("  1: Who still runs\r\n  2: a 2400 modem?\r\n  3: Tell me.\r\n"));
  EXPECT_EQ((std::vector<std::string>{"MJ> Who still runs", "MJ> a 2400 modem?", "Mine."}), Stored(3).Lines);

  // RE with the number; a reply to a private message stays private.
  Post("MARY JONES", "JOHN SMITH", "Quiet", {"between us"}, 1);  // 4
  Run("RE 4", "\rOk\r\rS\r");
  EXPECT_EQ(1, Stored(5).Header.Private);
  EXPECT_EQ(4, Stored(5).Header.ReferTo);
  EXPECT_EQ("", Problem());
}

TEST_F(Entry, EscapesInTheTextOnlyWhereTheConferenceTakesThem) {
  Run("E", "\rPlain\ra\x1b[1mb\r\rS\r");
  EXPECT_EQ((std::vector<std::string>{"a[1mb"}), Stored(1).Lines);
  // The message's conference decides, whatever the editor was left with.
  Conference.CurrentConferenceRecord.AllowEscInMessages = 1;
  Editor.AllowEscInMessages = false;
  Run("E", "\rBold\ra\x1b[1mb\r\rS\r");
  EXPECT_EQ((std::vector<std::string>{"a\x1b[1mb"}), Stored(2).Lines);
  EXPECT_FALSE(Editor.AllowEscInMessages);
}

TEST_F(Entry, EchoAreasAskForTheEchoMark) {
  std::string cnames = dir->Read("CNAMES.DAT");
  cnames[ConferenceOffset::EchoMail] = 1;  // conference 0 is an echo area
  dir->Write("CNAMES.DAT", cnames);
  ASSERT_EQ(0, OpenConference(0));
  std::string out = Run("E", "\rTo the world\r\rHi\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("Echo this Message to Other Systems"));
  EXPECT_EQ(1, Stored(1).Header.Echo);
  Run("E", "\rLocal only\rN\rHi\r\rS\r");
  EXPECT_EQ(0, Stored(2).Header.Echo);
}

TEST_F(Entry, ACallThatEndsKeepsTheTextForTheNextE) {
  // The caller stops typing: the idle limit ends the call in the editor.
  EXPECT_EQ(EXIT_CALL_ENDED, RunToEnd("E", "MARY JONES\rHalf done\rN\rfirst line\rsecond"));
  EXPECT_EQ(0, Stored(1).Number);
  MessageDraft d;
  ASSERT_TRUE(ReadDraft(DraftPathOf(john), &d));
  EXPECT_EQ("MARY JONES", d.To);
  EXPECT_EQ("Half done", d.Subject);
  EXPECT_EQ((std::vector<std::string>{"first line", "second"}), d.Lines);

  // The next call: E offers it; the text goes on where it stopped.
  NextCall();
  UserRecord u = RecordOf(john);
  Caller.RecordNumber = john;
  TakeUserRecord(u);
  CallTime.LogonTime = ClockSeconds();
  CallTime.AllowedSeconds = 3600;
  ASSERT_EQ(0, OpenConference(0));
  std::string out = Run("E", "\rthird line\r\rS\r");
  EXPECT_NE(std::string::npos, out.find("Your call ended while you wrote to MARY JONES about \"Half done\"."));
  EXPECT_EQ((std::vector<std::string>{"first line", "second", "third line"}), Stored(1).Lines);
  EXPECT_FALSE(ReadDraft(DraftPathOf(john), &d));  // taken up

  // A draft can also be thrown away.
  d.Lines = {"old"};
  ASSERT_TRUE(WriteDraft(DraftPathOf(john), d));
  out = Run("E", "N\rY\r\r\r");
  EXPECT_NE(std::string::npos, out.find("Message Aborted."));
  EXPECT_FALSE(ReadDraft(DraftPathOf(john), &d));
}

TEST_F(Entry, DraftFilesThatAreNotWholeAreIgnored) {
  for (const char *text : {"", "TARN DRAFT 1\nCONFERENCE 0\n", "garbage\n",
                           "TARN DRAFT 1\nCONFERENCE 0\nTO X\n"
                           "SUBJECT s\nPRIVATE 0\nECHO 0\nREFER 0\nNOTEXT\n"}) {
    dir->Write("USERS.D0", text);
    MessageDraft d;
    EXPECT_FALSE(ReadDraft(DraftPathOf(john), &d)) << text;
  }
}

// O from another conference: the comment lands in the main conference,
// private and never echoed (the echo question is not asked); an abort
// stores nothing.
TEST_F(Entry, TheCommentGoesToTheMainConferenceUnechoed) {
  std::string cnames = dir->Read("CNAMES.DAT");
  cnames[ConferenceOffset::EchoMail] = 1;  // conference 0 is an echo area
  dir->Write("CNAMES.DAT", cnames);
  ASSERT_EQ(0, OpenConference(1));
  std::string out = Run("O", "\r");
  EXPECT_NE(std::string::npos, out.find("Message Aborted.")) << out;
  out = Run("O", "Upload ratio\rPlease raise it.\r\rS\r");
  EXPECT_EQ(std::string::npos, out.find("Echo this Message")) << out;
  StoredMessage m = Stored(1);
  EXPECT_EQ(UpperText(SystemConfig.SysopName), m.Header.To);
  EXPECT_EQ("JOHN SMITH", m.Header.From);
  EXPECT_EQ("Upload ratio", m.Header.Subject);
  EXPECT_EQ(1, m.Header.Private);
  EXPECT_EQ(0, m.Header.Echo);
  EXPECT_EQ((std::vector<std::string>{"Please raise it."}), m.Lines);
  EXPECT_TRUE(Logged("(Conf # 0)")) << Log();
  EXPECT_EQ(1, Caller.CurrentConference);  // the caller stays where he was
  EXPECT_EQ("", Problem(0));
}

TEST_F(Entry, MessagesToTheSysop) {
  // After the password failures: private, to the sysop, subject offered.
  Type("\rI forgot it\r\rS\r");
  LeavePasswordFailureMessage();
  StoredMessage m = Stored(1);
  EXPECT_EQ(UpperText(SystemConfig.SysopName), m.Header.To);
  EXPECT_EQ("Password Failure", m.Header.Subject);
  EXPECT_EQ(1, m.Header.Private);

  // A page nobody answers offers one.
  SystemConfig.PageTunePath = "";
  Node.PageBell = 0;
  SystemConfig.SysopStart = "00:00";
  SystemConfig.SysopEnd = "23:59";
  FakeSerialReset();
  Type("Y\rAre you there?\rping\r\rS\r");
  PageSysopCommand();
  std::string out = Sent();
  EXPECT_NE(std::string::npos, out.find("Try Leaving a Message."));
  EXPECT_NE(std::string::npos, out.find("Leave a Message for the SysOp"));
  EXPECT_EQ("Are you there?", Stored(2).Header.Subject);
  EXPECT_EQ(UpperText(SystemConfig.SysopName), Stored(2).Header.To);
}

}  // namespace

// The sysop page: the sysop's hours, the page tune file and its
// repetitions, the answers (the space bar, Ctrl-X, played out), the
// automatic pages, the node record mark, and the tune player's notes.
#include "sysop/page.h"

#include <gtest/gtest.h>

#include "../session/callfixture.h"
#include "call/calendar.h"
#include "call/state.h"
#include "platform/console_keys.h"
#include "sysop/sysopkeys.h"
#include "sysop/tune.h"
#include "terminal/input.h"
#include "terminal/termstate.h"

namespace {

/* The highest SysopPaged the node file held while the page ran. */
int pagedSeen = 0;
// Runs as the fake serial driver's status hook, so it looks at the file while PageSysop is still
// busy. The page clears the mark before it returns, and a read afterwards would find 0; that is
// why the highest value is kept. Offset 0 is node 1's record, and a short read is passed over.
void WatchSysopPaged() {
  uint8_t raw[NODE_RECORD_SIZE];
  if (FileReadAt(&DataFiles.NodeInfo, 0, raw, sizeof raw) != static_cast<long>(sizeof raw)) return;
  NodeRecord r;
  DecodeNodeRecord(raw, &r);
  if (r.SysopPaged > pagedSeen) pagedSeen = r.SysopPaged;
}

// With the page bell on, a normal page is accepted at any hour, so only the tests of the hours
// need to set them. The last Sent() drops the output of the set-up, which lets tests compare the
// whole text of a page.
class PageTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    Caller.UserName = "JOHN SMITH";
    CallTime.AllowedSeconds = 3600;
    Node.PageBell = 1;
    pagedSeen = 0;
    Sent();
  }
  // The hook goes first because it reads through DataFiles.NodeInfo, which the node fixture closes
  // in its own TearDown.
  void TearDown() override {
    FakeSerialOnStatus(nullptr);
    CallTest::TearDown();
  }
  /* A tune file: repetitions, then tune lines (CR LF after each). */
  void WriteTune(const std::string &repetitions, const std::vector<std::string> &lines) {
    std::string text = repetitions + "\r\n";
    for (const std::string &l : lines) text += l + "\r\n";
    dir->Write("PAGE.TUN", text);
  }
  // The list grows from page to page, so a test that rings more than once compares with a count
  // taken before.
  static size_t Beeps() { return FakeConsoleBeepTimes().size(); }
};

}  // namespace

// The result is 0 within the hours and 1 outside. Only hour and minute count: the clock stands at
// 30 seconds past, and 22:00:30 is still within hours ending at 22:00. Hours that run over
// midnight do not wrap, so 22:00 to 08:00 leaves out both 23:00 and 03:00.
TEST_F(PageTest, SysopHoursIncludeBothEnds) {
  struct Case {
    const char *start, *end;
    int hour, minute, within;
  } cases[] = {
      {"08:00", "22:00", 22, 0, 0},  {"08:00", "22:00", 22, 1, 1}, {"08:00", "22:00", 8, 0, 0},
      {"08:00", "22:00", 7, 59, 1},  {"22:00", "08:00", 23, 0, 1}, {"22:00", "08:00", 3, 0, 1},
      {"00:00", "23:59", 23, 59, 0},
  };
  for (const Case &c : cases) {
    SystemConfig.SysopStart = c.start;
    SystemConfig.SysopEnd = c.end;
    SetFakeLocalTime(1991, 12, 20, c.hour, c.minute, 30);
    EXPECT_EQ(c.within, WithinSysopHours()) << c.start << "-" << c.end << " " << c.hour << ":" << c.minute;
  }
}

TEST_F(PageTest, ANormalPageIsRefusedOutsideTheHoursWithThePageBellOff) {
  WriteTune("1", {"C"});
  struct Case {
    int pageBell, hour, minute;
    bool accepted;
  } cases[] = {{0, 22, 0, true}, {0, 22, 1, false}, {1, 22, 1, true}, {1, 3, 0, true}};
  for (const Case &c : cases) {
    Node.PageBell = c.pageBell;
    SetFakeLocalTime(1991, 12, 20, c.hour, c.minute, 0);
    // The clock jumps between rows, and a logon time from an earlier setting could be hours off
    // against the 3600 seconds allowed.
    CallTime.LogonTime = ClockSeconds();
    FakeSerialOnStatus(WatchSysopPaged);
    pagedSeen = 0;
    size_t beeps = Beeps();
    Sent();
    PageSysop(PAGE_MODE_NORMAL);
    std::string sent = Sent();
    if (c.accepted) {
      EXPECT_EQ(beeps + 1, Beeps());
      EXPECT_EQ(1, pagedSeen);
      EXPECT_EQ(std::string::npos, sent.find("Not Available"));
    } else {
      EXPECT_EQ("\r\nSysOp Not Available, Try Leaving a Message.\r\n\r\n", sent);
      EXPECT_EQ(beeps, Beeps());  // no tune
      EXPECT_EQ(0, pagedSeen);    // no mark
    }
  }
  // All four rows leave an entry, the refused page included.
  EXPECT_EQ(4u, Count(Log(), "SysOp Paged"));
}

TEST_F(PageTest, EachRepetitionPlaysTheWholeTuneAndShowsADot) {
  WriteTune("3", {"C", "D", "E", "F"});  // quarter notes at 120: 500 ms each
  int64_t start = MonotonicMs();
  FakeSerialOnStatus(WatchSysopPaged);
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(
      "\r\nPaging SysOp, (Ctrl-X) Aborts, Please Wait ..."
      "\r\nSysOp Not Responding, Try Leaving a Message.\r\n\r\n",
      Sent());
  ASSERT_EQ(12u, Beeps());
  // Three repetitions of four notes start 500 ms apart: the last starts at 5500 ms and ends at
  // 6000 ms, so there is no gap between repetitions.
  for (size_t i = 0; i < 12; i++) EXPECT_EQ(start + 500 * static_cast<int64_t>(i), FakeConsoleBeepTimes()[i]) << i;
  EXPECT_EQ(start + 6000, MonotonicMs());
  EXPECT_EQ(1, pagedSeen);
  EXPECT_EQ(0, NodeOnDisk(1).SysopPaged);
  EXPECT_EQ(0, Term.PageTuneRunning);
  EXPECT_EQ(PAGE_MODE_NORMAL, Term.PageState);
  EXPECT_TRUE(FakeConsoleEverShowed("(Space)=answer page"));
}

TEST_F(PageTest, TheSpaceBarAnswersAndTheCallerIsToldNothingMore) {
  WriteTune("3", {"C", "D", "E", "F"});
  int64_t start = MonotonicMs();
  FakeConsoleFeedKeysAt(start + 1200, "x ");  // other keys of the sysop do nothing
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(PAGE_ANSWERED, Term.PageState);
  EXPECT_EQ(3u, Beeps());  // at 0, 500 and 1000 ms
  // The key comes in the middle of the third note, which runs from 1000 to 1500 ms. The page must
  // end within one key slice of it, so keys have to be looked at during a note and not just
  // between notes.
  EXPECT_LT(MonotonicMs(), start + 1200 + TUNE_KEY_SLICE_MS + 1);
  EXPECT_EQ("\r\nPaging SysOp, (Ctrl-X) Aborts, Please Wait .", Sent());
  EXPECT_EQ(0, NodeOnDisk(1).SysopPaged);
  EXPECT_EQ(0, Term.PageTuneRunning);
}

// A repetition lasts 2000 ms, so the Ctrl-X at 2600 ms falls in the second one: two dots, and six
// notes begun at 0 to 2500 ms. The keys sent at 300 ms are read and thrown away, which leaves
// nothing pending for the next prompt.
TEST_F(PageTest, CtrlXFromTheCallerAbortsButHisOtherKeysAreDropped) {
  WriteTune("3", {"C", "D", "E", "F"});
  int64_t start = MonotonicMs();
  Term.TypeAheadBuffer = "\x18";  // typed before the page: no abort
  FakeSerialFeedAt(start + 300, "abc");
  FakeSerialFeedAt(start + 2600, "\x18");
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(PAGE_ABORTED, Term.PageState);
  EXPECT_EQ(6u, Beeps());
  EXPECT_EQ("\r\nPaging SysOp, (Ctrl-X) Aborts, Please Wait ..\r\nSysOp Page Aborted!\r\n\r\n", Sent());
  EXPECT_EQ("", Term.TypeAheadBuffer);
  EXPECT_EQ(0, FakeSerialPending());
  // After the page the caller's keys count again.
  Type("q");
  EXPECT_EQ('q', GetKey());
}

// The tune plays twice in each mode, but no dot is added per repetition: the three dots are part
// of the fixed text. None of these modes tells the caller that the sysop did not respond.
TEST_F(PageTest, AutomaticAndQuestionnairePagesAnnounceThemselvesAsTheirModeSays) {
  WriteTune("2", {"C"});
  struct Case {
    int mode;
    const char *sent;
    const char *logText;
  } cases[] = {
      {PAGE_MODE_INVISIBLE_AUTO, "", "Auto Page"},
      {PAGE_MODE_VISIBLE_AUTO, "\r\nAuto Paging SysOp!  Please Wait ...\r\n", "Auto Page"},
      {PAGE_MODE_QUESTIONNAIRE, "\r\nPaging SysOp, Please Wait ...", "Questionnaire Page"},
  };
  for (const Case &c : cases) {
    // Two rows look for the same "Auto Page" text, so the log is emptied for each; otherwise the
    // second would find the first one's entry. The entry count goes back with the length so that
    // both describe an empty log.
    FileSetLength(&DataFiles.CallerLog, 0);
    LogEntryCount = 0;
    size_t beeps = Beeps();
    PageSysop(c.mode);
    EXPECT_EQ(c.sent, Sent()) << c.mode;
    EXPECT_EQ(beeps + 2, Beeps()) << c.mode;
    EXPECT_TRUE(Logged(c.logText)) << c.mode;
  }
  EXPECT_TRUE(FakeConsoleEverShowed("SysOp: Invisible Auto Page!"));
}

// The abort at 700 ms comes during the second note and still works, though the caller was never
// told of the page.
TEST_F(PageTest, AnInvisiblePageShowsTheCallerNothingEvenWhenHeAbortsIt) {
  Caller.TerminalType = TerminalKind::AnsiColour;  // not even a colour
  WriteTune("3", {"C", "D"});
  FakeSerialFeedAt(MonotonicMs() + 700, "\x18");
  PageSysop(PAGE_MODE_INVISIBLE_AUTO);
  EXPECT_EQ(PAGE_ABORTED, Term.PageState);
  EXPECT_EQ("", AllSent());
}

// The dot is shown before the tune is tried, and a pass that plays nothing ends the page: 30000
// repetitions give one dot, not 30000. With -4 no pass begins, so there is no dot. The clock must
// not move in any row.
TEST_F(PageTest, NoTuneToPlayEndsThePageAtOnce) {
  struct Case {
    bool exists;
    const char *text;
    size_t dots;
  } cases[] = {
      {false, "", 0},              // no file
      {true, "", 0},               // an empty one
      {true, "30000\r\n", 1},      // repetitions and nothing to play
      {true, "2\r\nXYZ;\r\n", 1},  // nothing playable in it
      {true, "-4\r\nC\r\n", 0},    // no repetitions
  };
  for (const Case &c : cases) {
    if (c.exists)
      dir->Write("PAGE.TUN", c.text);
    else
      FileDelete("PAGE.TUN");
    int64_t start = MonotonicMs();
    PageSysop(PAGE_MODE_NORMAL);
    std::string sent = Sent();
    EXPECT_NE(std::string::npos, sent.find("Please Wait " + std::string(c.dots, '.') + "\r\nSysOp Not Responding"))
        << c.text << sent;
    EXPECT_EQ(start, MonotonicMs()) << c.text;
    EXPECT_EQ(0, NodeOnDisk(1).SysopPaged);
  }
}

// The first text is written as two literals because D is a hex digit and would otherwise become
// part of the \x1a escape. The long line has 3 + 520 = 523 characters, so its last 13 notes fall
// on the continued line.
TEST_F(PageTest, TheTuneFileIsReadAsDosText) {
  // A Ctrl-Z ends the text; a tune line of more than 510 characters goes
  // on as the next line (the notes all play).
  dir->Write("PAGE.TUN",
             "1\nC\n\x1a"
             "D\n");
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(1u, Beeps());
  dir->Write("PAGE.TUN", "1\r\nL64" + std::string(520, 'C') + "\r\n");
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(1u + 520u, Beeps());
}

TEST_F(PageTest, OpeningChatWhileThePageRingsAnswersIt) {
  WriteTune("5", {"C"});
  int64_t start = MonotonicMs();
  // The length is given because the key starts with a zero byte, at which a string made from the
  // bare literal would end.
  FakeConsoleFeedKeysAt(start + 700, std::string("\0\x2E", 2));
  FakeConsoleFeedKeysAt(start + 900, "\x1b");  // the sysop closes the chat window
  PageSysop(PAGE_MODE_NORMAL);
  EXPECT_EQ(PAGE_ANSWERED, Term.PageState);
  EXPECT_EQ(std::string::npos, Sent().find("Not Responding"));
}

// Each call starts from the defaults, a quarter note at tempo 120: "L16 CDEF" after the T60 row
// takes 4 x 125 = 500 ms. Each dot adds half of the part before it, so "C4.." is 500 + 250 + 125 =
// 875. T999 plays as tempo 255, 60000 / 255 = 235 ms, and the length in C99 is ignored. A rest
// such as P4 or N0 takes its time without a ring.
TEST_F(PageTest, NotesLastTheirLengthAtTheirTempo) {
  struct Case {
    const char *line;
    int64_t ms;
    size_t rings;
  } cases[] = {
      {"C", 500, 1},
      {"c8", 250, 1},
      {"C4.", 750, 1},
      {"C4..", 875, 1},
      {"P4", 500, 0},
      {"T60 C", 1000, 1},
      {"L16 CDEF", 500, 4},
      {"N0", 500, 0},
      {"N46", 500, 1},
      {"C99", 500, 1},
      {"MS C ML C", 1000, 2},
      {"T999 C", 235, 1},
      {"O9 C# D- >C <C", 2000, 4},
      {"XYZ;,!", 0, 0},
      {"", 0, 0},
      {"T32 L1 C", 7500, 1},
  };
  for (const Case &c : cases) {
    size_t rings = Beeps();
    int64_t start = MonotonicMs();
    EXPECT_EQ(c.ms, TunePlayer(c.line)) << c.line;
    EXPECT_EQ(start + c.ms, MonotonicMs()) << c.line;
    EXPECT_EQ(rings + c.rings, Beeps()) << c.line;
  }
  // Notes are numbered in semitones from 1, twelve to an octave from octave 0, so octave 3 opens
  // at 3 x 12 + 1 = 37, nine semitones below the 440 Hz of note 46.
  EXPECT_NEAR(440.0, TuneNoteHz(46), 1e-9);
  EXPECT_NEAR(261.63, TuneNoteHz(37), 0.01);  // middle C opens octave 3
}

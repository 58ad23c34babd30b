// The macros and control codes of Print's substitution pass.
#include "display/substitute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "call/callernumber.h"
#include "call/state.h"
#include "display/activeconference.h"
#include "displayfixture.h"
#include "records/limits_record.h"
#include "records/password.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

class Macros : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    UserRecord &u = Caller.User;
    Caller.UserName = "JOHN SMITH";
    // Level 20's limits (the caller's), and the session's own values,
    // which the limits macros do not show.
    WriteLimits(20, 60, 7, 5);
    Caller.DownloadKRatio = 1;
    Caller.DownloadFileRatio = 1;
    CallTime.LogonTime = ClockSeconds() - 600;
    CallTime.ElapsedSeconds = 600;
    Caller.PreviousDateOn = "12/19/91";
    Caller.PreviousTimeOn = "18:05";
    Connection.ConnectText = "2400";
    CallTime.NextEventTime = "04:00";
    SystemConfig.SysopName = "JANE DOE-SMITH";
    SystemConfig.BbsName = "The Harbour Light";
    SystemConfig.NodeNumber = 3;
    u.CityState = "Tarnwick, ME";
    u.VoicePhone = "207-555-0100";
    u.DataPhone = "207-555-0199";
    u.ExpireDate = "12/31/92";
    u.DownloadCount = 10;
    u.UploadCount = 3;
    u.TimesOn = 41;
    u.DoorsEntered = 2;
    u.MessagesEntered = 9;
    u.UploadKTotal = 12.5;
    u.DownloadKTotal = 1234.4;
    u.BirthDate = "01/15/70";
  }
  void WriteLimits(int level, int minutes, int kRatio, int fileRatio) {
    LimitsRecord r;
    r.SecurityLevel = static_cast<int16_t>(level);
    r.MinutesPerDay = static_cast<int16_t>(minutes);
    r.DownloadKRatio = static_cast<int16_t>(kRatio);
    r.DownloadFileRatio = static_cast<int16_t>(fileRatio);
    uint8_t raw[LIMITS_RECORD_SIZE];
    EncodeLimitsRecord(r, raw);
    dir->Write(SystemConfig.LimitsPath, std::string(reinterpret_cast<const char *>(raw), sizeof raw));
  }
  // One pass of the macro table over a text.
  std::string OnePass(const std::string &text, int *count = nullptr) {
    std::string work = text;
    int n = 0;
    ExpandMacros(&work, &n);
    if (count) *count = n;
    return work;
  }
  // Print's passes, to the limit.
  std::string Passes(const std::string &text) {
    std::string work = text;
    RunSubstitutionPasses(&work);
    return work;
  }
};

TEST_F(Macros, EveryMacroOfTheTable) {
  struct Case {
    const char *macro;
    std::string value;
  } cases[] = {
      {"$DLKBSPERULKB$", "7"},
      {"$MINSPERDAY$", "60"},
      {"$DLFSPERULF$", "5"},
      {"$USERNAME$", "JOHN SMITH"},
      {"$USERNAMEM$", "John Smith"},
      {"$CITYSTATE$", "Tarnwick, ME"},
      {"$BBSVERSION$", "Tarnwick v2.09"},
      {"$SYSOPNAME$", "JANE DOE-SMITH"},
      {"$SYSOPNAMEM$", "Jane Doe-smith"},
      {"$BBSNAME$", "The Harbour Light"},
      {"$VOICENUM$", "207-555-0100"},
      {"$DATANUM$", "207-555-0199"},
      {"$EXPIREDATE$", "12/31/92"},
      {"$LASTDATE$", "12/19/91"},
      {"$LASTTIME$", "18:05"},
      {"$CURRENTDATE$", "12/20/91"},
      {"$CURRENTTIME$", "10:42:00"},
      {"$CONFNAME$", ActiveConference().Name},
      {"$BAUDRATE$", "2400"},
      {"$DOWNLOADS$", "10"},
      {"$UPLOADS$", "3"},
      {"$PAGELENGTH$", "24"},
      {"$TIMESON$", "41"},
      {"$DOORSENTERED$", "2"},
      {"$MSGSENTERED$", "9"},
      {"$SEC$", "20"},
      {"$MINSLEFT$", "50"},
      {"$MINSUSED$", "10"},
      {"$UPLOADK$", "13"},
      {"$EVENTTIME$", "04:00"},
      {"$DOWNLOADK$", "1234"},
      {"$DLKPERULK$", "99"},  // 1234.4 / 12.5 = 98.75
      {"$DLSPERUL$", "3"},    // 10 / 3 = 3.33
      {"$SYSOPSTART$", "08:00"},
      {"$SYSOPEND$", "22:00"},
      {"$FIRSTNAMEM$", "John"},
      {"$NODENUM$", "3"},
      {"$BIRTHDATE$", "01/15/70"},
  };
  for (const Case &c : cases) {
    int n = 0;
    EXPECT_EQ("<" + c.value + ">", OnePass(std::string("<") + c.macro + ">", &n)) << c.macro;
    EXPECT_EQ(1, n) << c.macro;
  }
}

// The limits macros show the caller's level's limits, whatever the
// session's allowance is for the moment (a registration's few minutes, the
// short time after password failures); a level the file lacks shows the
// defaults.
TEST_F(Macros, LimitMacrosShowTheLevelsLimits) {
  struct Case {
    int level;
    int allowedSeconds;
    const char *shown;
  } cases[] = {
      {20, 900, "60 7 5"},
      {20, 400, "60 7 5"},
      {30, 3600, "10 0 0"},
      {0, 200, "10 0 0"},
  };
  for (const Case &c : cases) {
    Caller.User.SecurityLevel = static_cast<int16_t>(c.level);
    CallTime.AllowedSeconds = c.allowedSeconds;
    EXPECT_EQ(c.shown, Passes("$MINSPERDAY$ $DLKBSPERULKB$ $DLFSPERULF$")) << c.level << " " << c.allowedSeconds;
  }
}

TEST_F(Macros, CallerNumberIsReadOnlyWhenShown) {
  std::string work = "Calls: none here";
  int n = 0;
  ReplaceCallerNumber(&work, &n);
  EXPECT_EQ(0, n);
  EXPECT_FALSE(dir->Exists(SystemConfig.CallerNumberPath));

  dir->Write(SystemConfig.CallerNumberPath, std::string("\x40\xe2\x01\x00", 4));  // 123456
  work = "You are caller $CALLERNUM$.";
  ReplaceCallerNumber(&work, &n);
  EXPECT_EQ("You are caller 123456.", work);
  EXPECT_EQ(1, n);
  EXPECT_EQ(123456, CallerNumber);
  EXPECT_EQ(4, dir->Size(SystemConfig.CallerNumberPath));  // read, not counted up
}

TEST_F(Macros, PasswordIsNeverShown) {
  UserRecord &u = Caller.User;
  u.UserPassword = "SECRET";  // clear text written by another tool
  EXPECT_EQ("[********]", OnePass("[$PASSWORD$]"));
  ASSERT_EQ(0, SetUserPassword(&u, "SECRET"));
  std::string shown = OnePass("[$PASSWORD$]");
  EXPECT_EQ("[********]", shown);
  EXPECT_EQ(std::string::npos, shown.find(u.UserPassword.substr(1, 19)));
  u.UserPassword = std::string(21, '\0');
  EXPECT_EQ("[]", OnePass("[$PASSWORD$]"));
}

TEST_F(Macros, WholeNumbersAndRatios) {
  struct Case {
    double value;
    const char *text;
  } wholes[] = {
      {0.0, "0"},  {0.4, "0"},  {0.5, "1"},       {2.5, "3"},          {99.49, "99"},
      {-3.6, "4"}, {-0.2, "0"}, {1e6, "1000000"}, {std::nan(""), "0"}, {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case &c : wholes) EXPECT_EQ(c.text, WholeNumberText(c.value)) << c.value;

  UserRecord &u = Caller.User;
  u.UploadCount = 0;
  u.UploadKTotal = 0.0;
  EXPECT_EQ("Infinite Infinite", OnePass("$DLSPERUL$ $DLKPERULK$"));
  u.UploadCount = 20;
  u.DownloadCount = 10;
  u.UploadKTotal = 0.4;
  u.DownloadKTotal = 0.4;
  EXPECT_EQ("1 1 0", OnePass("$DLSPERUL$ $DLKPERULK$ $DOWNLOADK$"));  // 0.5 rounds up
}

TEST_F(Macros, NamesOutsideTheTableStay) {
  EXPECT_EQ("$FOO$ $sec$ $SEC $ SEC$ $$", Passes("$FOO$ $sec$ $SEC $ SEC$ $$"));
  EXPECT_EQ("JOHN SMITH John Smith", Passes("$USERNAME$ $USERNAMEM$"));
}

TEST_F(Macros, TheTenReplacementRule) {
  std::string twelve;
  for (int i = 0; i < 12; i++) twelve += "$SEC$";
  std::string eleven;
  for (int i = 0; i < 11; i++) eleven += "20";
  EXPECT_EQ(eleven + "$SEC$", Passes(twelve));  // the eleventh pass passes the limit

  EXPECT_EQ("JOHN SMITH and JOHN SMITH", Passes("$USERNAME$ and $USERNAME$"));

  // Twelve different macros go in the first pass, however many that is.
  EXPECT_EQ("7 60 5 JOHN SMITH Tarnwick, ME 10 3 24 41 2 9 20",
            Passes("$DLKBSPERULKB$ $MINSPERDAY$ $DLFSPERULF$ $USERNAME$ $CITYSTATE$ $DOWNLOADS$ "
                   "$UPLOADS$ $PAGELENGTH$ $TIMESON$ $DOORSENTERED$ $MSGSENTERED$ $SEC$"));

  // The limit is looked at after a whole pass: ten replacements in the
  // first pass allow a second, eleven do not.
  const std::string ten =
      "$DLKBSPERULKB$ $MINSPERDAY$ $DLFSPERULF$ $USERNAME$ $CITYSTATE$ $DOWNLOADS$ $UPLOADS$ "
      "$PAGELENGTH$ $TIMESON$ $SEC$";
  const std::string tenShown = "7 60 5 JOHN SMITH Tarnwick, ME 10 3 24 41 20";
  EXPECT_EQ(tenShown + " 20", Passes(ten + " $SEC$"));
  EXPECT_EQ(tenShown + " 2 $SEC$", Passes(ten + " $DOORSENTERED$ $SEC$"));
}

TEST_F(Macros, AValueIsShownAsItIsNeverReadAsACode) {
  // A caller may choose his name and city: what he chose is shown, and a
  // code in it neither expands nor acts on other callers' screens.
  struct Case {
    const char *city;
  } cases[] = {{"$SEC$"}, {"$USERNAME$"}, {"$CLS$"}, {"$ANYKEY$"}, {"$MOREOFF$$CALLERNUM$"}, {"$$"}};
  for (const Case &c : cases) {
    Caller.User.CityState = c.city;
    Term.MoreOff = 0;
    EXPECT_EQ(std::string("City ") + c.city + " 20", Passes("City $CITYSTATE$ $SEC$")) << c.city;
    EXPECT_EQ(0, Term.MoreOff);
  }
  EXPECT_EQ("", FakeSerialOutput());  // no form feed, no key asked for
}

class ControlCodes : public DisplayTest {};

TEST_F(ControlCodes, FlagCodesAreRemovedAndSet) {
  struct Case {
    const char *text;
    const char *shown;
    int moreOff, breakAllowed, forceMore;  // from MoreOff 0, BreakAllowed 1
  } cases[] = {
      {"a$MOREOFF$b", "ab", 1, 1, 0},  {"$MOREOFF$$MOREON$", "", 0, 1, 0},
      {"$BREAKOFF$x", "x", 0, 0, 0},   {"$BREAKOFF$x$BREAKON$", "x", 0, 1, 0},
      {"line$MORE$", "line", 0, 1, 1}, {"$moreoff$ $BREAK OFF$", "$moreoff$ $BREAK OFF$", 0, 1, 0},
  };
  for (const Case &c : cases) {
    Term.MoreOff = 0;
    Term.BreakAllowed = 1;
    Term.ForceMore = 0;
    std::string work = c.text;
    RunSubstitutionPasses(&work);
    EXPECT_EQ(c.shown, work) << c.text;
    EXPECT_EQ(c.moreOff, Term.MoreOff) << c.text;
    EXPECT_EQ(c.breakAllowed, Term.BreakAllowed) << c.text;
    EXPECT_EQ(c.forceMore, Term.ForceMore) << c.text;
  }
}

TEST_F(ControlCodes, ClearScreenComesBeforeTheLine) {
  Print(1, "$CLS$Welcome");
  EXPECT_EQ("\x0cWelcome\r\n", Sent());
  Print(0, "$cls$");
  EXPECT_EQ("$cls$", Sent());
}

TEST_F(ControlCodes, AnyKeyWaitsBeforeTheLineIsShown) {
  Type("xy");
  Print(1, "Next$ANYKEY$ page");
  // Non-ANSI: the prompt is wiped with 28 blanks between two CRs.
  EXPECT_EQ("Press (Any Key) To Continue\r" + std::string(28, ' ') + "\rNext page\r\n", Sent());
  EXPECT_EQ(1, FakeSerialPending());  // one key taken

  // Written twice, it asks twice (in two passes); a colour caller sees red.
  Caller.TerminalType = TerminalKind::AnsiColour;
  Type("z");
  Print(0, "$ANYKEY$$ANYKEY$");
  std::string sent = Sent();
  EXPECT_EQ(2, Count(sent, "\x1b[31;1mPress (Any Key) To Continue\r\x1b[0K"));
  EXPECT_EQ(0, FakeSerialPending());
}

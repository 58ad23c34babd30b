/*
** substitute.cpp -- the macros and control codes of Print's substitution
** pass.  See substitute.h.
**
** The macro table is data: a name and the function that gives its value as
** text.  A value is worked out only when its name is in the text, so that
** the caller number file is read, and the time check made, only for texts
** that show them.
**
** Invariants:
**   1. Each macro and each control code replaces (or removes) the first
**      place where its name occurs and nothing else; the counter goes up
**      by one for each replacement.
**   2. A value is inserted as it is; a macro name inside a value is left
**      for the next pass.
**   3. "$PASSWORD$" never shows a password or the hash that stands for
**      one: a caller with a password sees PASSWORD_DISPLAY_LENGTH stars.
*/
#include "display/substitute.h"

#include <cmath>
#include <cstdio>

#include "call/callernumber.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "display/activeconference.h"
#include "platform/clock.h"
#include "records/config.h"
#include "records/limits_record.h"
#include "records/password.h"
#include "terminal/callwatch.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* ------------------------------------------------------ value formats */

static std::string Number(int value) { return std::to_string(value); }

std::string WholeNumberText(double value) {
  if (!std::isfinite(value)) return "0"; /* a damaged total on disk */
  char buf[400];
  snprintf(buf, sizeof buf, "%.0f", std::round(std::fabs(value)));
  return buf;
}

static std::string Ratio(double over, double under) {
  if (under == 0) return "Infinite";
  return WholeNumberText(over / under);
}

/* The mixed-case name up to its first blank. */
static std::string FirstWord(const std::string &name) { return name.substr(0, name.find(' ')); }

/* --------------------------------------------------------- the values */

/* The limits macros show what the caller's level gets, read from the
** limits file: the session's own values can hold something else for a
** while (a registration's NewUserSeconds before the new level's limits
** are looked up, the short allowance after password failures). */
static LimitsRecord LevelLimits() { return LimitsOfLevel(SystemConfig.LimitsPath, Caller.User.SecurityLevel); }
static std::string DlKbsPerUlKb() { return Number(LevelLimits().DownloadKRatio); }
static std::string MinsPerDay() { return Number(LevelLimits().MinutesPerDay); }
static std::string DlFsPerUlF() { return Number(LevelLimits().DownloadFileRatio); }
static std::string UserName() { return Caller.UserName; }
static std::string UserNameMixed() { return MixedCase(Caller.UserName); }
static std::string Password() {
  return PasswordIsSet(Caller.User) ? std::string(PASSWORD_DISPLAY_LENGTH, '*') : std::string();
}
static std::string CityState() { return Caller.User.CityState; }
static std::string BbsVersion() { return std::string("Tarnwick v") + TARN_VERSION; }
static std::string SysopName() { return SystemConfig.SysopName; }
static std::string SysopNameMixed() { return MixedCase(SystemConfig.SysopName); }
static std::string BbsName() { return SystemConfig.BbsName; }
static std::string VoiceNum() { return Caller.User.VoicePhone; }
static std::string DataNum() { return Caller.User.DataPhone; }
static std::string ExpireDate() { return Caller.User.ExpireDate; }
static std::string LastDate() { return Caller.PreviousDateOn; }
static std::string LastTime() { return Caller.PreviousTimeOn; }
static std::string CurrentDate() { return DateText(); }
static std::string CurrentTime() { return TimeText(); }
static std::string ConfName() { return ActiveConference().Name; }
static std::string BaudRate() { return Connection.ConnectText; }
static std::string Downloads() { return Number(Caller.User.DownloadCount); }
static std::string Uploads() { return Number(Caller.User.UploadCount); }
static std::string PageLength() { return Number(Caller.User.PageLength); }
static std::string TimesOn() { return Number(Caller.User.TimesOn); }
static std::string DoorsEntered() { return Number(Caller.User.DoorsEntered); }
static std::string MsgsEntered() { return Number(Caller.User.MessagesEntered); }
static std::string Sec() { return Number(Caller.User.SecurityLevel); }
static std::string MinsLeft() { return Number(CallWatch.CheckTimeLeft()); }
static std::string MinsUsed() { return Number(CallTime.ElapsedSeconds / 60); }
static std::string UploadK() { return WholeNumberText(Caller.User.UploadKTotal); }
static std::string EventTime() { return CallTime.NextEventTime; }
static std::string DownloadK() { return WholeNumberText(Caller.User.DownloadKTotal); }
static std::string DlkPerUlk() { return Ratio(Caller.User.DownloadKTotal, Caller.User.UploadKTotal); }
static std::string DlsPerUl() { return Ratio(Caller.User.DownloadCount, Caller.User.UploadCount); }
static std::string SysopStart() { return SystemConfig.SysopStart; }
static std::string SysopEnd() { return SystemConfig.SysopEnd; }
static std::string FirstNameMixed() { return FirstWord(MixedCase(Caller.UserName)); }
static std::string NodeNum() { return Number(SystemConfig.NodeNumber); }
static std::string BirthDate() { return Caller.User.BirthDate; }

struct Macro {
  const char *name;
  std::string (*value)();
};

/* In the order a pass tries them. */
static const Macro MACRO_TABLE[] = {
    {"$DLKBSPERULKB$", DlKbsPerUlKb}, {"$MINSPERDAY$", MinsPerDay},   {"$DLFSPERULF$", DlFsPerUlF},
    {"$USERNAME$", UserName},         {"$USERNAMEM$", UserNameMixed}, {"$PASSWORD$", Password},
    {"$CITYSTATE$", CityState},       {"$BBSVERSION$", BbsVersion},   {"$SYSOPNAME$", SysopName},
    {"$SYSOPNAMEM$", SysopNameMixed}, {"$BBSNAME$", BbsName},         {"$VOICENUM$", VoiceNum},
    {"$DATANUM$", DataNum},           {"$EXPIREDATE$", ExpireDate},   {"$LASTDATE$", LastDate},
    {"$LASTTIME$", LastTime},         {"$CURRENTDATE$", CurrentDate}, {"$CURRENTTIME$", CurrentTime},
    {"$CONFNAME$", ConfName},         {"$BAUDRATE$", BaudRate},       {"$DOWNLOADS$", Downloads},
    {"$UPLOADS$", Uploads},           {"$PAGELENGTH$", PageLength},   {"$TIMESON$", TimesOn},
    {"$DOORSENTERED$", DoorsEntered}, {"$MSGSENTERED$", MsgsEntered}, {"$SEC$", Sec},
    {"$MINSLEFT$", MinsLeft},         {"$MINSUSED$", MinsUsed},       {"$UPLOADK$", UploadK},
    {"$EVENTTIME$", EventTime},       {"$DOWNLOADK$", DownloadK},     {"$DLKPERULK$", DlkPerUlk},
    {"$DLSPERUL$", DlsPerUl},         {"$SYSOPSTART$", SysopStart},   {"$SYSOPEND$", SysopEnd},
    {"$FIRSTNAMEM$", FirstNameMixed}, {"$NODENUM$", NodeNum},         {"$BIRTHDATE$", BirthDate},
};

/* ------------------------------------------------------- replacement */

/* Replace the first place of name in *work by the value value() gives;
** 1 when the name was there. */
static int ReplaceFirst(std::string *work, const char *name, std::string (*value)()) {
  size_t at = work->find(name);
  if (at == std::string::npos) return 0;
  work->replace(at, std::char_traits<char>::length(name), value());
  return 1;
}

/* A macro's value is shown as it is and never read as a code itself: a
** caller named "$CLS$" must not clear the screens of those who list him.
** Its '$' characters are held as SUBSTITUTED_DOLLAR until the passes end
** (RestoreSubstitutedDollars); no display text holds a NUL. */
static std::string ShownAsItIs(std::string value) {
  for (char &c : value)
    if (c == '$') c = SUBSTITUTED_DOLLAR;
  return value;
}

static int ReplaceMacro(std::string *work, const Macro &m) {
  size_t at = work->find(m.name);
  if (at == std::string::npos) return 0;
  work->replace(at, std::char_traits<char>::length(m.name), ShownAsItIs(m.value()));
  return 1;
}

void ExpandMacros(std::string *work, int *replacements) {
  for (const Macro &m : MACRO_TABLE) *replacements += ReplaceMacro(work, m);
}

void RestoreSubstitutedDollars(std::string *work) {
  for (char &c : *work)
    if (c == SUBSTITUTED_DOLLAR) c = '$';
}

/* ------------------------------------------------------ control codes */

static void DoClearScreen() { ClearScreen(); }
static void DoMore() { Term.ForceMore = 1; }
static void DoMoreOff() { Term.MoreOff = 1; }
static void DoMoreOn() { Term.MoreOff = 0; }
static void DoBreakOff() { Term.BreakAllowed = 0; }
static void DoBreakOn() { Term.BreakAllowed = 1; }

/* The key is asked for before any of the line is shown. */
static void DoAnyKey() {
  SetColor(COLOR_RED);
  SendBoth("Press (Any Key) To Continue");
  GetKey();
  ClearLine(28);
}

struct ControlCode {
  const char *name;
  void (*action)();
};

static const ControlCode CONTROL_CODES[] = {
    {"$CLS$", DoClearScreen},   {"$MORE$", DoMore},       {"$MOREOFF$", DoMoreOff}, {"$MOREON$", DoMoreOn},
    {"$BREAKOFF$", DoBreakOff}, {"$BREAKON$", DoBreakOn}, {"$ANYKEY$", DoAnyKey},
};

static std::string Nothing() { return std::string(); }

void ApplyControlCodes(std::string *work, int *replacements) {
  for (const ControlCode &c : CONTROL_CODES) {
    if (!ReplaceFirst(work, c.name, Nothing)) continue;
    *replacements += 1;
    c.action();
  }
}

/* ------------------------------------------------------ caller number */

static std::string CallerNum() {
  BumpCallerNumber(0);
  return WholeNumberText(CallerNumber);
}

void ReplaceCallerNumber(std::string *work, int *replacements) {
  *replacements += ReplaceFirst(work, "$CALLERNUM$", CallerNum);
}

/* ------------------------------------------------------ substitution */

void RunSubstitutionPasses(std::string *work) {
  int replacements = 0;
  for (;;) {
    if (Term.SubstitutionsOff) break;
    int before = replacements;
    ExpandMacros(work, &replacements);
    ApplyControlCodes(work, &replacements);
    ReplaceCallerNumber(work, &replacements);
    if (replacements == before || replacements > SUBSTITUTION_LIMIT) break;
    /* Every name begins with '$', and a value's '$' are held until the
    ** passes end: without one left, another pass would find nothing. */
    if (work->find('$') == std::string::npos) break;
  }
  RestoreSubstitutedDollars(work);
}

/*
** newuser.cpp -- new-user registration: the name confirmed, the admission
** rules, the caller's details, the start values of every other field, and
** the new record claimed and indexed.
**
** Invariants:
**   1. Every refusal ends the call before anything reaches the user file.
**   2. The record number is claimed and the record written as one step
**      under the user file's claim lock (ClaimNewUserRecord), so two nodes
**      registering at the same moment never get the same number.
**   3. The new record starts from zero bytes: fields registration does not
**      set stay zero, as other tools expect of a new record.
*/
#include <string>

#include "call/callerlog.h"
#include "call/state.h"
#include "display/displayfile.h"
#include "info/questionnaire.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/user_record.h"
#include "session/logon.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/limits.h"
#include "users/settings.h"
#include "users/userfile.h"

/* A display that the caller may not stop and that shows no level variant
** (the caller has no level of his own yet). */
static void ShowUnbroken(const std::string &name) {
  Term.BreakAllowed = 0;
  Term.NoSecurityVariant = 1;
  DisplayFile(name);
}

/* The 200 flags of the configured default registrations. */
static std::string DefaultFlags() {
  std::string flags = SystemConfig.DefaultConferenceFlags;
  flags.resize(CONFERENCE_COUNT, ' ');
  return flags;
}

/* Step 3: "JOHN SMITH, is this your full name"; false unless Yes. */
static bool NameConfirmed() {
  Term.RawNextPrint = 1; /* the prompt holds the caller's own text */
  AskYesNo(Caller.UserName + ", is this your full name", "N");
  return Term.AnsweredYes != 0;
}

static void RefuseName() {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(1, "Sorry, that name is not allowed on this system!");
  LogCaller(0, "User's Name is in the Aliases File!");
  EndCall(END_FORCED_OFF);
}

/* The caller's details, with the questions of the settings command. */
static void AskDetails() {
  UserRecord &u = Caller.User;
  PrintNewlines(1);
  ChangePassword(0);
  PrintNewlines(1);
  AskDataPhone();
  PrintNewlines(1);
  AskVoicePhone();
  PrintNewlines(1);
  AskCityState();
  PrintNewlines(1);
  AskBirthDate();
  PrintNewlines(1);
  AskPageLength(0);

  PrintNewlines(1);
  AskFullScreenEditor();

  std::string flags = DefaultFlags();
  Caller.RegisteredFlags = flags;
  Caller.ScanFlags = flags;
  Caller.ExpiredRegisteredFlags = flags;

  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  AskYesNo("Clear the Screen Before Each Message", "Y");
  u.ClearBeforeMessage = Term.AnsweredNo ? 0 : 1;

  PrintNewlines(1);
  AskDefaultProtocol();
}

static void SetStartValues() {
  Caller.User.AutoPage = 'N';
  Caller.PreviousDateOn = "None";
  Caller.PreviousTimeOn = "None";
  Caller.User.LastFileScan = CallTime.Today;
  Caller.User.LastDateOn = "00/00/00";
  Caller.User.LastTimeOn = "00:00";
  Caller.User.ExpireDate = "00/00/00";
}

/* Claim the record and index the name; refusals end the call. */
static void StoreNewUser() {
  int32_t n = ClaimNewUserRecord();
  if (n == USER_FILE_FULL) {
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(1, "Sorry, the User File is Full!");
    EndCall(END_FORCED_OFF);
  }
  if (n < 0) {
    /* The claim lock could not be had or the write failed: nothing was
    ** claimed, and the caller is told rather than left without a record. */
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(1, "Sorry, the User File is Busy, Please Call Again Later!");
    LogCaller(0, "Cannot Write New User Record!");
    EndCall(END_FORCED_OFF);
  }
  Caller.RecordNumber = n;
  if (AppendUserIndex(Caller.UserName, n) != 0)
    LogCaller(0, "Cannot Write User Index for Record " + std::to_string(n) + "!");
}

int NewUserRegistration() {
  /* A fresh record: nothing of a name tried before stays in it. */
  uint8_t pageLength = Caller.User.PageLength;
  Caller.User = UserRecord();
  Caller.User.PageLength = pageLength;

  CheckTimeLeft();
  CallTime.AllowedSeconds = SystemConfig.NewUserSeconds + CallTime.ElapsedSeconds;

  SetColor(COLOR_GREEN);
  PrintNewlines(1);
  if (!NameConfirmed()) {
    Caller.NameAttempts = 0;
    return 1;
  }
  Caller.LogonLine += " (New)";
  LogLogonLine(Caller.LogonLine);
  /* The same new name typed on two nodes at once: only the node that
  ** claims it first registers it, so the index never holds it twice. */
  ClaimNameOrRefuse();

  if (!SystemConfig.NewUsersAllowed) {
    Term.NoSecurityVariant = 1;
    DisplayFile(SystemConfig.NoNewUsersFile);
    LogCaller(0, "No New Users are Allowed!");
    EndCall(END_FORCED_OFF);
  }
  if (IsAliasName(Caller.UserName)) RefuseName();

  Caller.User.SecurityLevel = static_cast<int16_t>(SystemConfig.NewUserSecurity);
  CallTime.TimeCheckSuspended = 1;
  PrintNewlines(1);
  ShowUnbroken(SystemConfig.NewUserInfoFile);
  Term.BreakAllowed = 1;
  PrintNewlines(1);

  SetColor(COLOR_GREEN);
  AskYesNo("Would you like to register", "Y");
  if (Term.AnsweredNo) {
    PrintNewlines(1);
    ShowUnbroken(SystemConfig.RefusedRegistrationFile);
    LogCaller(0, "New User Refused to Register!");
    EndCall(END_FORCED_OFF);
  }

  Caller.User.ExpiredSecurity = Caller.User.SecurityLevel;
  AskDetails();
  SetStartValues();
  if (FileExists(SystemConfig.NewUserQuestionnaire))
    RunNewUserQuestionnaire(SystemConfig.NewUserQuestionnaire, SystemConfig.NewUserAnswerFile);
  LookupLimits();
  StoreNewUser();
  return 0;
}

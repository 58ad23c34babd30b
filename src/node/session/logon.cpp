/*
** logon.cpp -- the logon of a call: the speed check, the banner, the
** terminal type, the name and password, the checks that keep a caller
** out, the subscription expiry, the logon files, and the hand-over to the
** command dispatcher.  See logon.h for the invariants.
**
** Texts and log lines are the system's own and appear in this order on
** every call; a node-password logon (the answer "C =" at the terminal
** question) is the short form: no welcome, logon, expiry, news or
** birthday screens and no pauses, but every check that keeps a caller out.
*/
#include "session/logon.h"

#include <string>

#include "call/calendar.h"
#include "call/callerlog.h"
#include "call/callernumber.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/displayfile.h"
#include "doors/doors.h"
#include "lifecycle/logoff.h"
#include "lifecycle/modem.h"
#include "lifecycle/timelimits.h"
#include "messages/comment.h"
#include "messages/reader.h"
#include "multinode/nodecall.h"
#include "multinode/nodelist.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/password.h"
#include "session/dispatcher.h"
#include "sysop/page.h"
#include "terminal/charset.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"
#include "users/limits.h"
#include "users/settings.h"
#include "users/userfile.h"

/* Name prompts of one logon beyond which the call ends (six prompts). */
static const int MAX_NAME_ATTEMPTS = 5;

void ResetSession() {
  Modem.ModemResponse.clear();
  ResetCallerScreen();
  CallTime.LogonTime = ClockSeconds();
  CallTime.AllowedSeconds = 200;
  DrawStatusLines();
  Caller.NewsShownFlags.assign(200, ' ');
  Caller.RecordNumber = -1;
  Node.ChatAvailable = 1;
  CallTime.LogonTimeText = TimeTextShort();
  CallTime.Today = DateText();
  Caller.User.PageLength = static_cast<uint8_t>(WindowPageLength());
}

/* A refusal after the record is known: red text, the log line, close out
** and end. */
[[noreturn]] static void RefuseAndEnd(const char *text, int newlines, const char *logLine) {
  SetColor(COLOR_RED);
  Print(newlines, text);
  if (logLine) LogCaller(0, logLine);
  CloseOutAndEnd();
}

/* ---------------------------------------------------- speed and banner */

void CheckMinimumSpeed() {
  if (SystemConfig.MinimumBps <= Connection.ConnectBps) return;
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(2, "Sorry, at least " + std::to_string(SystemConfig.MinimumBps) + " bps is required!");
  DrainOutput();
  EndCall(END_FORCED_OFF);
}

void ConnectionBanner() {
  if (!Connection.LocalLogon) SendRemoteChar('\f');
  RingBell();
  PrintNewlines(1);
  std::string connection = Connection.LocalLogon ? std::string("Local")
                                                 : std::to_string(Connection.ConnectBps) + " bps";
  Print(1, "  Connection: " + connection + ", Date: " + CallTime.Today + ", Time: " + CallTime.LogonTimeText + ".");
  Print(1, "Connected To: " + SystemConfig.BbsName + " (Node " + SystemConfig.NodeNumberText + ").");
}

/* --------------------------------------------- terminal and welcome */

/* The node password asked for after "C =": failing it ends the call at
** once, before anything of the caller is known. */
static void NodePasswordLogon() {
  Caller.NodePasswordPassed = 1;
  if (AskPassword(3, 1)) return;
  PrintNewlines(1);
  EndCall(END_FORCED_OFF);
}

void TerminalAndWelcome() {
  AskTerminalType(0);
  if (Term.WordCount > 1 && Term.InputBuffer.size() > 2) {
    char mark = Term.InputBuffer[2];
    if (mark == '=' && !SystemConfig.NodePassword.empty())
      NodePasswordLogon();
    else if (mark == 'Q' || mark == 'q')
      Caller.QuickLogon = 1;
  }
  /* A quick logon skips a welcome that may be aborted; the node password
  ** skips any. */
  if ((Caller.QuickLogon && SystemConfig.WelcomeAbortable) || Caller.NodePasswordPassed) return;
  Term.MoreOff = 1;
  Term.BreakAllowed = SystemConfig.WelcomeAbortable ? 1 : 0;
  DisplayFile(SystemConfig.WelcomeFile);
}

/* ------------------------------------------------------------- name */

static int CountBlanks(const std::string &s) {
  int n = 0;
  for (char c : s)
    if (c == ' ') n++;
  return n;
}

/* The name the caller's SSH client gave, on the first name prompt only
** and only when it is a known caller's: a default he takes with Enter. */
static std::string OfferedKnownName() {
  if (Caller.NameAttempts != 1 || Connection.OfferedName.empty()) return "";
  std::string name = UpperText(Connection.OfferedName);
  return FindUser(name) >= 0 ? name : "";
}

void AskUserName() {
  for (;;) {
    if (Caller.NameAttempts > MAX_NAME_ATTEMPTS) {
      PrintNewlines(1);
      EndCall(END_FORCED_OFF);
    }
    PrintNewlines(1);
    Caller.NameAttempts++;
    SetColor(COLOR_YELLOW);
    Term.Check7E1 = 1;
    unsigned replaced = CallerCharactersReplaced();
    InputLine(25, 25, 1, "What is your full name (first and last)", OfferedKnownName());
    Term.Check7E1 = 0;
    if (Term.InputBuffer.empty()) continue;
    if (CallerCharactersReplaced() != replaced) {
      /* A letter the user file cannot hold would come back as another. */
      SetColor(COLOR_RED);
      PrintNewlines(1);
      Print(1, "Sorry, your name holds a letter this BBS cannot store!");
      continue;
    }
    std::string name = UpperText(Term.InputBuffer);
    if (name == "ALL") continue;
    for (char &c : name)
      if (c == ';') c = ' ';
    if (!SystemConfig.OneWordNamesAllowed && CountBlanks(name) != 1) {
      SetColor(COLOR_RED);
      PrintNewlines(1);
      Print(1, "Sorry, this BBS requires a two-word (first and last) name!");
      continue;
    }
    TakeName(name);
    return;
  }
}

/* --------------------------------------------------------- password */

int AskPassword(int tries, int nodePassword) {
  return AskPasswordOf(tries, nodePassword ? PasswordOwner::Node : PasswordOwner::Caller, std::string());
}

void PasswordFailure() {
  Caller.RecordNumber = -1;
  SetColor(COLOR_RED);
  PrintNewlines(1);
  if (OpenConference(0) != 0) {
    Print(1, "Sorry, Cannot Join Conference # 0!");
    LogCaller(0, "Conference # 0 Not Available!");
    EndCall(END_FORCED_OFF);
  }
  AskYesNo("Leave a Message to the SysOp Regarding Password Failure", "Y");
  if (!Term.AnsweredNo) {
    CallTime.CarriedSeconds = 0;
    CallTime.AllowedSeconds = 400;
    Caller.User.SecurityLevel = 0;
    LeavePasswordFailureMessage();
  }
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(1, "Excessive Password Failures, Logging You Off!");
  LogCaller(0, "Excessive Logon Password Failures!");
  EndCall(END_FORCED_OFF);
}

/* ----------------------------------------------------- logon files */

int ShowSecurityLogonFile() {
  const std::string &dir = SystemConfig.SecurityFilesDir;
  std::string level = std::to_string(Caller.User.SecurityLevel);
  std::string name = dir.empty() ? level : dir + "\\" + level;
  Term.NoSecurityVariant = 1;
  Term.BreakAllowed = 0;
  CallTime.TimeCheckSuspended = 1;
  /* Not abortable: 1 can only mean that no file (plain or variant) is there. */
  return DisplayFile(name);
}

/* The sysop's file for this one caller; true when one was shown. */
static bool ShowUserLogonFile() {
  UserRecord &u = Caller.User;
  if (u.UserLogonFile.empty() || !FileExists(u.UserLogonFile)) return false;
  Term.NoSecurityVariant = 1;
  DisplayFile(u.UserLogonFile);
  LogCaller(0, "User Specific Logon File Displayed");
  if (SystemConfig.DeleteUserLogonFile) {
    FileDelete(u.UserLogonFile);
    u.UserLogonFile.clear();
  }
  return true;
}

/* ------------------------------------------------------ the sequence */

/* The first conference the caller may join, or -1. */
static int FirstRegisteredConference() {
  const std::string &flags = Caller.RegisteredFlags;
  for (int c = 0; c <= MAX_CONFERENCE && static_cast<size_t>(c) < flags.size(); c++)
    if (flags[static_cast<size_t>(c)] == 'X') return c;
  return -1;
}

/* Subscription end: the caller's level and registrations become those he
** keeps after it, once (the date is cleared). */
static void ApplyExpiry() {
  int expires = DateNumber(Caller.User.ExpireDate);
  if (expires == 0 || DateNumber(CallTime.Today) < expires) return;
  if (!Caller.NodePasswordPassed) DisplayFile(SystemConfig.ExpiredFile);
  Caller.RegisteredFlags = Caller.ExpiredRegisteredFlags;
  Caller.User.SecurityLevel = Caller.User.ExpiredSecurity;
  LookupLimits();
  SetIdleStatus();
  Caller.User.ExpireDate = "00/00/00";
}

static void RefuseLockedOut() { RefuseAndEnd("You are Locked Out of this BBS!", 2, "User is Locked Out of BBS!"); }

static void ShowLogonScreens() {
  int noSecurityFile = ShowSecurityLogonFile();
  PrintNewlines(1);
  bool userFileShown = ShowUserLogonFile();
  if (noSecurityFile == 0 && !userFileShown) PressAnyKey();
}

static void NewsAndPause() {
  if (Caller.User.SecurityLevel >= CommandLevel("Y")) LogonMailScan();
  if (Caller.PreviousDateOn != Caller.User.LastDateOn) {
    DisplayFile(Conference.CurrentConferenceRecord.NewsFile);
    MarkConferenceNewsShown();
  }
  PressAnyKey();
}

static void BirthDateOrBirthday() {
  if (Caller.User.BirthDate.empty()) {
    AskBirthDate();
    PrintNewlines(1);
  } else if (Caller.User.BirthDate.size() >= 5 && Caller.User.BirthDate.compare(0, 5, CallTime.Today, 0, 5) == 0) {
    LogCaller(0, "Birthday File Displayed");
    DisplayFile(SystemConfig.BirthdayFile);
    PressAnyKey();
    PrintNewlines(1);
  }
}

void ClaimNameOrRefuse() {
  if (ClaimUserNameOnNode(Caller.UserName)) return;
  SetColor(COLOR_RED);
  PrintPassingControls(1, Caller.UserName + " is Logged Onto Another Node!");
  /* The record is the other node's to write back. */
  Caller.RecordNumber = -1;
  EndCall(END_FORCED_OFF);
}

void LogonSequence() {
  Caller.Identified = 1;
  ResetDisplayFlags();
  DrawStatusLines();
  PrintNewlines(1);

  ClaimNameOrRefuse();
  int first = FirstRegisteredConference();
  if (first < 0) RefuseAndEnd("You have no Conference to Join!", 1, "User has no Conference to Join!");
  if (OpenConference(first) != 0)
    RefuseAndEnd("Sorry, no Conferences are Available to You!", 1, "No Conferences are Available to User!");

  /* A record that was never on (just registered) keeps "None". */
  if (Caller.User.LastDateOn != "00/00/00" || Caller.PreviousDateOn != "None") {
    Caller.PreviousDateOn = Caller.User.LastDateOn;
    Caller.PreviousTimeOn = Caller.User.LastTimeOn;
  }
  Caller.User.LastDateOn = CallTime.Today;
  Caller.User.LastTimeOn = CallTime.LogonTimeText;

  if (!Caller.NodePasswordPassed) ShowLogonScreens();
  if (Caller.User.SecurityLevel < 1) RefuseLockedOut();
  SetIdleStatus();
  WriteNodeRecord(OwnNodeIndex(), false);

  ApplyExpiry();
  /* A subscription whose after-expiry level is 0 locks the caller out now,
  ** not only from his next call on. */
  if (Caller.User.SecurityLevel < 1) RefuseLockedOut();
  if (SystemConfig.LimitedAccessLevel > Caller.User.SecurityLevel) {
    DisplayFile(SystemConfig.LimitedAccessFile);
    RefuseAndEnd("Sorry, this is a Limited Access Node!", 1, "Sorry, this is a Limited Access Node!");
  }

  if (!Caller.NodePasswordPassed) NewsAndPause();
  if (Caller.User.TimesOn < INT16_MAX) Caller.User.TimesOn++;
  BumpCallerNumber(1);
  if (!Connection.LocalLogon) {
    if (Caller.User.AutoPage == 'I') PageSysop(PAGE_MODE_INVISIBLE_AUTO);
    if (Caller.User.AutoPage == 'V') PageSysop(PAGE_MODE_VISIBLE_AUTO);
  }
  PrintNewlines(1);
  AdjustTimeForEvent(0);
  if (!Caller.NodePasswordPassed) BirthDateOrBirthday();
  Caller.LogonLastFileScan = Caller.User.LastFileScan;
  if (Caller.LogonDoorNumber != 0) RunLogonDoor(Caller.LogonDoorNumber);
  CommandDispatcher();
}

/* ------------------------------------------------------------ logon */

std::string TerminalText() {
  if (!Connection.EightBitLine) return "7E1";
  switch (Caller.TerminalType) {
    case TerminalKind::AnsiMono: return "B&W";
    case TerminalKind::AnsiColour: return "Color";
    default: return "Non";
  }
}

/* Steps of a known name before its password: the record, the logon line,
** the level's limits and today's minutes already used.  The record number
** is held back until the password has been given (logon.h, invariant 2). */
static void LoadKnownCaller(int32_t record) {
  UserRecord u;
  if (ReadUser(record, &u) != 0) {
    /* The index names a record the user file does not hold. */
    SetColor(COLOR_RED);
    Print(1, "Sorry, your User Record cannot be Read!");
    LogCaller(0, "User Record " + std::to_string(record) + " cannot be Read!");
    EndCall(END_FORCED_OFF);
  }
  if (u.FullName != Caller.UserName) {
    /* The index names a record that holds another caller: whoever knows
    ** that caller's password must not log on under this name. */
    SetColor(COLOR_RED);
    Print(1, "Sorry, your User Record belongs to Another Name!  Please tell the SysOp.");
    LogCaller(0, "User Record " + std::to_string(record) + " of " + Caller.UserName + " holds Another Name!");
    EndCall(END_FORCED_OFF);
  }
  Caller.RecordNumber = -1;
  TakeUserRecord(u);
  Caller.LogonLine += " (Sec " + std::to_string(Caller.User.SecurityLevel) + ")";
  LogLogonLine(Caller.LogonLine);
  LookupLimits();
  if (Caller.User.LastDateOn == CallTime.Today)
    CallTime.CarriedSeconds = Caller.User.MinutesUsedToday * 60;
  else
    Caller.User.DownloadKToday = 0;
  DrawStatusLines();
}

void Logon() {
  CheckMinimumSpeed();
  ConnectionBanner();
  PurgeInput();
  TerminalAndWelcome();
  WriteOwnNodeCall();
  for (;;) {
    AskUserName();
    Caller.LoggedOn = 1;
    Connection.ConnectText = Connection.LocalLogon ? std::string("Local") : std::to_string(Connection.ConnectBps);
    Caller.LogonLine = CallTime.Today + " " + Caller.UserName + " (" + Connection.ConnectText + ") (" + TerminalText() +
                       ")";
    /* No name in the node record yet: it is claimed once the password
    ** is right (ClaimNameOrRefuse), so that a stranger waiting at the
    ** password prompt keeps nobody from logging on elsewhere. */
    Node.NodeBuffer.UserName.clear();
    Node.NodeBuffer.Status = 'o';
    WriteNodeRecord(OwnNodeIndex(), false);

    int32_t record = FindUser(Caller.UserName);
    if (record < 0) {
      Caller.RecordNumber = -1;
      if (NewUserRegistration() == 1) continue;
      LogonSequence();
    }
    LoadKnownCaller(record);
    bool rehash = PasswordNeedsRehash(Caller.User);
    if (!AskPassword(3, 0)) PasswordFailure();
    ClaimNameOrRefuse();
    Caller.RecordNumber = record;
    if (rehash && !PasswordNeedsRehash(Caller.User)) SaveUser();
    LogonSequence();
  }
}

/*
** doorfile.cpp -- writing TARN.SYS, taking it back after a door in shell
** mode, and restoring a call from it at start-up.  See doorfile.h.
*/
#include "doors/doorfile.h"

#include <string>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "conference/conference.h"
#include "doors/doors.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/door_info.h"
#include "terminal/console.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "users/userfile.h"

const char *const DOOR_FILE_NAME = "TARN.SYS";

/* The bytes of TARN.SYS that no feature here uses, in the order kept in
** Doors.DoorCarried: the conference marks, the session block, the
** session byte. */
static const size_t CARRIED_SIZE = 200 + DOOR_SESSION_BLOCK_SIZE + 1;

static void TakeCarried(const DoorInfo &d) {
  std::string &c = Doors.DoorCarried;
  c.assign(reinterpret_cast<const char *>(d.ConferenceMarks.data()), d.ConferenceMarks.size());
  c.append(reinterpret_cast<const char *>(d.SessionBlock.data()), d.SessionBlock.size());
  c.push_back(static_cast<char>(d.SessionByte));
}

static void PutCarried(DoorInfo *d) {
  const std::string &c = Doors.DoorCarried;
  if (c.size() != CARRIED_SIZE) return; /* a call that began here: spaces and zeros */
  for (size_t i = 0; i < 200; i++) d->ConferenceMarks[i] = static_cast<uint8_t>(c[i]);
  for (size_t i = 0; i < DOOR_SESSION_BLOCK_SIZE; i++) d->SessionBlock[i] = static_cast<uint8_t>(c[200 + i]);
  d->SessionByte = static_cast<uint8_t>(c[CARRIED_SIZE - 1]);
}

static int16_t Word(int v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

/* ------------------------------------------------------------ writing */

/* The file's contents for the call as it stands.  Runs the time check. */
static void GatherDoorInfo(DoorInfo *d) {
  d->PortBps = Connection.PortBps;
  d->ConnectBps = Connection.ConnectBps;
  d->EightBitLine = Connection.EightBitLine ? 1 : 0;
  d->CallStartTime = CallTime.LogonTimeText;
  d->CallStartDate = CallTime.Today;
  d->DlKbRatio = Word(Caller.DownloadKRatio);
  d->DlFileRatio = Word(Caller.DownloadFileRatio);
  d->DailyDownloadK = Caller.DailyDownloadK;
  d->TerminalType = Word(static_cast<int>(Caller.TerminalType));
  d->UserRecordNumber = Caller.RecordNumber;
  d->LocalLogon = Connection.LocalLogon ? 1 : 0;
  d->CurrentConference = Word(Caller.CurrentConference);
  d->LastCallDate = Caller.PreviousDateOn;
  d->LastCallTime = Caller.PreviousTimeOn;
  d->RemoteKeyboardOff = Connection.RemoteKeyboardOff ? 1 : 0;
  d->ChatAvailable = Node.ChatAvailable ? 1 : 0;
  d->LogonTime = static_cast<int32_t>(CallTime.LogonTime);
  d->AllowedSeconds = CallTime.AllowedSeconds;
  d->SecondsUsedBefore = CallTime.CarriedSeconds;
  d->EventCut = CallTime.EventCut;
  d->PreviousFileScanDate = Caller.LogonLastFileScan;
  PutCarried(d);

  d->WriteTime = TimeTextShort();
  CheckTimeLeft(); /* ElapsedSeconds and MinutesLeft as of now */
  d->BbsName = SystemConfig.BbsName;
  d->SysopName = SystemConfig.SysopName;
  d->PageBell = Node.PageBell ? 1 : 0;
  d->BeepsOn = Node.BeepsOn ? 1 : 0;
  d->InfoChatAvailable = d->ChatAvailable;
  d->ElapsedMinutes = CallTime.ElapsedSeconds / 60;
  d->NextEventTime = CallTime.NextEventTime;
  d->EventsEnabled = CallTime.EventsEnabled ? 1 : 0;
  d->PortNumber = Word(SystemConfig.FossilPort);
  d->UserNameMixed = Caller.UserNameMixed;
  d->MinutesLeft = Word(CallTime.MinutesLeft);
  d->NodeNumber = static_cast<uint8_t>(SystemConfig.NodeNumber);
  PrepareUserForSave();
  UserRecord copy = Caller.User;
  copy.UserPassword.assign(copy.UserPassword.size(), '\0'); /* doors need no password hash */
  SetDoorInfoUser(d, copy);
}

int WriteDoorInfoFile() {
  DoorInfo d;
  GatherDoorInfo(&d);
  uint8_t bytes[DOOR_INFO_SIZE];
  EncodeDoorInfo(d, bytes);
  DosFile f;
  if (FileOpen(&f, DOOR_FILE_NAME, FileAccess::Write, FileShare::DenyWrite, FILE_CREATE) != 0) return -1;
  bool written = FileWrite(&f, bytes, sizeof bytes) == static_cast<long>(sizeof bytes) &&
                 FileSetLength(&f, DOOR_INFO_SIZE) == 0;
  FileClose(&f);
  if (written) return 0;
  /* A part of a file would restore a call wrongly at the next start. */
  FileDelete(DOOR_FILE_NAME);
  return -1;
}

/* ------------------------------------------------------------ reading */

/* TARN.SYS into *d: 1 when the whole file was there, 0 when only the
** restore part was (the rest of *d stays as it was), -1 when the file
** cannot be opened or is too short to hold even the restore part. */
static int ReadDoorFile(DoorInfo *d) {
  DosFile f;
  if (FileOpen(&f, DOOR_FILE_NAME, FileAccess::Read, FileShare::DenyWrite, FILE_OPEN_EXISTING) != 0) return -1;
  uint8_t bytes[DOOR_INFO_SIZE];
  long got = FileReadAt(&f, 0, bytes, sizeof bytes);
  FileClose(&f);
  if (got == static_cast<long>(sizeof bytes)) {
    DecodeDoorInfo(bytes, d);
    return 1;
  }
  if (got < static_cast<long>(DOOR_RESTORE_PART_SIZE)) return -1;
  DecodeDoorRestorePart(bytes, d);
  return 0;
}

/* The caller's record in the user file is still the caller's: it can be
** read (into *u) and holds the same name. */
static bool SameCallerRecord(int32_t n, const std::string &name, UserRecord *u) {
  if (n < 0 || ReadUser(n, u) != 0) return false;
  return name.empty() || u->FullName == name;
}

void TakeBackDoorInfoFile() {
  DoorInfo d;
  if (ReadDoorFile(&d) >= 0 && d.UserRecordNumber == Caller.RecordNumber) {
    Caller.DownloadKRatio = d.DlKbRatio;
    Caller.DownloadFileRatio = d.DlFileRatio;
    Caller.DailyDownloadK = d.DailyDownloadK;
    CallTime.CarriedSeconds = d.SecondsUsedBefore;
  }
  FileDelete(DOOR_FILE_NAME);
  /* The record was saved before the program started, so reading it again
  ** loses nothing of the call and takes what the program changed (a new
  ** security level). */
  UserRecord u;
  if (SameCallerRecord(Caller.RecordNumber, Caller.User.FullName, &u)) TakeUserRecord(u);
  DrawStatusLines();
}

/* ------------------------------------------------------------ restore */

/* The session values of the restore part. */
static void ApplyRestorePart(const DoorInfo &d) {
  Connection.PortBps = d.PortBps;
  Connection.ConnectBps = d.ConnectBps < 300 ? 300 : d.ConnectBps;
  Connection.EightBitLine = d.EightBitLine ? 1 : 0;
  CallTime.LogonTimeText = d.CallStartTime;
  CallTime.Today = d.CallStartDate;
  Caller.DownloadKRatio = d.DlKbRatio;
  Caller.DownloadFileRatio = d.DlFileRatio;
  Caller.DailyDownloadK = d.DailyDownloadK;
  Caller.TerminalType = d.TerminalType >= 0 && d.TerminalType <= 2 ? static_cast<TerminalKind>(d.TerminalType)
                                                                   : TerminalKind::NonAnsi;
  Caller.RecordNumber = d.UserRecordNumber;
  Connection.LocalLogon = d.LocalLogon ? 1 : 0;
  Caller.CurrentConference = d.CurrentConference >= 0 && d.CurrentConference <= MAX_CONFERENCE ? d.CurrentConference
                                                                                               : 0;
  Caller.PreviousDateOn = d.LastCallDate;
  Caller.PreviousTimeOn = d.LastCallTime;
  Connection.RemoteKeyboardOff = d.RemoteKeyboardOff ? 1 : 0;
  Node.ChatAvailable = d.ChatAvailable ? 1 : 0;
  CallTime.LogonTime = d.LogonTime;
  CallTime.AllowedSeconds = d.AllowedSeconds;
  CallTime.CarriedSeconds = d.SecondsUsedBefore;
  CallTime.EventCut = d.EventCut;
  Caller.LogonLastFileScan = d.PreviousFileScanDate;
  TakeCarried(d);
}

/* The name of the caller the file was written for, from its copy of the
** record ("" when the file holds none). */
static std::string CallerNameIn(const DoorInfo &d) {
  UserRecord u;
  GetDoorInfoUser(d, &u);
  return u.FullName;
}

/* The line as the caller left it, unless he sits at the node's keyboard
** (a local session keeps the modem off, as it began). */
static void TakeLineBack() {
  if (Connection.LocalLogon) return;
  FossilInit();
  FossilSetLine();
}

/* The caller's record is gone or another's: say so and end the call. */
[[noreturn]] static void RecordLost(int32_t n) {
  Caller.RecordNumber = -1;
  TakeLineBack();
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(1, "Sorry, your User Record cannot be Read!");
  LogCaller(0, "User Record " + std::to_string(n) + " cannot be Read!");
  EndCall(END_FORCED_OFF);
}

/* The call as it stands again after the session values are back. */
static void ResumeCall() {
  Connection.ConnectText = Connection.LocalLogon ? std::string("Local") : std::to_string(Connection.ConnectBps);
  TakeName(Caller.User.FullName);
  Caller.NewsShownFlags.assign(200, ' ');

  ReadNodeRecord(OwnNodeIndex());
  if (OpenConference(Caller.CurrentConference) != 0 && OpenConference(0) != 0) {
    SetColor(COLOR_RED);
    Print(1, "Sorry, no Conferences are Available to You!");
    LogCaller(0, "No Conferences are Available to User!");
    CloseOutCall();
    EndCall(END_FORCED_OFF);
  }
  Node.NodeBuffer.UserName = Caller.UserName;
  WriteOwnStatus(IdleStatus());

  TakeLineBack();
  DrawStatusLines();
  Caller.LoggedOn = 1;
  Caller.Identified = 1;
  Caller.FullyLoggedOn = 1;
  PrintNewlines(1);
}

int RestoreFromDoorInfoFile() {
  DoorInfo d;
  int read = ReadDoorFile(&d);
  FileDelete(DOOR_FILE_NAME);
  if (read < 0) {
    LogCaller(0, "TARN.SYS Damaged, Call not Resumed");
    Node.NodeBuffer.UserName.clear();
    WriteNodeRecord(OwnNodeIndex(), true);
    return -1;
  }
  LogCaller(0, "Returned from Door");
  ApplyRestorePart(d);
  int32_t n = Caller.RecordNumber;
  UserRecord u;
  if (!SameCallerRecord(n, read == 1 ? CallerNameIn(d) : std::string(), &u)) RecordLost(n);
  TakeUserRecord(u);
  ResumeCall();
  return 0;
}

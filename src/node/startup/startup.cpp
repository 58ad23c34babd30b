/*
** startup.cpp -- CheckDosAndShare, the argument table, and the order of
** start-up that leads to the call.
**
** The configuration is loaded before the local display is set up (the
** reverse of the order on the PC), because TARN.DAT says which display the
** node has: the sysop's terminal, or none.
*/
#include "startup/startup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "call/datafiles.h"
#include "call/exit.h"
#include "call/fatal.h"
#include "call/home.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/substitute.h"
#include "doors/doorfile.h"
#include "doors/doors.h"
#include "files/filearea.h"
#include "files/protocols.h"
#include "lifecycle/logoff.h"
#include "lifecycle/modem.h"
#include "lifecycle/timelimits.h"
#include "multinode/chat.h"
#include "multinode/noderecord.h"
#include "multinode/notices.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "records/config.h"
#include "session/dispatcher.h"
#include "session/logon.h"
#include "startup/datafiles.h"
#include "sysop/sysopkeys.h"
#include "sysop/tune.h"
#include "terminal/callwatch.h"
#include "terminal/console.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"
#include "users/settings.h"

static bool AllDigits(const char *s) {
  if (!*s) return false;
  for (; *s; s++)
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

StartRequest ParseArguments(int argc, char **argv) {
  StartRequest r;
  if (argc < 2 || !argv[1]) return r;
  const char *a = argv[1];
  char first = AsciiUpper(a[0]);
  if (first == 'L') {
    r.mode = StartMode::Local;
  } else if (first == 'S') {
    r.mode = StartMode::LocalWatchRings;
  } else if (first == 'E') {
    r.mode = StartMode::Event;
  } else if (AllDigits(a)) {
    long bps = strtol(a, nullptr, 10);
    if (bps > 0) {
      r.mode = StartMode::Connected;
      r.connectBps = bps;
    }
  }
  return r;
}

void CheckDosAndShare() {
  int major, minor;
  DosVersion(&major, &minor);
  if (major < 3 || (major == 3 && minor < 10)) FatalError("DOS 3.1+ Required");
  DosFile scratch;
  bool locked = false;
  if (FileOpen(&scratch, "SCRATCH.FIL", FileAccess::Write, FileShare::DenyNone, FILE_CREATE) == 0) {
    FileSetLength(&scratch, 10);
    FileSeek(&scratch, 0, SEEK_SET);
    locked = FileLockRegion(&scratch, 0, 10) == 0;
    if (locked) FileUnlockRegion(&scratch, 0, 10);
    FileClose(&scratch);
  }
  if (!locked) {
    printf("DOS's SHARE.EXE Utility Must Be Loaded!\n");
    fflush(stdout);
    throw NodeExit{EXIT_FATAL};
  }
}

void StartWithConnectSpeed() {
  if (SystemConfig.NoModem) FatalError("No COM Port has been Specified");
  Connection.PortBps = SystemConfig.LockPortSpeed ? SystemConfig.ModemPortSpeed : Connection.ConnectBps;
  Connection.EightBitLine = 1;
  FossilInit();
  FossilSetLine();
  PurgeInput();
  LocalClearScreen();
}

static void LoadConfigurationOrStop() {
  std::string error;
  if (LoadConfiguration(&error) == 0) return;
  /* Before the display exists: plain output, a line in TARN.ERR so that an
  ** unattended node's sysop finds the reason, and exit code 3. */
  fprintf(stderr, "%s\n", error.c_str());
  AppendErrorLog(error);
  throw NodeExit{EXIT_FATAL};
}

/* What a front end that hands a call over says about it, in the
** environment of the node it starts: TARN_LINE the line (as SerialPort
** writes it, "fd:3"; "none" for a run without a call, whose callers the
** front end answers itself), TARN_CALLER the caller's address, TARN_CHARSET the
** caller's character set ("cp437" or "utf8"), TARN_TERM, TARN_COLUMNS and
** TARN_ROWS what the caller's terminal reported, TARN_WINDOW the file that
** keeps the window's size as it changes, TARN_VIA how the call came
** ("telnet", "ssh", "web"), TARN_USER the name the caller's SSH client
** gave ('_' for a blank), TARN_MONITOR the socket of the local screen.  A
** value that is not of its form is ignored. */
static std::string FrontEndValue(const char *name, size_t max) {
  const char *v = getenv(name);
  if (!v || !*v || strlen(v) > max) return "";
  for (const char *p = v; *p; p++)
    if (!isgraph(static_cast<unsigned char>(*p))) return "";
  return v;
}

static int FrontEndNumber(const char *name) {
  std::string v = FrontEndValue(name, 4);
  return AllDigits(v.c_str()) ? atoi(v.c_str()) : 0;
}

static void TakeHandedOverCall() {
  /* The front end's sysop watches the node on its monitor socket, in a
  ** call handed over as in a run the front end starts without one. */
  if (!FrontEndValue("TARN_MONITOR", 100).empty()) SystemConfig.LocalConsole = "monitor";
  std::string line = FrontEndValue("TARN_LINE", 16);
  if (line == "none") {
    SystemConfig.SerialPort = line;
    SystemConfig.NoModem = 1;
    return;
  }
  if (line.rfind("fd:", 0) != 0 || !AllDigits(line.c_str() + 3)) return;
  SystemConfig.SerialPort = line;
  SystemConfig.NoModem = 0;
  Connection.CallerAddress = FrontEndValue("TARN_CALLER", 64);
  std::string via = FrontEndValue("TARN_VIA", 6);
  if (via == "telnet" || via == "ssh" || via == "web") Connection.CallerVia = via;
  Connection.OfferedName = FrontEndValue("TARN_USER", 25);
  for (char &c : Connection.OfferedName)
    if (c == '_') c = ' ';
  SetHandedOverWindowFile(FrontEndValue("TARN_WINDOW", 200));
  std::string charset = FrontEndValue("TARN_CHARSET", 5);
  if (charset == "cp437" || charset == "utf8") SystemConfig.CallerCharset = charset;
  SerialCallerInfo info;
  info.terminalType = FrontEndValue("TARN_TERM", 40);
  info.columns = FrontEndNumber("TARN_COLUMNS");
  info.rows = FrontEndNumber("TARN_ROWS");
  SetHandedOverCallerInfo(info);
}

static SerialCarrierWay CarrierWaySetting() {
  if (SystemConfig.SerialCarrier == "dcd") return SerialCarrierWay::ModemLines;
  if (SystemConfig.SerialCarrier == "result-codes") return SerialCarrierWay::ResultCodes;
  return SerialCarrierWay::Auto;
}

/* The line SerialPort names, opened as soon as the configuration says
** which it is: a caller on standard input and output must own them before
** the local display chooses where it goes.  For a serial device the sysop
** is told how the node watches its modem (before the display covers it;
** the modem window repeats it). */
static void OpenSerialLine() {
  std::string error;
  SetSerialBusyText("\r\n" + SystemConfig.BbsName + " (Node " + SystemConfig.NodeNumberText +
                    ") is busy.  Please call again later.\r\n");
  if (OpenSerialDriver(SystemConfig.NoModem ? "none" : SystemConfig.SerialPort, CarrierWaySetting(), &error) != 0)
    FatalError(error);
  SetSerialSendStallLimit(SystemConfig.SendStallSeconds * INT64_C(1000));
  std::string carrier = SerialCarrierText(false);
  if (!carrier.empty()) {
    fprintf(stderr, "Serial Port %s: %s\n", SystemConfig.SerialPort.c_str(), carrier.c_str());
    fflush(stderr);
  }
}

void ClearSessionState() {
  Connection = ConnectionState();
  Caller = CallerState();
  CallTime = TimeState();
  Node = NodeState();
  Modem = ModemState();
  Term = TerminalState();
  Editor = EditorState();
  Conference = ConferenceState();
  Chat = ChatState();
  Doors = DoorState();
  ClearFileArea();
}

void InstallHooks() {
  ExitSteps.ResetOwnNodeRecord = ResetOwnNodeRecord;
  ExitSteps.LocalCursorShape = LocalCursorShape;
  ExitSteps.LocalClearScreen = LocalClearScreen;
  ExitSteps.LocalPlainWrite = LocalPlainWrite;
  ExitSteps.LocalKeyWaiting = LocalKeyWaiting;
  ExitSteps.ReadLocalRawKey = ReadLocalRawKey;
  ExitSteps.VideoShutdown = VideoShutdown;
  ExitSteps.SendRemote = SendRemote;
  ExitSteps.HangUp = HangUp;
  ExitSteps.DrainOutput = DrainOutput;
  ExitSteps.FossilDeinit = FossilDeinit;

  CallWatch.CheckTimeLeft = CheckTimeLeft;
  CallWatch.MinutesLeftQuietly = MinutesLeftQuietly;
  CallWatch.SecondsUntilTimeLeftChanges = SecondsUntilTimeLeftChanges;
  CallWatch.CloseOutCall = CloseOutCall;
  CallWatch.EndCall = EndCall;
  CallWatch.CheckNodeNotices = CheckNodeNotices;
  CallWatch.RunSubstitutionPasses = RunSubstitutionPasses;
  CallWatch.PerformSysopKey = PerformSysopKey;
  CallWatch.WatchModemForRing = WatchModemForRing;
  CallWatch.TunePlayer = TunePlayer;
  CallWatch.ShowModemChar = ShowModemChar;

  SettingsHooks.ChooseTransferProtocol = ChooseTransferProtocol;
  InstallFileAreaHooks();
}

static void RunNode(const StartRequest &request) {
  CheckDosAndShare();
  LoadConfigurationOrStop();
  TakeHandedOverCall();
  OpenSerialLine();
  LocalCursorShape(0);
  VideoInit();
  SetLocalForeground(15);
  HomeDirectory = CurrentDirectory();
  ReplaceBreakHandler();
  OpenDataFiles();

  /* The look for an event never resumes a call a door left. */
  bool returningFromDoor = request.mode != StartMode::Event && FileExists(DOOR_FILE_NAME);
  if (!returningFromDoor) Node.NodeBuffer.UserName.clear();
  WriteNodeRecord(OwnNodeIndex(), true);
  /* A damaged TARN.SYS resumes nothing: the node then starts afresh. */
  if (returningFromDoor && RestoreFromDoorInfoFile() == 0) CommandDispatcher();

  ScheduleNextEvent();
  switch (request.mode) {
    /* L and S: a local log-on, the caller at the node's keyboard; with S
    ** the modem stays ready and its rings are reported. */
    case StartMode::Local: StartLocalLogon(); break;
    case StartMode::LocalWatchRings:
      Connection.WatchRings = 1;
      FossilInit();
      StartLocalLogon();
      break;
    case StartMode::Connected:
      Connection.ConnectBps = static_cast<int32_t>(request.connectBps);
      StartWithConnectSpeed();
      break;
    case StartMode::WaitForCall:
      WaitForCall();
      WaitForCarrier();
      break;
    /* E: the front end's look at a node without a call at the time of one
    ** of its events: the event when it is due, as the wait for calls
    ** would run it, else the run ends at once. */
    case StartMode::Event: CheckEventDue(); ExitNode(EXIT_CALL_ENDED);
  }
  ResetSession();
  if (!Connection.LocalLogon) {
    /* A modem's connect settles before the caller is greeted; a call
    ** handed over is already settled. */
    if (!LineIsHandedOver()) SleepMs(2000);
    PurgeInput();
  }
  Logon();
}

int TarnMain(int argc, char **argv) {
  StartRequest request = ParseArguments(argc, argv);
  InstallHooks();
  try {
    RunNode(request);
    ExitNode(EXIT_CALL_ENDED);
  } catch (const NodeExit &e) {
    return e.code;
  }
}

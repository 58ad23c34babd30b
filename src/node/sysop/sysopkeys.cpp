/*
** sysopkeys.cpp -- the sysop keys, the sysop's shell, the on-line user
** edit and the ring watch; Alt-C opens the chat window of chatwindow.h.  See
** sysopkeys.h.
*/
#include "sysop/sysopkeys.h"

#include <array>
#include <cstdint>
#include <random>

#include "call/callerlog.h"
#include "call/home.h"
#include "call/state.h"
#include "conference/scan.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "messages/editor.h"
#include "multinode/nodecommands.h"
#include "multinode/noderecord.h"
#include "platform/child.h"
#include "platform/clock.h"
#include "platform/console_keys.h"
#include "platform/text.h"
#include "platform/wait.h"
#include "records/config.h"
#include "sysop/chatwindow.h"
#include "sysop/page.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"
#include "users/limits.h"
#include "users/userfile.h"

const char RING_NOTICE_LINE1[] = "                RING Detected From Modem, Log Off to Answer Call                ";
const char RING_NOTICE_LINE2[] = "                           Press (Enter) to Continue                            ";
static_assert(sizeof RING_NOTICE_LINE1 == 81 && sizeof RING_NOTICE_LINE2 == 81, "the ring notice fills two rows");

static const int SHELL_SLOT = 0;     /* screen save slot of the shell */
static const int USER_EDIT_SLOT = 1; /* and of the on-line user edit */
static const int RING_BUFFER_MAX = 100;
static const int NOISE_BYTES_LIMIT = 40;
static const int MAX_SECURITY_LEVEL = 255;
static const uint8_t RING_NOTICE_ATTRIBUTE = 0x4F; /* white on red */

static ShellRunner shellRunner = nullptr;

void InstallShellRunner(ShellRunner runner) { shellRunner = runner; }

/* -------------------------------------------------------- conditions */

static bool CallerOnLine() { return !Connection.WaitingForCall; }

/* The keys that end the call need a caller, and a call not ending yet. */
static bool CallerToEnd() { return CallerOnLine() && !Connection.EndingCall; }

/* -------------------------------------------------------- time keys */

/* Alt-= and Alt--: the caller's time moves by a minute when little is
** left, else by five. */
static void ChangeTime(int direction) {
  if (!CallerOnLine()) return;
  int step = MinutesLeftQuietly() < 16 ? 60 : 300;
  CallTime.LogonTime += static_cast<int64_t>(direction) * step;
  DrawStatusLines();
}

/* ------------------------------------------------- ending the call */

/* Close out and end the call, saying nothing.  A key pressed during the
** on-line user edit gives the line back first, so that the modem still
** hears its hang-up. */
[[noreturn]] static void CloseOutAndForceOff() {
  CloseOutCall();
  Connection.RemoteSuspended = 0;
  EndCall(END_FORCED_OFF);
}

static void HangUpCaller() {
  if (!CallerToEnd()) return;
  LogCaller(0, "(Alt-H) Log Off by SysOp");
  CloseOutAndForceOff();
}

/* Alt-L: the level 0 saved in the user file keeps the caller out of his
** later calls too. */
static void LockOutCaller() {
  if (!CallerToEnd() || !Caller.FullyLoggedOn) return;
  LogCaller(0, "Lock Out Completed ...");
  SetColor(COLOR_RED);
  PrintNewlines(2);
  Print(2, "You have been Locked Out!");
  Caller.User.SecurityLevel = 0;
  DrawStatusLines();
  CloseOutAndForceOff();
}

/* Alt-N: a burst of random bytes, as line noise would look, then the
** line drops. */
static void NoiseLogOff() {
  if (!CallerToEnd()) return;
  LogCaller(0, "(Alt-N) Log Off by SysOp");
  std::minstd_rand random(static_cast<uint32_t>(ClockSeconds()));
  int n = static_cast<int>(random() % NOISE_BYTES_LIMIT);
  for (int i = 0; i < n; i++) {
    char ch = static_cast<char>(random() & 0xFF);
    if (!Connection.LocalLogon) SendRemoteChar(ch);
    LocalChar(ch);
  }
  CloseOutAndForceOff();
}

/* ---------------------------------------------------- node settings */

static void TogglePageBell() {
  Node.PageBell = Node.PageBell ? 0 : 1;
  DrawStatusLines();
}

static void ToggleBeeps() {
  Node.BeepsOn = Node.BeepsOn ? 0 : 1;
  DrawStatusLines();
}

/* Alt-K: while the caller's keyboard is off his keys wait in the driver;
** when it comes back on they are thrown away. */
static void ToggleRemoteKeyboard() {
  Connection.RemoteKeyboardOff = Connection.RemoteKeyboardOff ? 0 : 1;
  if (!Connection.RemoteKeyboardOff) PurgeInput();
  DrawStatusLines();
}

/* Alt-X: the own node's DropToDos flag toggles, so that the node stops
** after this call ("Exit Next"). */
static void ToggleExitNext() {
  if (!CallerOnLine()) return;
  ToggleDropToDos(SystemConfig.NodeNumber);
}

/* ------------------------------------------------- sysop chat window */

/* Alt-C.  Opening chat while a page rings answers the page. */
static void OpenSysopChat() {
  if (!CallerOnLine() || Term.SysopChatActive) return;
  if (Node.NodeBuffer.SysopPaged) Term.PageState = PAGE_ANSWERED;
  SysopChatWindow();
  StartIdlePeriod();
}

/* ------------------------------------------------- on-line user edit */

/* A level below 1 locks the caller out.  Remote output is still
** suspended, so the notice reaches the local screen only. */
[[noreturn]] static void LockOutInEdit() {
  Caller.User.SecurityLevel = 0;
  SetColor(COLOR_RED);
  PrintNewlines(1);
  LogCaller(0, "Lock Out Completed ...");
  Print(1, "You have been Locked Out!");
  CloseOutAndForceOff();
}

static void EditSecurityLevel() {
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(3, 3, 0, " Security Lvl", std::to_string(Caller.User.SecurityLevel));
  if (Term.WordCount == 0) return;
  /* An answer that does not begin with a number is no level: it changes
  ** nothing ("x5" must not read as 0 and lock the caller out). */
  bool digits = false;
  long level = LeadingNumber(Term.InputBuffer, &digits);
  if (!digits) return;
  if (level < 1) LockOutInEdit();
  if (level > MAX_SECURITY_LEVEL) level = MAX_SECURITY_LEVEL;
  Caller.User.SecurityLevel = static_cast<int16_t>(level);
  LookupLimits();
  /* Whether the caller is available for chat depends on his level. */
  uint8_t status = Node.NodeBuffer.Status;
  if (status == 'd' || status == 'e') {
    SetIdleStatus();
    WriteNodeRecord(OwnNodeIndex(), false);
  }
}

/* Alt-U: the caller waits (told so), sees and sends nothing, while the
** sysop edits his registrations and level on the local screen. */
static void OnlineUserEdit() {
  if (!CallerToEnd() || !Caller.FullyLoggedOn || Editor.EditorActive || Connection.RemoteSuspended) return;
  if (AnsiCaller() && Term.SysopChatActive) return;
  InterruptedInput aside = SetInputAside();
  if (!Connection.LocalLogon) {
    SetColor(COLOR_MAGENTA);
    SendRemote("(Wait)");
  }
  Connection.RemoteSuspended = 1;
  SaveScreen(USER_EDIT_SLOT);
  LocalWrite("\r\n");
  LogCaller(0, "Online User Update by SysOp");
  EditRegistrationRows(&Caller.RegisteredFlags);
  EditSecurityLevel();
  Connection.RemoteSuspended = 0;
  if (!Connection.LocalLogon) {
    EraseChars(6);
    SetColor(COLOR_WHITE);
  }
  RestoreScreen(USER_EDIT_SLOT);
  DrawStatusLines();
  PutInputBack(aside);
}

/* --------------------------------------------------------- the shell */

/* Give the sysop's terminal to the interpreter and take it back: the
** local display is closed for the time of the shell and opened again
** (VideoResume) with the cell model, its colours and the interpreter's
** state as they were.  The line written for the sysop meanwhile goes to
** the model too; the shell's screen save slot takes it away again. */
static void ShellOnSysopTerminal() {
  VideoShutdown();
  LocalPlainWrite("\r\nType 'EXIT' to Return to Tarnwick ...\r\n");
  ShellRunner run = shellRunner ? shellRunner : RunInterpreterOnTerminal;
  run();
  VideoResume();
}

void SysopShell() {
  int64_t shellStart = MonotonicMs();
  bool caller = CallerOnLine();
  if (caller) {
    if (Editor.EditorActive) {
      if (!Connection.LocalLogon) SendRemote("\x1b[24;1H");
      SetColor(COLOR_GREEN);
      if (!Connection.LocalLogon) SendRemote("SysOp Shelling to DOS, Please Wait ...");
    } else {
      SetColor(COLOR_GREEN);
      Print(0, "(SysOp Shelling, Wait)");
    }
    SaveUser();
    LogCaller(0, "SysOp Shelled to DOS");
  }

  SaveScreen(SHELL_SLOT);
  LocalCursorShape(1);
  int64_t shellClock = MonotonicMs();
  const ScreenModel &m = LocalScreen();
  int foreground = m.foreground, background = m.background, blink = m.blink;
  LocalClearScreen();
  SetLocalForeground(0x0A);
  SetLocalBackground(0);
  SetLocalBlink(0);
  LocalWrite("Type 'EXIT' to Return to Tarnwick ...");

  /* A local log-on leaves the line untouched unless it watches the rings:
  ** waking the port there would leave a caller of the virtual modem
  ** ringing unanswered instead of hearing that the node is busy. */
  bool lineInUse = !Connection.LocalLogon || Connection.WatchRings || Connection.WaitingForCall;
  if (lineInUse) {
    DrainOutput();
    FossilDeinit();
  }
  ShellOnSysopTerminal();
  if (lineInUse) FossilInit();
  ReturnHome();

  SetLocalForeground(foreground);
  SetLocalBackground(background);
  SetLocalBlink(blink);
  LocalCursorShape(Connection.WaitingForCall ? 0 : 1);
  RestoreScreen(SHELL_SLOT);
  /* The idle period stood still while the sysop was away. */
  Term.IdleDeadline += MonotonicMs() - shellClock;

  if (!caller) return;
  if (Editor.EditorActive) {
    if (!Connection.LocalLogon) SendRemote("\x1b[24;1H\x1b[0K");
    SetColor(COLOR_WHITE);
    PositionEditorCursor();
  } else {
    EraseChars(22);
    SetColor(COLOR_WHITE);
  }
  /* The caller gets back the time the shell took. */
  AdjustTimeForEvent(static_cast<int>((MonotonicMs() - shellStart) / 1000));
}

/* ------------------------------------------------------ the ring watch */

/* One row of the ring notice, cell by cell, in white on red. */
static void PutNoticeRow(int row, const char *text) {
  ScreenModel *m = LocalScreenForUpdate();
  for (int c = 0; c < SCREEN_COLUMNS; c++)
    m->screen.cells[row - 1][c] = ConsoleCell{static_cast<uint8_t>(text[c]), RING_NOTICE_ATTRIBUTE};
}

/* Wait for Enter at the local keyboard; every other key is read and
** dropped, and nothing else is watched meanwhile. */
static void WaitForLocalEnter() {
  for (;;) {
    if (!LocalKeyWaiting()) {
      WaitForActivity(WAIT_PASS_MS);
      continue;
    }
    int key = ReadLocalRawKey();
    if (key == 0) {
      ReadLocalRawKey(); /* the scan code of an extended key */
      continue;
    }
    if (key == KEY_CR) return;
  }
}

/* The notice's cells are written as they are: the cursor stays where the
** caller's output left it, and the status lines take the rows back. */
static void ShowRingNotice() {
  PutNoticeRow(24, RING_NOTICE_LINE1);
  PutNoticeRow(25, RING_NOTICE_LINE2);
  LocalPresent();
  WaitForLocalEnter();
  DrawStatusLines();
}

void WatchModemForRing() {
  std::string &seen = Connection.RingWatchBuffer;
  while (RemoteKeyReady()) {
    seen.push_back(static_cast<char>(ReadRemoteKey()));
    if (seen.size() > static_cast<size_t>(RING_BUFFER_MAX)) seen.erase(0, RING_BUFFER_MAX / 2);
  }
  if (seen.find("RING") == std::string::npos) return;
  seen.clear();
  ShowRingNotice();
}

/* ------------------------------------------------------------ the keys */

int PerformSysopKey(int scan) {
  if (Term.KeyBlock) return 1;
  if (scan >= SCAN_F1 && scan <= SCAN_F7) {
    SelectStatusPage(scan - SCAN_F1);
    return 1;
  }
  switch (scan) {
    case SCAN_ALT_EQUALS: ChangeTime(+1); return 1;
    case SCAN_ALT_MINUS: ChangeTime(-1); return 1;
    case SCAN_ALT_L: LockOutCaller(); return 1;
    case SCAN_ALT_P: TogglePageBell(); return 1;
    case SCAN_ALT_J: SysopShell(); return 1;
    case SCAN_ALT_B: ToggleBeeps(); return 1;
    case SCAN_ALT_H: HangUpCaller(); return 1;
    case SCAN_ALT_C: OpenSysopChat(); return 1;
    case SCAN_ALT_X: ToggleExitNext(); return 1;
    case SCAN_ALT_K: ToggleRemoteKeyboard(); return 1;
    case SCAN_ALT_N: NoiseLogOff(); return 1;
    case SCAN_ALT_U: OnlineUserEdit(); return 1;
    default: return 0;
  }
}

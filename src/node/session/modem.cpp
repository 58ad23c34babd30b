/*
** modem.cpp -- what a node does between callers: the waiting screen and
** its fields, the modem window, counting RINGs, answering, reading the
** modem's result line, and initialising the modem.
**
** The modem is driven with text commands over the serial line; every
** character it sends while the node waits is also shown in the modem
** window (the serial line's read hands it to ModemResponseChar).
**
** Invariants:
**   1. WaitingForCall is set from the start of WaitForCall until a local
**      log-on is chosen or AcceptConnect takes the call.
**   2. The modem window keeps its own cursor (SessionState.ModemWindowRow
**      and ModemWindowColumn) for the whole run, inside rows 13-24 and
**      columns 28-53; nothing it writes lands outside them.
**   3. ModemResponse never grows beyond MODEM_RESPONSE_MAX characters: a
**      line that never ends (noise on the line) loses its oldest half.
**   4. Every loop here makes all of its checks on each pass and blocks in
**      WaitForActivity between passes, never longer than WAIT_PASS_MS, so
**      the clock field and the keys stay live and an idle node costs next
**      to nothing.
*/
#include "session/modem.h"

#include <cstdio>

#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "session/exit.h"
#include "session/logoff.h"
#include "session/state.h"
#include "session/timelimits.h"
#include "startup/config.h"
#include "startup/fatal.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "terminal/serial.h"

static const size_t MODEM_RESPONSE_MAX = 512;
static const int ANSWER_SECONDS = 26;
static const int64_t CARRIER_WAIT_MS = 10000;
static const int INIT_TRIES = 5;
/* A modem that keeps talking ends the reading of its answer after this
** many two-second rounds rather than hold the node for ever. */
static const int INIT_READ_ROUNDS_MAX = 15;

/* The fields RefreshFields keeps up to date. */
enum WaitField {
  FIELD_NAME, FIELD_DATE, FIELD_TIME, FIELD_BEEPS, FIELD_PAGE_BELL, FIELD_BPS, FIELD_IDLE,
  FIELD_LAST_EVENT_DATE, FIELD_LAST_EVENT_TIME, FIELD_NEXT_EVENT_DATE, FIELD_NEXT_EVENT_TIME, FIELD_COUNT
};

/* What one wait for a call keeps between passes. */
struct WaitContext {
  int64_t startMs = 0;         /* the wait's start (a moment after the program's), for the idle minutes */
  int64_t nextNodeCheckMs = 0; /* when the own node record is read next */
  std::string shown[FIELD_COUNT]; /* each field as last written, so that a
                                  ** pass writes only what changed */
};

/* -------------------------------------------------- the waiting screen */

/* The modem window: rows 13-24, columns 28-53. */
static const int MODEM_TOP = 13, MODEM_BOTTOM = 24, MODEM_LEFT = 28, MODEM_RIGHT = 53;
static const uint8_t MODEM_ATTRIBUTE = 0x0F;

static void WriteAt(int row, int column, const std::string &text) {
  SetLocalForeground(15);
  SetLocalBackground(0);
  SetLocalBlink(0);
  LocalGotoXY(row, column);
  LocalWrite(text);
}

/* The status field, row 9, column 15: a text and its trailing blanks
** (which wipe a longer text shown before) are kept inside the box. */
static void ShowStatus(const std::string &text) {
  WriteAt(WAIT_STATUS.row, WAIT_STATUS.column, text.substr(0, static_cast<size_t>(WAIT_STATUS.width)));
}

/* A field of the waiting screen, written when its text changed. */
static void ShowField(WaitContext *w, WaitField field, int row, int column, const std::string &text) {
  if (w->shown[field] == text) return;
  w->shown[field] = text;
  WriteAt(row, column, text);
}

/* The fields of the waiting screen that change while it is up. */
static void RefreshFields(WaitContext *w) {
  std::string name = SystemConfig.BbsName + " (Node " + SystemConfig.NodeNumberText + ")";
  size_t pad = name.size() < 62 ? (62 - name.size()) / 2 : 0;
  ShowField(w, FIELD_NAME, 2, 10, std::string(pad, ' ') + name);
  ShowField(w, FIELD_DATE, 7, 15, DateText());
  ShowField(w, FIELD_TIME, 8, 15, TimeTextShort());
  ShowField(w, FIELD_BEEPS, 10, 15, SessionState.BeepsOn ? "On " : "Off");
  ShowField(w, FIELD_PAGE_BELL, 11, 15, SessionState.PageBell ? "On " : "Off");
  ShowField(w, FIELD_BPS, 12, 15, SystemConfig.NoModem ? std::string("Local") : std::to_string(SystemConfig.ModemPortSpeed));
  char idle[32];
  snprintf(idle, sizeof idle, "%u mins", static_cast<unsigned>((MonotonicMs() - w->startMs) / 60000));
  ShowField(w, FIELD_IDLE, 13, 15, idle);
  if (SessionState.EventsEnabled) {
    ShowField(w, FIELD_LAST_EVENT_DATE, WAIT_LAST_EVENT_DATE.row, WAIT_LAST_EVENT_DATE.column, SessionState.NodeBuffer.LastEventDate);
    ShowField(w, FIELD_LAST_EVENT_TIME, WAIT_LAST_EVENT_TIME.row, WAIT_LAST_EVENT_TIME.column, SessionState.NodeBuffer.LastEventTime);
    ShowField(w, FIELD_NEXT_EVENT_DATE, WAIT_NEXT_EVENT_DATE.row, WAIT_NEXT_EVENT_DATE.column, SessionState.NextEventDate);
    ShowField(w, FIELD_NEXT_EVENT_TIME, WAIT_NEXT_EVENT_TIME.row, WAIT_NEXT_EVENT_TIME.column, SessionState.NextEventTime);
  }
}

/* ---------------------------------------------------- the modem window */

/* One cell of the window, straight into the local screen's cells in
** bright white on black: the window is not text through the ANSI
** interpreter (row 24 is a status row to it, and the modem's control
** characters are shown, not acted on). */
static void PutModemCell(int row, int column, char ch) {
  ScreenModel *m = LocalScreenForUpdate();
  m->screen.cells[row - 1][column - 1] = ConsoleCell{static_cast<uint8_t>(ch), MODEM_ATTRIBUTE};
}

/* Scroll rows 13-24 up by one line; the new bottom line is blank. */
static void ScrollModemWindow() {
  ScreenModel *m = LocalScreenForUpdate();
  for (int row = MODEM_TOP; row < MODEM_BOTTOM; row++)
    for (int column = MODEM_LEFT; column <= MODEM_RIGHT; column++)
      m->screen.cells[row - 1][column - 1] = m->screen.cells[row][column - 1];
  for (int column = MODEM_LEFT; column <= MODEM_RIGHT; column++)
    m->screen.cells[MODEM_BOTTOM - 1][column - 1] = ConsoleCell{' ', MODEM_ATTRIBUTE};
  LocalPresent();
}

static void ModemWindowNewLine() {
  SessionState.ModemWindowRow++;
  if (SessionState.ModemWindowRow > MODEM_BOTTOM) {
    ScrollModemWindow();
    SessionState.ModemWindowRow = MODEM_BOTTOM;
  }
}

void ShowModemChar(char ch) {
  int &row = SessionState.ModemWindowRow;
  int &column = SessionState.ModemWindowColumn;
  if (row < MODEM_TOP || row > MODEM_BOTTOM) row = MODEM_TOP;
  if (column < MODEM_LEFT) column = MODEM_LEFT;
  if (ch == '\r') {
    column = MODEM_LEFT;
    return;
  }
  if (ch == '\n') {
    ModemWindowNewLine();
    return;
  }
  if (column > MODEM_RIGHT) {
    ModemWindowNewLine();
    column = MODEM_LEFT;
  }
  PutModemCell(row, column, ch);
  LocalPresent();
  column++;
}

void ModemResponseChar(char ch) { ShowModemChar(ch); }

/* ------------------------------------------------------------ helpers */

static void AppendModemResponse(char ch) {
  std::string &r = SessionState.ModemResponse;
  if (r.size() >= MODEM_RESPONSE_MAX) r.erase(0, MODEM_RESPONSE_MAX / 2);
  r.push_back(ch);
}

static bool ResponseHas(const char *word) { return SessionState.ModemResponse.find(word) != std::string::npos; }

static void SendOffHook() { SendRemote(SystemConfig.OffHookString + "\r"); }

/* Whole seconds on the monotonic clock, for the answer's count. */
static int64_t NowSeconds() { return MonotonicMs() / 1000; }

/* Read every character that waits into ModemResponse; true when there
** was any. */
static bool ReadWaitingResponse() {
  bool any = false;
  while (RemoteKeyReady()) {
    AppendModemResponse(static_cast<char>(ReadRemoteKey()));
    any = true;
  }
  return any;
}

/* --------------------------------------------------------- ModemInit */

void ModemInit() {
  HangUp();
  for (;;) {
    SendRemote("\r\r");
    SleepMs(1000);
    PurgeInput();
    if (SessionState.InitAttempts >= INIT_TRIES) {
      if (!SystemConfig.IgnoreInitFailure) FatalError("Modem Initialization Failure");
      return;
    }
    ShowStatus("Initializing  ");
    SendRemote(SystemConfig.InitString + "\r");
    SessionState.ModemResponse.clear();
    SleepMs(2000);
    for (int round = 1; ReadWaitingResponse() && round < INIT_READ_ROUNDS_MAX; round++) SleepMs(2000);
    if (ResponseHas("OK")) return;
    SessionState.InitAttempts++;
    ShowStatus("Init Error!   ");
    SleepMs(1000);
  }
}

/* ----------------------------------------------------- AcceptConnect */

void AcceptConnect(size_t position) {
  const std::string &r = SessionState.ModemResponse;
  int32_t bps = 0;
  for (size_t i = position + 8, digits = 0; i < r.size() && r[i] >= '0' && r[i] <= '9' && digits < 9; i++, digits++)
    bps = bps * 10 + (r[i] - '0');
  SessionState.ConnectBps = bps < 300 ? 300 : bps;
  SessionState.PortBps = SystemConfig.LockPortSpeed ? SystemConfig.ModemPortSpeed : SessionState.ConnectBps;
  FossilSetLine();
  ShowStatus("CONNECT");
  SessionState.LocalLogon = 0;
  SessionState.WaitingForCall = 0;
  LocalClearScreen();
  LocalCursorShape(1);
}

/* ------------------------------------------------------- WaitForCall */

/* Stop answering: the modem is told with a CR, and what it says after is
** dropped. */
static void GiveUpAnswer() {
  SessionState.ModemResponse.clear();
  ShowStatus("Time Out!");
  SendRemote("\r");
  SleepMs(1000);
  PurgeInput();
}

/* The sysop takes the node for a local log-on. */
static int GoLocal() {
  SessionState.WaitingForCall = 0;
  SessionState.EightBitLine = 1;
  SessionState.LocalLogon = 1;
  SessionState.ConnectBps = SystemConfig.ModemPortSpeed;
  SessionState.PortBps = SystemConfig.ModemPortSpeed;
  LocalClearScreen();
  LocalCursorShape(1);
  return 0;
}

/* Answer the call that rang: 1 when it connected, 0 when the node waits
** again (no result within the answer time, NO CARRIER, ESC). */
static int AnswerCall(WaitContext *w) {
  SendRemote(SystemConfig.AnswerString + "\r");
  int counter = 1;
  int64_t mark = NowSeconds();
  SessionState.ModemResponse.clear();
  for (;;) {
    if (PollLocalKey() == KEY_ESC) break;
    if (NowSeconds() > mark) {
      counter++;
      mark = NowSeconds();
    }
    if (counter >= ANSWER_SECONDS) break;
    RefreshFields(w);
    char status[32];
    snprintf(status, sizeof status, "Ring - %d    ", ANSWER_SECONDS - counter);
    ShowStatus(status);
    bool any = false;
    while (RemoteKeyReady()) {
      any = true;
      char ch = static_cast<char>(ReadRemoteKey());
      if (ch != '\r') {
        AppendModemResponse(ch);
        continue;
      }
      if (ResponseHas("NO CARRIER")) {
        GiveUpAnswer();
        return 0;
      }
      size_t at = SessionState.ModemResponse.find("CONNECT");
      if (at == std::string::npos) at = SessionState.ModemResponse.find("CARRIER");
      if (at != std::string::npos) {
        AcceptConnect(at);
        return 1;
      }
      SessionState.ModemResponse.clear();
    }
    if (!any) WaitForActivity(WAIT_PASS_MS);
  }
  GiveUpAnswer();
  return 0;
}

/* Read the own node record when it is time; DropToDos stops the node. */
static void CheckOwnNodeRecord(WaitContext *w) {
  if (SystemConfig.NodeCheckInterval == 0 || MonotonicMs() < w->nextNodeCheckMs) return;
  ReadNodeRecord(OwnNodeIndex());
  if (SessionState.NodeBuffer.DropToDos) {
    SendOffHook();
    ExitNode(EXIT_STOP_NODE);
  }
  w->nextNodeCheckMs = MonotonicMs() + SystemConfig.NodeCheckInterval * 1000LL;
}

static void SetUpWaiting() {
  LocalCursorShape(0);
  SessionState.WaitingForCall = 1;
  FossilInit();
  ShowWaitForCallScreen();
  if (SystemConfig.NoModem) return;
  SessionState.PortBps = SystemConfig.ModemPortSpeed;
  SessionState.EightBitLine = 1;
  FossilSetLine();
  HangUp();
  SleepMs(100);
  ModemInit();
  if (!CarrierLost()) FatalError("Cannot Hang Up Modem");
  SessionState.RingCount = 0;
  SessionState.ModemResponse.clear();
}

int WaitForCall() {
  WaitContext w;
  w.startMs = MonotonicMs();
  SetUpWaiting();
  if (SystemConfig.NodeCheckInterval != 0) w.nextNodeCheckMs = MonotonicMs() + SystemConfig.NodeCheckInterval * 1000LL;
  for (;;) {
    CheckOwnNodeRecord(&w);
    ShowStatus("Waiting ... ");
    RefreshFields(&w);
    int key = PollLocalKey();
    if (key == KEY_ESC) {
      SendOffHook();
      ExitNode(EXIT_STOP_NODE);
    }
    if (key == 'L' || key == 'l') {
      if (!SystemConfig.NoModem) SendOffHook(); /* the line is busy meanwhile */
      return GoLocal();
    }
    if (key == 'S' || key == 's') {
      SessionState.WatchRings = 1; /* the modem stays ready */
      return GoLocal();
    }
    if (SystemConfig.NoModem || !RemoteKeyReady()) {
      CheckEventDue();
      WaitForActivity(WAIT_PASS_MS);
      continue;
    }
    char ch = static_cast<char>(ReadRemoteKey());
    if (ch != '\r') {
      AppendModemResponse(ch);
      CheckEventDue();
      continue;
    }
    std::string &response = SessionState.ModemResponse;
    size_t ring = response.find("RING");
    if (ring == std::string::npos) {
      response.clear();
      continue;
    }
    if (SessionState.RingCount != SystemConfig.RingsToIgnore) {
      response.erase(ring, 4);
      SessionState.RingCount++;
      continue;
    }
    if (AnswerCall(&w)) return 1;
  }
}

/* ---------------------------------------------------- WaitForCarrier */

void WaitForCarrier() {
  if (SessionState.LocalLogon) return;
  int64_t start = MonotonicMs();
  while (MonotonicMs() - start < CARRIER_WAIT_MS) {
    if (!CarrierLost()) return;
    WaitForActivity(WAIT_PASS_MS);
  }
  EndCall(END_CARRIER_LOST);
}

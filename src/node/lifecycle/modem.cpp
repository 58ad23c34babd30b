/*
** modem.cpp -- what a node does between callers: the waiting screen and
** its fields, the modem window, counting RINGs, answering, reading the
** modem's result line, and initialising the modem.
**
** The modem is driven with text commands over the serial line; every
** character it sends while the node waits is also shown in the modem
** window (the serial line's read hands it to ShowModemChar).
**
** Invariants:
**   1. WaitingForCall is set from the start of WaitForCall until a local
**      log-on is chosen or AcceptConnect takes the call.
**   2. The modem window keeps its own cursor (Modem.ModemWindowRow
**      and ModemWindowColumn) for the whole run, inside the WAIT_MODEM_*
**      rows and columns of the waiting screen (terminal/console.h);
**      nothing it writes lands outside them.
**   3. ModemResponse never grows beyond MODEM_RESPONSE_MAX characters: a
**      line that never ends (noise on the line) loses its oldest half.
**   4. Every loop here makes all of its checks on each pass and blocks in
**      WaitForActivity between passes, never longer than WAIT_PASS_MS, so
**      the clock field and the keys stay live and an idle node costs next
**      to nothing.
**   5. A field of the waiting screen is written only when its text differs
**      from what it shows (each write presents the screen); what it shows
**      is forgotten whenever the screen is drawn anew.  Every field stays
**      inside its ScreenField of terminal/console.h.
*/
#include "lifecycle/modem.h"

#include <cstdio>

#include "call/exit.h"
#include "call/fatal.h"
#include "call/state.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "multinode/noderecord.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/console.h"
#include "terminal/input.h"
#include "terminal/screen.h"
#include "terminal/serial.h"

ModemState Modem;

static const size_t MODEM_RESPONSE_MAX = 512;
static const int ANSWER_SECONDS = 26;
static const int64_t CARRIER_WAIT_MS = 10000;
static const int INIT_TRIES = 5;
/* A modem that keeps talking ends the reading of its answer after this
** many two-second rounds rather than hold the node for ever. */
static const int INIT_READ_ROUNDS_MAX = 15;

/* What one wait for a call keeps between passes. */
struct WaitContext {
  int64_t startMs = 0;         /* the wait's start (a moment after the program's), for the idle minutes */
  int64_t nextNodeCheckMs = 0; /* when the own node record is read next */
};

/* -------------------------------------------------- the waiting screen */

/* The fields of the waiting screen, and where each stands. */
enum WaitField {
  FIELD_NAME,
  FIELD_DATE,
  FIELD_TIME,
  FIELD_STATUS,
  FIELD_BEEPS,
  FIELD_PAGE_BELL,
  FIELD_BPS,
  FIELD_IDLE,
  FIELD_LAST_EVENT_DATE,
  FIELD_LAST_EVENT_TIME,
  FIELD_NEXT_EVENT_DATE,
  FIELD_NEXT_EVENT_TIME,
  FIELD_COUNT
};
static const ScreenField FIELD_PLACE[FIELD_COUNT] = {
    WAIT_INFO_LINE1,
    WAIT_DATE,
    WAIT_TIME,
    WAIT_STATUS,
    WAIT_BEEPS,
    WAIT_PAGE_BELL,
    WAIT_BPS_RATE,
    WAIT_IDLE_TIME,
    WAIT_LAST_EVENT_DATE,
    WAIT_LAST_EVENT_TIME,
    WAIT_NEXT_EVENT_DATE,
    WAIT_NEXT_EVENT_TIME,
};

/* Each field's text as last written (invariant 5). */
static std::string shownField[FIELD_COUNT];

/* The modem window, the inside of the "Modem Session" box. */
static const int MODEM_RIGHT = WAIT_MODEM_LEFT + WAIT_MODEM_WIDTH - 1;
static const uint8_t MODEM_ATTRIBUTE = 0x0F;

static void WriteAt(int row, int column, const std::string &text) {
  SetLocalForeground(15);
  SetLocalBackground(0);
  SetLocalBlink(0);
  LocalGotoXY(row, column);
  LocalWrite(text);
}

/* A field of the waiting screen, written when its text changed; a text
** is cut at the field's width, and its trailing blanks wipe a longer text
** shown before. */
static void ShowField(WaitField field, const std::string &text) {
  const ScreenField &place = FIELD_PLACE[field];
  std::string cut = text.substr(0, static_cast<size_t>(place.width));
  if (shownField[field] == cut) return;
  shownField[field] = cut;
  WriteAt(place.row, place.column, cut);
}

static void ShowStatus(const std::string &text) { ShowField(FIELD_STATUS, text); }

/* The fields that stay as they are while the screen is up: the system's
** name, centred in its line, and the port speed. */
static void ShowFixedFields() {
  std::string name = SystemConfig.BbsName + " (Node " + SystemConfig.NodeNumberText + ")";
  size_t width = static_cast<size_t>(WAIT_INFO_LINE1.width);
  size_t pad = name.size() < width ? (width - name.size()) / 2 : 0;
  ShowField(FIELD_NAME, std::string(pad, ' ') + name);
  ShowField(FIELD_BPS, SystemConfig.NoModem ? std::string("Local") : std::to_string(SystemConfig.ModemPortSpeed));
}

/* The fields of the waiting screen that change while it is up. */
static void RefreshFields(WaitContext *w) {
  ShowField(FIELD_DATE, DateText());
  ShowField(FIELD_TIME, TimeTextShort());
  ShowField(FIELD_BEEPS, Node.BeepsOn ? "On " : "Off");
  ShowField(FIELD_PAGE_BELL, Node.PageBell ? "On " : "Off");
  char idle[32];
  snprintf(idle, sizeof idle, "%u mins", static_cast<unsigned>((MonotonicMs() - w->startMs) / 60000));
  ShowField(FIELD_IDLE, idle);
  if (CallTime.EventsEnabled) {
    ShowField(FIELD_LAST_EVENT_DATE, Node.NodeBuffer.LastEventDate);
    ShowField(FIELD_LAST_EVENT_TIME, Node.NodeBuffer.LastEventTime);
    ShowField(FIELD_NEXT_EVENT_DATE, CallTime.NextEventDate);
    ShowField(FIELD_NEXT_EVENT_TIME, CallTime.NextEventTime);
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

/* Scroll the window up by one line; the new bottom line is blank. */
static void ScrollModemWindow() {
  ScreenModel *m = LocalScreenForUpdate();
  for (int row = WAIT_MODEM_TOP; row < WAIT_MODEM_BOTTOM; row++)
    for (int column = WAIT_MODEM_LEFT; column <= MODEM_RIGHT; column++)
      m->screen.cells[row - 1][column - 1] = m->screen.cells[row][column - 1];
  for (int column = WAIT_MODEM_LEFT; column <= MODEM_RIGHT; column++)
    m->screen.cells[WAIT_MODEM_BOTTOM - 1][column - 1] = ConsoleCell{' ', MODEM_ATTRIBUTE};
  LocalPresent();
}

static void ModemWindowNewLine() {
  Modem.ModemWindowRow++;
  if (Modem.ModemWindowRow > WAIT_MODEM_BOTTOM) {
    ScrollModemWindow();
    Modem.ModemWindowRow = WAIT_MODEM_BOTTOM;
  }
}

void ShowModemChar(char ch) {
  int &row = Modem.ModemWindowRow;
  int &column = Modem.ModemWindowColumn;
  if (row < WAIT_MODEM_TOP || row > WAIT_MODEM_BOTTOM) row = WAIT_MODEM_TOP;
  if (column < WAIT_MODEM_LEFT) column = WAIT_MODEM_LEFT;
  if (ch == '\r') {
    column = WAIT_MODEM_LEFT;
    return;
  }
  if (ch == '\n') {
    ModemWindowNewLine();
    return;
  }
  if (column > MODEM_RIGHT) {
    ModemWindowNewLine();
    column = WAIT_MODEM_LEFT;
  }
  PutModemCell(row, column, ch);
  LocalPresent();
  column++;
}

/* A line of the node's own in the modem window, among the modem's. */
static void ShowModemNote(const std::string &text) {
  if (text.empty()) return;
  for (char ch : text) ShowModemChar(ch);
  ShowModemChar('\r');
  ShowModemChar('\n');
}

/* ------------------------------------------------------------ helpers */

static void AppendModemResponse(char ch) {
  std::string &r = Modem.ModemResponse;
  if (r.size() >= MODEM_RESPONSE_MAX) r.erase(0, MODEM_RESPONSE_MAX / 2);
  r.push_back(ch);
}

static bool ResponseHas(const char *word) { return Modem.ModemResponse.find(word) != std::string::npos; }

void SendOffHook() {
  /* A caller handed over on a descriptor is no modem: the command would
  ** reach him as text. */
  if (LineIsHandedOver()) return;
  SendRemote(SystemConfig.OffHookString + "\r");
}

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
    if (Modem.InitAttempts >= INIT_TRIES) {
      if (!SystemConfig.IgnoreInitFailure) FatalError("Modem Initialization Failure");
      return;
    }
    ShowStatus("Initializing  ");
    SendRemote(SystemConfig.InitString + "\r");
    Modem.ModemResponse.clear();
    SleepMs(2000);
    for (int round = 1; ReadWaitingResponse() && round < INIT_READ_ROUNDS_MAX; round++) SleepMs(2000);
    if (ResponseHas("OK")) return;
    Modem.InitAttempts++;
    ShowStatus("Init Error!   ");
    SleepMs(1000);
  }
}

/* ----------------------------------------------------- AcceptConnect */

void AcceptConnect(size_t position) {
  const std::string &r = Modem.ModemResponse;
  int32_t bps = 0;
  for (size_t i = position + 8, digits = 0; i < r.size() && r[i] >= '0' && r[i] <= '9' && digits < 9; i++, digits++)
    bps = bps * 10 + (r[i] - '0');
  Connection.ConnectBps = bps < 300 ? 300 : bps;
  Connection.PortBps = SystemConfig.LockPortSpeed ? SystemConfig.ModemPortSpeed : Connection.ConnectBps;
  FossilSetLine();
  ShowStatus("CONNECT");
  Connection.LocalLogon = 0;
  Connection.WaitingForCall = 0;
  LocalClearScreen();
  LocalCursorShape(1);
}

/* ------------------------------------------------------- WaitForCall */

/* Stop answering: the modem is told with a CR, and what it says after is
** dropped. */
static void GiveUpAnswer() {
  Modem.ModemResponse.clear();
  ShowStatus("Time Out!");
  SendRemote("\r");
  SleepMs(1000);
  PurgeInput();
}

void StartLocalLogon() {
  Connection.WaitingForCall = 0;
  Connection.EightBitLine = 1;
  Connection.LocalLogon = 1;
  Connection.ConnectBps = SystemConfig.ModemPortSpeed;
  Connection.PortBps = SystemConfig.ModemPortSpeed;
  LocalClearScreen();
  LocalCursorShape(1);
}

/* The sysop takes the node for a local log-on. */
static int GoLocal() {
  StartLocalLogon();
  return 0;
}

/* Answer the call that rang: 1 when it connected, 0 when the node waits
** again (no result within the answer time, NO CARRIER, ESC). */
static int AnswerCall(WaitContext *w) {
  SendRemote(SystemConfig.AnswerString + "\r");
  int counter = 1;
  int64_t mark = NowSeconds();
  Modem.ModemResponse.clear();
  for (;;) {
    if (PollLocalKey() == KEY_ESC || EndSignalReceived()) break;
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
      size_t at = Modem.ModemResponse.find("CONNECT");
      if (at == std::string::npos) at = Modem.ModemResponse.find("CARRIER");
      if (at != std::string::npos) {
        AcceptConnect(at);
        return 1;
      }
      Modem.ModemResponse.clear();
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
  if (Node.NodeBuffer.DropToDos) {
    SendOffHook();
    ExitNode(EXIT_STOP_NODE);
  }
  w->nextNodeCheckMs = MonotonicMs() + SystemConfig.NodeCheckInterval * 1000LL;
}

static void SetUpWaiting() {
  LocalCursorShape(0);
  Connection.WaitingForCall = 1;
  FossilInit();
  ShowWaitForCallScreen();
  for (std::string &shown : shownField) shown.clear();
  ShowFixedFields();
  if (SystemConfig.NoModem) return;
  ShowModemNote(SerialCarrierText(true));
  Connection.PortBps = SystemConfig.ModemPortSpeed;
  Connection.EightBitLine = 1;
  FossilSetLine();
  HangUp();
  SleepMs(100);
  ModemInit();
  if (!CarrierLost()) FatalError("Cannot Hang Up Modem");
  Modem.RingCount = 0;
  Modem.ModemResponse.clear();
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
    /* A SIGTERM or SIGHUP between calls stops the node as ESC does. */
    if (key == KEY_ESC || EndSignalReceived()) {
      SendOffHook();
      ExitNode(EXIT_STOP_NODE);
    }
    if (key == 'L' || key == 'l') {
      if (!SystemConfig.NoModem) SendOffHook(); /* the line is busy meanwhile */
      return GoLocal();
    }
    if (key == 'S' || key == 's') {
      Connection.WatchRings = 1; /* the modem stays ready */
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
    std::string &response = Modem.ModemResponse;
    size_t ring = response.find("RING");
    if (ring == std::string::npos) {
      response.clear();
      continue;
    }
    if (Modem.RingCount != SystemConfig.RingsToIgnore) {
      response.erase(ring, 4);
      Modem.RingCount++;
      continue;
    }
    if (AnswerCall(&w)) return 1;
  }
}

/* ---------------------------------------------------- WaitForCarrier */

void WaitForCarrier() {
  if (Connection.LocalLogon) return;
  LocalKeysHeld keysHeld; /* not read here: they wait for the call */
  int64_t start = MonotonicMs();
  while (MonotonicMs() - start < CARRIER_WAIT_MS) {
    if (!CarrierLost()) return;
    WaitForActivity(WAIT_PASS_MS);
  }
  EndCall(END_CARRIER_LOST);
}

/*
** console.cpp -- the local screen's operations over the cell model, the
** choice of backend, the screen save slots and the local keyboard.
**
** Invariants:
**   1. The cell model exists for the whole run: every operation works on it
**      before VideoInit and after VideoShutdown too (start-up and the
**      fatal-error path may write very early or very late); only showing
**      the cells needs a backend.  Plain writes made while no backend is
**      open also go to standard error, so that they are not lost.
**   2. After every operation that changes cells or the cursor the backend
**      is handed the screen again, and the BELs written are sounded; the
**      backend shows it at its pace, and before every wait and sleep and
**      before the screen or the window is cleared.
**   3. While the keys are held (HoldLocalKeys), no descriptor of the
**      keyboard is watched by the waits.
*/
#include "terminal/console.h"

#include <cstdio>
#include <new>

#include "call/exit.h"
#include "call/fatal.h"
#include "call/state.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "records/config.h"
#include "terminal/termstate.h"

static ScreenModel model;
static bool modelReady = false;
static const ConsoleBackend *backend = nullptr;          /* open between init and shutdown */
static const ConsoleBackend *installedBackend = nullptr; /* tests */
static int cursorOn = 1;
static int keysHeld = 0; /* HoldLocalKeys */

/* One save slot: the cells and the cursor. */
struct SavedScreen {
  ConsoleCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  int row, column;
};
static const int SAVE_SLOTS = 4;
static SavedScreen *saveSlots[SAVE_SLOTS];

static ScreenModel *Model() {
  if (!modelReady) {
    ScreenReset(&model);
    modelReady = true;
  }
  return &model;
}

const ScreenModel &LocalScreen() { return *Model(); }
ScreenModel *LocalScreenForUpdate() { return Model(); }

void InstallConsoleBackend(const ConsoleBackend *b) { installedBackend = b; }

void LocalBeep(int hz, int ms) {
  if (backend) backend->Beep(hz, ms);
}

void LocalPresent() {
  ScreenModel *m = Model();
  m->screen.cursorShape = !cursorOn ? CURSOR_HIDDEN : Editor.InsertCursor ? CURSOR_INSERT : CURSOR_NORMAL;
  while (m->beeps > 0) {
    m->beeps--;
    LocalBeep(1000, 150);
  }
  if (backend) backend->Present(&m->screen);
}

void LocalFlush() {
  if (backend) backend->Flush();
}

/* The backend is asked before every wait, held or not: that is where the
** monitor sends its watchers what is left to show. */
static int ConsoleWaitDescriptors(int *fds, int max) {
  int n = backend ? backend->WaitDescriptors(fds, max) : 0;
  return keysHeld > 0 ? 0 : n;
}

/* ------------------------------------------------------ start and end */

/* Open the chosen backend; a display that cannot show 80x25 ends the run. */
static void OpenDisplay() {
  const ConsoleBackend *chosen = installedBackend;
  if (!chosen) chosen = ChooseConsoleBackend(SystemConfig.LocalConsole, SystemConfig.SerialPort == "stdio");
  std::string error;
  if (chosen->Open(&error) != 0) {
    printf("Video Mode Not Supported!  Use 80x25 Color or B&W\n");
    fflush(stdout);
    ExitNode(EXIT_FATAL);
  }
  backend = chosen;
  SetWaitSource(WAIT_SOURCE_CONSOLE, ConsoleWaitDescriptors);
  SetBeforeSleep(LocalFlush);
}

void VideoInit() {
  OpenDisplay();
  ScreenReset(Model());
  LocalClearScreen();
  SetLocalForeground(7);
  LocalCursorShape(1);
}

void VideoResume() {
  OpenDisplay();
  LocalPresent();
}

void VideoShutdown() {
  if (!backend) return;
  SetWaitSource(WAIT_SOURCE_CONSOLE, nullptr);
  SetBeforeSleep(nullptr);
  backend->Close();
  backend = nullptr;
}

/* ------------------------------------------------------------ writing */

void LocalWrite(const std::string &text) {
  ScreenWrite(Model(), text);
  LocalPresent();
}

void LocalChar(char ch) { LocalWrite(std::string(1, ch)); }

void LocalPlainWrite(const std::string &text) {
  ScreenWritePlain(Model(), text);
  if (!backend) {
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
  }
  LocalPresent();
}

void LocalGotoXY(int row, int column) {
  ScreenGotoXY(Model(), row, column);
  LocalPresent();
}

/* A screen is never wiped unseen: what it shows is drawn first, however
** briefly it stood (the modem's CONNECT before the call's first screen). */
void LocalClearScreen() {
  LocalFlush();
  ScreenClearAll(Model());
  LocalPresent();
}

void LocalClearWindow() {
  LocalFlush();
  ScreenClearWindow(Model());
  LocalPresent();
}

void LocalCursorShape(int on) {
  cursorOn = on ? 1 : 0;
  LocalPresent();
}

void SetLocalForeground(int colour) { Model()->foreground = colour & 15; }
void SetLocalBackground(int colour) { Model()->background = colour & 7; }
void SetLocalBlink(int on) { Model()->blink = on ? 1 : 0; }

/* --------------------------------------------------------- save slots */

void SaveScreen(int slot) {
  if (slot < 0 || slot >= SAVE_SLOTS) return;
  delete saveSlots[slot];
  saveSlots[slot] = new (std::nothrow) SavedScreen;
  if (!saveSlots[slot]) FatalError("Unable to Allocate Memory Buffer (4000 bytes) for Video Save");
  const ScreenModel *m = Model();
  static_assert(sizeof saveSlots[slot]->cells == 4000, "a screen is 4,000 bytes");
  for (int r = 0; r < SCREEN_ROWS; r++)
    for (int c = 0; c < SCREEN_COLUMNS; c++) saveSlots[slot]->cells[r][c] = m->screen.cells[r][c];
  saveSlots[slot]->row = m->screen.cursorRow;
  saveSlots[slot]->column = m->screen.cursorColumn;
}

void RestoreScreen(int slot) {
  if (slot < 0 || slot >= SAVE_SLOTS || !saveSlots[slot]) return;
  ScreenModel *m = Model();
  for (int r = 0; r < SCREEN_ROWS; r++)
    for (int c = 0; c < SCREEN_COLUMNS; c++) m->screen.cells[r][c] = saveSlots[slot]->cells[r][c];
  m->screen.cursorRow = saveSlots[slot]->row;
  m->screen.cursorColumn = saveSlots[slot]->column;
  delete saveSlots[slot];
  saveSlots[slot] = nullptr;
  LocalPresent();
}

/* ----------------------------------------------------------- keyboard */

bool LocalKeyWaiting() { return backend && backend->KeyWaiting(); }

void HoldLocalKeys(int on) { keysHeld += on ? 1 : -1; }

int ReadLocalRawKey() { return backend ? backend->ReadKey() : -1; }

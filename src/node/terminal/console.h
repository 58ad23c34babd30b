/*
** console.h -- the sysop's local screen: the 80x25 cell model with its
** 23-line window and two status rows, the ANSI subset that mirrors the
** caller's output, the status lines, screen save slots, and the local
** keyboard.
**
** The cells are drawn on a backend chosen at start-up by LocalConsole (the
** sysop's terminal, headless, or the test fake); this header is what the
** rest of the node may use.
**
** Invariants:
**   1. Every operation here is safe before VideoInit and after
**      VideoShutdown: the cells are kept all the same, only nothing is
**      shown (and plain writes go to standard error so they are not lost).
**   2. Rows 24-25 belong to the status lines; text written to the window
**      never scrolls them away.
*/
#ifndef TARN_NODE_TERMINAL_CONSOLE_H
#define TARN_NODE_TERMINAL_CONSOLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "terminal/screen.h"

/* Check that the local display can show 80x25 and prepare it.  An
** unsupported display prints "Video Mode Not Supported!  Use 80x25 Color or
** B&W" and ends the run with exit code 3. */
void VideoInit();

/* Open the local display again after VideoShutdown (the sysop's shell)
** and show the cells as the model kept them: nothing is reset. */
void VideoResume();

/* Write text (code page 437, with ANSI sequences) through the interpreter. */
void LocalWrite(const std::string &text);
void LocalChar(char ch);

/* Plain output as DOS would write it before or outside the screen layout
** (fatal messages, the countdown, the idle beep): written at the cursor
** without the ANSI interpreter's colours. */
void LocalPlainWrite(const std::string &text);

void LocalGotoXY(int row, int column);
void LocalClearScreen();
void LocalClearWindow();
void LocalCursorShape(int on);

void SetLocalForeground(int colour);
void SetLocalBackground(int colour);
void SetLocalBlink(int on);

void SaveScreen(int slot);
void RestoreScreen(int slot);

void DrawStatusLines();

/* The text of status line 1 (row 24) or 2 (row 25) of a page, before it
** is padded to 80 columns. */
std::string StatusLineText(int page, int line);

/* Choose status page 0-6 (F1-F7) for 30 seconds and redraw. */
void SelectStatusPage(int page);

/* The raw local keyboard: true when a key waits; ReadLocalRawKey returns
** one byte (an extended key arrives as 0 followed by its scan code), or -1
** when none waits. */
bool LocalKeyWaiting();
int ReadLocalRawKey();

/* For a loop that reads no local keys (a file transfer, the wait for the
** carrier): while held, the keyboard wakes no wait, and what the sysop
** types waits where it is (the terminal, the watchers' connections) for
** the next read of the keyboard.  Without it a key waiting there would
** end every wait of such a loop at once.  Holds nest. */
void HoldLocalKeys(int on);
struct LocalKeysHeld {
  LocalKeysHeld() { HoldLocalKeys(1); }
  ~LocalKeysHeld() { HoldLocalKeys(0); }
  LocalKeysHeld(const LocalKeysHeld &) = delete;
  LocalKeysHeld &operator=(const LocalKeysHeld &) = delete;
};

/* Put the local display back as the sysop's terminal had it (end of run). */
void VideoShutdown();

/* Sound the local speaker (the terminal's bell stands in for it). */
void LocalBeep(int hz, int ms);

/* ------------------------------------------- the model behind the screen */

/* The cells as the node keeps them (tests, the console's own files). */
const ScreenModel &LocalScreen();

/* For the console's own files: change the cells, then LocalPresent. */
ScreenModel *LocalScreenForUpdate();
void LocalPresent();

/* Show now what the local screen holds (the backend shows it at its own
** pace otherwise, and before every wait and sleep). */
void LocalFlush();

/* The backend VideoInit takes instead of the configured one (tests);
** null goes back to the configuration. */
void InstallConsoleBackend(const ConsoleBackend *backend);

/* ------------------------------------------------ the waiting screen */

/* The stored image: five blocks, each a header of three 16-bit words
** (columns, rows, byte count) and its cells. */
constexpr int WAIT_SCREEN_BLOCKS = 5;
const std::vector<uint8_t> &WaitForCallScreenImage();

/* Copy the waiting-for-calls screen image to the local screen (cells and
** attributes; the cursor goes to row 1, column 1).  The fields below are
** then written by the waiting loop with LocalGotoXY and LocalWrite. */
void ShowWaitForCallScreen();

/* A place on the waiting screen: 1-based row and column, and the number
** of columns free for the value. */
struct ScreenField {
  int row;
  int column;
  int width;
};

/* Three free lines inside the "BBS Information" box (rows 2-4); on the
** first the system's name stands centred in 62 columns from column 10. */
constexpr ScreenField WAIT_INFO_LINE1 = {2, 10, 62};
constexpr ScreenField WAIT_INFO_LINE2 = {3, 3, 76};
constexpr ScreenField WAIT_INFO_LINE3 = {4, 3, 76};
/* Values of the "System Status" box, to the right of their labels. */
constexpr ScreenField WAIT_DATE = {7, 15, 12};
constexpr ScreenField WAIT_TIME = {8, 15, 12};
constexpr ScreenField WAIT_STATUS = {9, 15, 12};
constexpr ScreenField WAIT_BEEPS = {10, 15, 12};
constexpr ScreenField WAIT_PAGE_BELL = {11, 15, 12};
constexpr ScreenField WAIT_BPS_RATE = {12, 15, 12};
constexpr ScreenField WAIT_IDLE_TIME = {13, 15, 12};
/* Values of the "Events" box. */
constexpr ScreenField WAIT_LAST_EVENT_DATE = {17, 70, 10};
constexpr ScreenField WAIT_LAST_EVENT_TIME = {18, 70, 10};
constexpr ScreenField WAIT_NEXT_EVENT_DATE = {19, 70, 10};
constexpr ScreenField WAIT_NEXT_EVENT_TIME = {20, 70, 10};
/* The inside of the "Modem Session" box, where the modem's messages
** scroll: rows 13-24, columns 28-53. */
constexpr int WAIT_MODEM_TOP = 13;
constexpr int WAIT_MODEM_BOTTOM = 24;
constexpr int WAIT_MODEM_LEFT = 28;
constexpr int WAIT_MODEM_WIDTH = 26;

#endif

/*
** statuslines.cpp -- the two status lines on rows 24 and 25, in white on
** blue, with their seven pages (F1-F7), and the fall-back to page 0.
**
** Invariants:
**   1. Drawing never ends the call: the minutes left are asked for with the
**      time check suspended for that moment.
**   2. Values from files and callers are written as cells, never through
**      the ANSI interpreter: a name or comment holding ESC cannot move the
**      cursor or clear the window.
**   3. Nothing is drawn while the node waits for calls.
*/
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "session/state.h"
#include "session/timelimits.h"
#include "startup/config.h"
#include "terminal/console.h"

static const int STATUS_PAGE_SECONDS = 30;

/* The caller number as the caller number file holds it now; 0 when the
** file is missing or short. */
static int32_t CallerNumberNow() {
  std::string bytes;
  if (!ReadWholeFile(SystemConfig.CallerNumberPath, &bytes) || bytes.size() < 4) return 0;
  uint32_t v = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8) |
               (static_cast<uint8_t>(bytes[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
  return static_cast<int32_t>(v);
}

static std::string Number(long v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%ld", v);
  return buf;
}

/* A kilobyte total from the user record, rounded; "0" for a value that
** has no whole form (a damaged record). */
static std::string RoundedK(double v) {
  if (!std::isfinite(v) || v > 2e18 || v < -2e18) return "0";
  char buf[40];
  snprintf(buf, sizeof buf, "%.0f", v);
  return buf[0] ? buf : "0";
}

static std::string OnOff(int on) { return on ? " On" : " Off"; }

/* Minutes left, asked without letting the check end the call. */
static int MinutesLeftQuietly() {
  int was = SessionState.TimeCheckSuspended;
  SessionState.TimeCheckSuspended = 1;
  int left = CheckTimeLeft();
  SessionState.TimeCheckSuspended = was;
  return left;
}

/* The password is never shown, not even its length: stars stand for
** whatever the record holds. */
static std::string PasswordStars() {
  const std::string &p = SessionState.User.UserPassword;
  return p.empty() || p[0] == '\0' ? "" : "********";
}

static std::string EventValue(const std::string &v) { return SessionState.EventsEnabled ? v : "None"; }

static std::string PageLine1(int page) {
  const UserRecord &u = SessionState.User;
  switch (page) {
    case 0: return std::string("(F1)-(F7) Change Status Lines                              ") + "Tarnwick v" + TARN_VERSION;
    case 1:
      return "Security Level: " + Number(u.SecurityLevel) + "  Minutes Left: " + Number(MinutesLeftQuietly()) +
             "  BPS Rate: " + (SessionState.LocalLogon ? std::string("Local") : Number(SessionState.ConnectBps));
    case 2:
      return "Data Phone: " + u.DataPhone + "  Voice Phone: " + u.VoicePhone + "  Caller Number: " +
             Number(CallerNumberNow());
    case 3: return "City: " + u.CityState + "  Birthdate: " + u.BirthDate + "  Times On: " + Number(u.TimesOn);
    case 4: return "SysOp Comment: " + u.SysopComment;
    case 5:
      return "Last Event Date: " + EventValue(SessionState.NodeBuffer.LastEventDate) +
             "  Last Event Time: " + EventValue(SessionState.NodeBuffer.LastEventTime) + "  Daily Download K Left:";
    default: return "(Alt) Keys: N=Noise Log Off/L=Lock Out/P=Page Bell/J=DOS Jump/H=Hang Up/B=Beeps ";
  }
}

static std::string PageLine2(int page) {
  const UserRecord &u = SessionState.User;
  switch (page) {
    case 0:
      return "Current Date: " + DateText() + "  Current Time: " + TimeTextShort() + "  User: " + SessionState.UserName;
    case 1: {
      std::string s = "Node: " + SystemConfig.NodeNumberText + "  Page Bell" + OnOff(SessionState.PageBell) +
                      "  Beeps" + OnOff(SessionState.BeepsOn);
      if (!SessionState.LocalLogon) s += "  Disable Remote" + OnOff(SessionState.RemoteKeyboardOff);
      return s + "  Exit Next" + OnOff(SessionState.DropPending);
    }
    case 2:
      return "Log On Date: " + SessionState.Today + "  Log On Time: " + SessionState.LogonTimeText +
             "  Password: " + PasswordStars();
    case 3:
      return "Downloads: " + Number(u.DownloadCount) + "  Uploads: " + Number(u.UploadCount) +
             "  Download K: " + RoundedK(u.DownloadKTotal) + "  Upload K: " + RoundedK(u.UploadKTotal);
    case 4:
      return "Doors Entered: " + Number(u.DoorsEntered) + "  Messages Entered: " + Number(u.MessagesEntered) +
             "  Expiration Date: " + u.ExpireDate;
    case 5: {
      /* The difference of two 32-bit values, as 32 bits. */
      int64_t left = static_cast<int64_t>(SessionState.DailyDownloadK) - u.DownloadKToday;
      return "Next Event Date: " + EventValue(SessionState.NextEventDate) + "  Next Event Time: " +
             EventValue(SessionState.NextEventTime) + "   " + Number(static_cast<int32_t>(left));
    }
    default: return "(Alt) Keys: -+=Change Time/K=Remote Keyboard/U=User Rec/C=Chat Mode/X=Exit Next ";
  }
}

std::string StatusLineText(int page, int line) {
  if (page < 0 || page > 6) page = 0;
  return line == 1 ? PageLine1(page) : PageLine2(page);
}

/* One status row, cell by cell, cut or padded to 80 columns. */
static void PutStatusRow(ScreenModel *m, int row, const std::string &text) {
  uint8_t attr = ScreenAttribute(m);
  for (int c = 0; c < SCREEN_COLUMNS; c++) {
    ConsoleCell &cell = m->screen.cells[row - 1][c];
    cell.ch = static_cast<size_t>(c) < text.size() ? static_cast<uint8_t>(text[c]) : ' ';
    cell.attr = attr;
  }
}

void DrawStatusLines() {
  if (SessionState.WaitingForCall) return;
  ScreenModel *m = LocalScreenForUpdate();
  int row = m->screen.cursorRow, column = m->screen.cursorColumn;
  int foreground = m->foreground, blink = m->blink;
  std::string line1 = StatusLineText(SessionState.StatusPage, 1);
  std::string line2 = StatusLineText(SessionState.StatusPage, 2);
  SetStatusDrawing(1);
  LocalCursorShape(0);
  m->foreground = 15;
  m->background = 1;
  m->blink = 0;
  PutStatusRow(m, 24, line1);
  PutStatusRow(m, 25, line2);
  m->screen.cursorRow = row;
  m->screen.cursorColumn = column;
  m->blink = blink;
  m->foreground = foreground;
  m->background = 0;
  LocalCursorShape(1);
  SetStatusDrawing(0);
}

void SelectStatusPage(int page) {
  SessionState.StatusPage = page < 0 || page > 6 ? 0 : page;
  SessionState.StatusPageUntil = MonotonicMs() + STATUS_PAGE_SECONDS * 1000;
  DrawStatusLines();
}

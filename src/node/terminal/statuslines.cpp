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

#include "call/callernumber.h"
#include "call/state.h"
#include "platform/clock.h"
#include "records/config.h"
#include "records/password.h"
#include "terminal/callwatch.h"
#include "terminal/console.h"
#include "terminal/termstate.h"

static const int STATUS_PAGE_SECONDS = 30;
static const uint8_t STATUS_ATTRIBUTE = 0x1F; /* bright white on blue */

/* A kilobyte total from the user record, rounded; "0" for a value that
** has no whole form (a damaged record). */
static std::string RoundedK(double v) {
  if (!std::isfinite(v) || v > 2e18 || v < -2e18) return "0";
  char buf[40];
  snprintf(buf, sizeof buf, "%.0f", v);
  return buf[0] ? buf : "0";
}

static std::string OnOff(int on) { return on ? " On" : " Off"; }

/* The password is never shown, not even its length: stars stand for
** whatever the record holds. */
static std::string PasswordStars() {
  return PasswordIsSet(Caller.User) ? std::string(PASSWORD_DISPLAY_LENGTH, '*') : std::string();
}

static std::string EventValue(const std::string &v) { return CallTime.EventsEnabled ? v : "None"; }

static std::string PageLine1(int page) {
  const UserRecord &u = Caller.User;
  switch (page) {
    case 0:
      return std::string("(F1)-(F7) Change Status Lines                              ") + "Tarnwick v" + TARN_VERSION;
    case 1:
      return "Security Level: " + std::to_string(u.SecurityLevel) +
             "  Minutes Left: " + std::to_string(CallWatch.MinutesLeftQuietly()) +
             "  BPS Rate: " + (Connection.LocalLogon ? std::string("Local") : std::to_string(Connection.ConnectBps)) +
             (Connection.CallerAddress.empty() ? std::string() : "  From: " + CallerAddressText());
    case 2:
      return "Data Phone: " + u.DataPhone + "  Voice Phone: " + u.VoicePhone +
             "  Caller Number: " + std::to_string(ReadCallerNumber());
    case 3: return "City: " + u.CityState + "  Birthdate: " + u.BirthDate + "  Times On: " + std::to_string(u.TimesOn);
    case 4: return "SysOp Comment: " + u.SysopComment;
    case 5:
      return "Last Event Date: " + EventValue(Node.NodeBuffer.LastEventDate) +
             "  Last Event Time: " + EventValue(Node.NodeBuffer.LastEventTime) + "  Daily Download K Left:";
    default: return "(Alt) Keys: N=Noise Log Off/L=Lock Out/P=Page Bell/J=DOS Jump/H=Hang Up/B=Beeps ";
  }
}

static std::string PageLine2(int page) {
  const UserRecord &u = Caller.User;
  switch (page) {
    case 0: return "Current Date: " + DateText() + "  Current Time: " + TimeTextShort() + "  User: " + Caller.UserName;
    case 1: {
      std::string s = "Node: " + SystemConfig.NodeNumberText + "  Page Bell" + OnOff(Node.PageBell) + "  Beeps" +
                      OnOff(Node.BeepsOn);
      if (!Connection.LocalLogon) s += "  Disable Remote" + OnOff(Connection.RemoteKeyboardOff);
      return s + "  Exit Next" + OnOff(Node.DropPending);
    }
    case 2:
      return "Log On Date: " + CallTime.Today + "  Log On Time: " + CallTime.LogonTimeText +
             "  Password: " + PasswordStars();
    case 3:
      return "Downloads: " + std::to_string(u.DownloadCount) + "  Uploads: " + std::to_string(u.UploadCount) +
             "  Download K: " + RoundedK(u.DownloadKTotal) + "  Upload K: " + RoundedK(u.UploadKTotal);
    case 4:
      return "Doors Entered: " + std::to_string(u.DoorsEntered) +
             "  Messages Entered: " + std::to_string(u.MessagesEntered) + "  Expiration Date: " + u.ExpireDate;
    case 5: {
      /* The difference of two 32-bit values, as 32 bits. */
      int64_t left = static_cast<int64_t>(Caller.DailyDownloadK) - u.DownloadKToday;
      return "Next Event Date: " + EventValue(CallTime.NextEventDate) +
             "  Next Event Time: " + EventValue(CallTime.NextEventTime) + "   " +
             std::to_string(static_cast<int32_t>(left));
    }
    default: return "(Alt) Keys: -+=Change Time/K=Remote Keyboard/U=User Rec/C=Chat Mode/X=Exit Next ";
  }
}

std::string StatusLineText(int page, int line) {
  if (page < 0 || page > 6) page = 0;
  return line == 1 ? PageLine1(page) : PageLine2(page);
}

/* One status row, cell by cell, cut or padded to 80 columns.  The cursor
** and the colours of the caller's output are not touched. */
static void PutStatusRow(ScreenModel *m, int row, const std::string &text) {
  for (int c = 0; c < SCREEN_COLUMNS; c++) {
    ConsoleCell &cell = m->screen.cells[row - 1][c];
    cell.ch = static_cast<size_t>(c) < text.size() ? static_cast<uint8_t>(text[c]) : ' ';
    cell.attr = STATUS_ATTRIBUTE;
  }
}

void DrawStatusLines() {
  if (Connection.WaitingForCall) return;
  ScreenModel *m = LocalScreenForUpdate();
  PutStatusRow(m, 24, StatusLineText(Term.StatusPage, 1));
  PutStatusRow(m, 25, StatusLineText(Term.StatusPage, 2));
  /* Drawing leaves the window's background black, whatever it was. */
  m->background = 0;
  LocalCursorShape(1);
}

void SelectStatusPage(int page) {
  Term.StatusPage = page < 0 || page > 6 ? 0 : page;
  Term.StatusPageUntil = MonotonicMs() + STATUS_PAGE_SECONDS * INT64_C(1000);
  DrawStatusLines();
}

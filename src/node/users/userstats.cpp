/*
** userstats.cpp -- ShowUserStatistics.  See userstats.h.
*/
#include "users/userstats.h"

#include <algorithm>
#include <cstdint>

#include "call/calendar.h"
#include "call/callernumber.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "display/substitute.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "users/settings.h"

/* ------------------------------------------------------------- values */

static std::string Number(int64_t n) { return std::to_string(n); }

static const char *TerminalName(TerminalKind type) {
  switch (type) {
    case TerminalKind::AnsiMono: return "B&W ANSI";
    case TerminalKind::AnsiColour: return "Color ANSI";
    default: return "Non ANSI";
  }
}

static const char *EditorName(int editor) {
  switch (editor) {
    case 1: return "Yes";
    case 2: return "No";
    default: return "Ask";
  }
}

static const char *OnOff(bool on) { return on ? "On" : "Off"; }

/* The sysop can be paged now: the node's page bell is on, or the time of
** day lies within the sysop's hours, as the page itself decides. */
static bool SysopPageOn() { return Node.PageBell || WithinSysopHours() == 0; }

/* A previous call is known: new callers carry "None" (and a record never
** used "00/00/00") instead of a date. */
static bool HasPreviousCall() {
  std::string date = WithoutTrailingBlanks(Caller.PreviousDateOn);
  return !date.empty() && date != "None" && date != "00/00/00";
}

/* K allowed today and not yet downloaded; negative past the allowance. */
static int64_t DownloadKLeftToday() { return static_cast<int64_t>(Caller.DailyDownloadK) - Caller.User.DownloadKToday; }

/* --------------------------------------------------------------- lines */

/* Two items in a line of 79 blanks, at columns 0 and 40, each cut at the
** end of its column; trailing blanks removed. */
static std::string StatsLine(const std::string &left, const std::string &right) {
  std::string line(STATS_LINE_WIDTH, ' ');
  line.replace(0, std::min<size_t>(left.size(), STATS_RIGHT_COLUMN), left, 0, STATS_RIGHT_COLUMN);
  size_t room = STATS_LINE_WIDTH - STATS_RIGHT_COLUMN;
  line.replace(STATS_RIGHT_COLUMN, std::min(right.size(), room), right, 0, room);
  return WithoutTrailingBlanks(line);
}

std::vector<std::string> UserStatisticsLines() {
  const UserRecord &u = Caller.User;
  std::vector<std::string> lines;
  lines.push_back(StatsLine("  User Name: " + MixedCase(Caller.UserName), " City/State: " + u.CityState));
  lines.push_back(StatsLine("# Downloads: " + Number(u.DownloadCount), "  # Uploads: " + Number(u.UploadCount)));
  lines.push_back(StatsLine(" Download K: " + WholeNumberText(u.DownloadKTotal),
                            "   Upload K: " + WholeNumberText(u.UploadKTotal)));
  lines.push_back(StatsLine("Doors Entrd: " + Number(u.DoorsEntered), " Msgs Entrd: " + Number(u.MessagesEntered)));
  lines.push_back(StatsLine(" # Times On: " + Number(u.TimesOn), "Expire Date: " + u.ExpireDate));
  lines.push_back(StatsLine("Page Length: " + Number(u.PageLength), "Security Lv: " + Number(u.SecurityLevel)));
  lines.push_back(StatsLine(std::string("   Terminal: ") + TerminalName(Caller.TerminalType),
                            std::string("Expert Mode: ") + OnOff(u.ExpertMode != 0)));
  lines.push_back(StatsLine("  Xfer Prot: " + ProtocolLetter(u.DefaultProtocol),
                            std::string(" SysOp Page: ") + OnOff(SysopPageOn())));
  lines.push_back(
      StatsLine("Lst Fil Chk: " + u.LastFileScan, std::string("  FS Editor: ") + EditorName(u.FullScreenEditor)));
  lines.push_back(StatsLine("Voice Tel #: " + u.VoicePhone, " Data Tel #: " + u.DataPhone));
  if (CallTime.EventsEnabled)
    lines.push_back(StatsLine(" Event Time: " + CallTime.NextEventTime, " Event Date: " + CallTime.NextEventDate));
  lines.push_back(StatsLine("  Cur. Date: " + DateText(), "  Cur. Time: " + TimeTextShort()));
  if (HasPreviousCall())
    lines.push_back(StatsLine("Lst Date On: " + Caller.PreviousDateOn, "Lst Time On: " + Caller.PreviousTimeOn));
  lines.push_back(StatsLine(" Logon Date: " + CallTime.Today, " Logon Time: " + CallTime.LogonTimeText));
  lines.push_back(
      StatsLine(" Birth Date: " + u.BirthDate, std::string(" Clear Scrn: ") + (u.ClearBeforeMessage ? "Yes" : "No")));
  BumpCallerNumber(0);
  lines.push_back(StatsLine(" Caller Num: " + Number(CallerNumber),
                            "   Daily DL: " + Number(DownloadKLeftToday()) + "K left for today"));
  return lines;
}

void ShowUserStatistics() {
  std::vector<std::string> lines = UserStatisticsLines();
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  for (const std::string &line : lines) {
    PrintPassingControls(1, line); /* the caller's own texts */
  }
}

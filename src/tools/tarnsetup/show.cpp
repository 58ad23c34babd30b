/*
** show.cpp -- one printer per kind of file, over the records' decoders.
*/
#include "show.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cp437.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/bbslist_record.h"
#include "records/bulletin_record.h"
#include "records/bytes.h"
#include "records/callerlog_entry.h"
#include "records/conference_record.h"
#include "records/door_info.h"
#include "records/door_record.h"
#include "records/filebase_record.h"
#include "records/filedir_record.h"
#include "records/limits_record.h"
#include "records/node_call_record.h"
#include "records/node_record.h"
#include "records/password.h"
#include "records/user_index.h"
#include "records/user_record.h"

namespace {

// Turns the system's binary files into readable text. ShowFile settles the kind, from the caller
// or by GuessFileKind, and reads the file; ShowBytes looks the kind up in KINDS, cuts the bytes
// into records and calls that kind's printer for each, or hands all the bytes to a whole-file
// printer. The printers decode through the records' own decoders and append lines to an Out, whose
// text is the result. Damage is noted in the output and does not stop the printing.
std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The quotes let an empty value or blanks at its end be seen.
std::string Quoted(const std::string &s) { return "\"" + Cp437ToPrintable(s) + "\""; }

/* A password is shown only as whether it is set. */
std::string Secret(bool set) { return set ? "(set)" : "(none)"; }

class Out {
 public:
  // The name is padded to 22 columns after two blanks, so values line up; an empty name makes a
  // continuation line under the value above. The buffer holds names of up to 29 characters, longer
  // ones are cut.
  void Field(const char *name, const std::string &value) {
    char buf[32];
    snprintf(buf, sizeof buf, "  %-22s", name);
    text += buf + value + "\n";
  }
  // Takes the byte and integer fields too: a uint8_t is widened and prints as a number, not as a
  // character.
  void Field(const char *name, long value) { Field(name, std::to_string(value)); }
  void Line(const std::string &s) { text += s + "\n"; }
  std::string text;
};

/* Conference numbers of a bit map: "0-3 7 12". */
std::string MapText(const ConferenceMap &map) {
  std::string out;
  int c = 0;
  // Conference n is bit n % 8 of byte n / 8, lowest bit first: 12 is mask 16 of byte 1. The bound
  // is tested before the map is read, because the search for the end of a run asks for the number
  // just past the last conference.
  auto set = [&](int n) { return n < CONFERENCE_COUNT && (map[static_cast<size_t>(n / 8)] & (1 << (n % 8))); };
  while (c < CONFERENCE_COUNT) {
    if (!set(c)) {
      c++;
      continue;
    }
    // With 0, 1, 2, 3 and 7 set, the run from 0 ends at 3 and gives "0-3"; the scan goes on at 4,
    // and 7 stands alone as "7".
    int end = c;
    while (set(end + 1)) end++;
    if (!out.empty()) out += " ";
    out += end == c ? std::to_string(c) : std::to_string(c) + "-" + std::to_string(end);
    c = end + 1;
  }
  return out.empty() ? "(none)" : out;
}

template <size_t N>
std::string SpareText(const std::array<uint8_t, N> &a) {
  // Only the count of bytes that are not zero is told, enough to see that a spare area is in use
  // without printing it.
  size_t set = 0;
  for (uint8_t b : a) set += b != 0;
  return set == 0 ? "all zero" : std::to_string(set) + " of " + std::to_string(N) + " bytes not zero";
}

std::string DoubleText(double d) {
  char buf[48];
  // A damaged field can decode to a double of some 300 digits; snprintf then cuts it to the 47
  // characters that fit.
  snprintf(buf, sizeof buf, "%.1f", d);
  return buf;
}

std::string CharText(uint8_t c) {
  if (c == 0) return "(none)";
  return "'" + Cp437ToPrintable(std::string(1, static_cast<char>(c))) + "'";
}

/* ------------------------------------------------------ the printers */

void ShowUser(Out *o, size_t n, const uint8_t *p) {
  UserRecord u;
  DecodeUserRecord(p, &u);
  // The number is printed as it was passed in: ShowBytes gives the position from 0, ShowDoorInfo
  // the record number kept in the door information. Nodes, doors, bulletins and the BBS listing
  // are printed from 1 instead.
  o->Line("Record " + std::to_string(n) + ": " + Quoted(u.FullName));
  o->Field("UserPassword", Secret(PasswordIsSet(u)));
  o->Field("SecurityLevel", u.SecurityLevel);
  o->Field("ExpertMode", u.ExpertMode);
  o->Field("CityState", Quoted(u.CityState));
  o->Field("LastDateOn", Quoted(u.LastDateOn) + " " + Quoted(u.LastTimeOn));
  o->Field("LastFileScan", Quoted(u.LastFileScan));
  o->Field("DownloadCount", u.DownloadCount);
  o->Field("UploadCount", u.UploadCount);
  o->Field("MinutesUsedToday", u.MinutesUsedToday);
  o->Field("PageLength", u.PageLength);
  o->Field("VoicePhone", Quoted(u.VoicePhone));
  o->Field("DataPhone", Quoted(u.DataPhone));
  o->Field("DefaultProtocol", CharText(u.DefaultProtocol));
  o->Field("TimesOn", u.TimesOn);
  o->Field("DoorsEntered", u.DoorsEntered);
  o->Field("MessagesEntered", u.MessagesEntered);
  o->Field("RegisteredMap", MapText(u.RegisteredMap));
  o->Field("PerConferenceBlock", SpareText(u.PerConferenceBlock));
  o->Field("ExpireDate", Quoted(u.ExpireDate));
  o->Field("ExpiredSecurity", u.ExpiredSecurity);
  o->Field("ExpiredRegisteredMap", MapText(u.ExpiredRegisteredMap));
  o->Field("BirthDate", Quoted(u.BirthDate));
  o->Field("SysopComment", Quoted(u.SysopComment));
  o->Field("UserLogonFile", Quoted(u.UserLogonFile));
  o->Field("AutoPage", CharText(u.AutoPage));
  o->Field("ScanMap", MapText(u.ScanMap));
  o->Field("UploadKTotal", DoubleText(u.UploadKTotal));
  o->Field("DownloadKTotal", DoubleText(u.DownloadKTotal));
  o->Field("FullScreenEditor", u.FullScreenEditor);
  o->Field("ClearBeforeMessage", u.ClearBeforeMessage);
  o->Field("TimeBankMinutes", u.TimeBankMinutes);
  o->Field("DownloadKToday", u.DownloadKToday);
}

void ShowUserIndex(Out *o, size_t n, const uint8_t *p) {
  UserIndexEntry e;
  DecodeUserIndexEntry(p, &e);
  std::string line = "Entry " + std::to_string(n) + ": " + Quoted(e.Name) + " -> record " +
                     std::to_string(e.RecordNumber);
  // Judged from the entry alone; the user file is not opened to see whether the record is there.
  if (!UserIndexEntryValid(e)) line += " (damaged: no such record number)";
  o->Line(line);
}

/* The status with its code: the letter quoted, a channel number in
** decimal.  A door's name is a field of its own below the status. */
std::string NodeStatusLine(const NodeRecord &r) {
  // Must come before the test for letters and channel numbers, as 0 is neither here but a node
  // that is not running.
  if (r.Status == 0) return "0 (not running)";
  if (!NodeStatusIsLettered(r.Status)) return std::to_string(r.Status) + " " + NodeStatusText(r);
  std::string code = std::string("'") + static_cast<char>(r.Status) + "' ";
  if (r.Status == 'g') return code + "In a Door";
  return code + NodeStatusText(r);
}

/* True when the record is byte for byte the blank one the file is
** created with: a node that never ran. */
bool IsBlankNode(const uint8_t *p) {
  // Built once, at the first call, with the encoder of the record itself, so the comparison
  // follows the layout when that changes. A blank node is what BlankNodeRecord says, which need
  // not be all zeros.
  static const std::array<uint8_t, NODE_RECORD_SIZE> blank = [] {
    std::array<uint8_t, NODE_RECORD_SIZE> b{};
    EncodeNodeRecord(BlankNodeRecord(), b.data());
    return b;
  }();
  return memcmp(p, blank.data(), NODE_RECORD_SIZE) == 0;
}

/* True when the record holds no call: all its bytes 0. */
bool IsBlankNodeCall(const uint8_t *p) {
  for (size_t i = 0; i < NODE_CALL_RECORD_SIZE; i++)
    if (p[i]) return false;
  return true;
}

void ShowNodeCall(Out *o, size_t n, const uint8_t *p) {
  NodeCallRecord r;
  DecodeNodeCallRecord(p, &r);
  o->Line("Node " + std::to_string(n + 1) + ": " + (r.Via.empty() ? "a local or serial call" : "came by " + r.Via));
  o->Field("Address", Quoted(r.Address));
}

/* What a run of never-used records of the kind says, or nullptr when the
** record at p is in use. */
const char *BlankRecordText(const std::string &kind, const uint8_t *p) {
  // p must point at a full record of the kind, since the tests read its whole length. Other kinds
  // give nullptr, so their empty records are printed like the rest.
  if (kind == "nodeinfo" && IsBlankNode(p)) return "blank (never ran)";
  if (kind == "nodecall" && IsBlankNodeCall(p)) return "no call";
  return nullptr;
}

void ShowNode(Out *o, size_t n, const uint8_t *p) {
  NodeRecord r;
  DecodeNodeRecord(p, &r);
  o->Line("Node " + std::to_string(n + 1) + ": " + NodeStatusLine(r));
  o->Field("UserName", Quoted(r.UserName));
  o->Field("DoorName", Quoted(r.DoorName));
  o->Field("ChatPaged", r.ChatPaged);
  o->Field("PageBell", r.PageBell);
  o->Field("BeepsOn", r.BeepsOn);
  o->Field("LastEvent", "number " + std::to_string(r.LastEventNumber) + " on " + Quoted(r.LastEventDate) + " at " +
                            Quoted(r.LastEventTime));
  // Only 1 and 2 have a meaning to print; another value is shown as the bare number.
  o->Field("RemoteCommand", r.RemoteCommand == 1   ? "1 (log off)"
                            : r.RemoteCommand == 2 ? "2 (lock out)"
                                                   : std::to_string(r.RemoteCommand));
  o->Field("DropToDos", r.DropToDos);
  o->Field("SysopPaged", r.SysopPaged);
}

void ShowConference(Out *o, size_t n, const uint8_t *p) {
  ConferenceRecord c;
  DecodeConferenceRecord(p, &c);
  o->Line("Conference " + std::to_string(n) + ": " + Quoted(c.Name));
  o->Field("AllowEscInMessages", c.AllowEscInMessages);
  o->Field("EchoMail", c.EchoMail);
  o->Field("MessageBasePrefix", Quoted(c.MessageBasePrefix));
  o->Field("MenuFile", Quoted(c.MenuFile));
  o->Field("SysopMenuFile", Quoted(c.SysopMenuFile));
  o->Field("NewsFile", Quoted(c.NewsFile));
  o->Field("DoorMenuFile", Quoted(c.DoorMenuFile));
  o->Field("DoorDataFile", Quoted(c.DoorDataFile));
  o->Field("BulletinMenuFile", Quoted(c.BulletinMenuFile));
  o->Field("BulletinDataFile", Quoted(c.BulletinDataFile));
  o->Field("Spare213", SpareText(c.Spare213));
  o->Field("Spare410", SpareText(c.Spare410));
  std::string count = std::to_string(c.EntryCount);
  // ConferenceEntryCount gives the count that is used, which can differ from the stored one; then
  // both are shown.
  if (ConferenceEntryCount(c) != c.EntryCount)
    count += " (damaged: taken as " + std::to_string(ConferenceEntryCount(c)) + ")";
  o->Field("EntryCount", count);
  std::string entries;
  // Runs to the checked count, not to the stored EntryCount, so a damaged count does not lead the
  // index astray.
  for (int i = 0; i < ConferenceEntryCount(c); i++)
    entries += (i ? " " : "") + Quoted(c.EntryTable[static_cast<size_t>(i)]);
  if (!entries.empty()) o->Field("EntryTable", entries);
}

// The columns match the widths in ShowLimits' format (5, 7, 7, 10, 10 and 9, two blanks between),
// so the two must be changed together.
void ShowLimitsHeading(Out *o) { o->Line("  Level  Minutes  K ratio  File ratio  Logon door    Daily K"); }

// The position goes unused, but the parameter must stay for the function to fit Kind::record.
void ShowLimits(Out *o, size_t, const uint8_t *p) {
  LimitsRecord r;
  DecodeLimitsRecord(p, &r);
  char buf[96];
  snprintf(buf, sizeof buf, "  %5d  %7d  %7d  %10d  %10d  %9ld", r.SecurityLevel, r.MinutesPerDay, r.DownloadKRatio,
           r.DownloadFileRatio, r.LogonDoor, static_cast<long>(r.DailyDownloadK));
  o->Line(buf);
}

void ShowBulletin(Out *o, size_t n, const uint8_t *p) {
  BulletinRecord r;
  DecodeBulletinRecord(p, &r);
  o->Line("Bulletin " + std::to_string(n + 1) + ": " + Quoted(r.BulletinFile));
  o->Field("BulletinPassword", Secret(!r.BulletinPassword.empty()));
  o->Field("BulletinSecurity", r.BulletinSecurity);
}

void ShowDoor(Out *o, size_t n, const uint8_t *p) {
  DoorRecord r;
  DecodeDoorRecord(p, &r);
  o->Line("Door " + std::to_string(n + 1) + ": " + Quoted(r.Name));
  o->Field("CommandLine", Quoted(r.CommandLine));
  o->Field("Security", r.Security);
  o->Field("Password", Secret(!r.Password.empty()));
  o->Field("ConverterArgument", Quoted(r.ConverterArgument));
  o->Field("Watchdog", r.Watchdog);
}

void ShowBbs(Out *o, size_t n, const uint8_t *p) {
  BbsListRecord r;
  DecodeBbsListRecord(p, &r);
  o->Line("Entry " + std::to_string(n + 1) + ": " + Quoted(r.Name));
  o->Field("Phone", Quoted(r.Phone));
  o->Field("Software", Quoted(r.Software));
  o->Field("MaxBps", Quoted(r.MaxBps));
}

void ShowFileBase(Out *o, size_t n, const uint8_t *p) {
  FileBaseRecord r;
  // The decoder's verdict only adds a remark to the heading; the fields are printed all the same,
  // so that the sysop can see what is there.
  bool damaged = DecodeFileBaseRecord(p, &r) != 0;
  o->Line("Record " + std::to_string(n) + ": " + Quoted(r.FileName) +
          (damaged ? " (damaged: the node reads no record here)" : ""));
  o->Field("FileSize", r.FileSize);
  o->Field("UploadedBy", Quoted(r.UploadedBy));
  // The key is worked out from the date here, so it can be held against the date key that
  // ShowFileIndex prints for the same file.
  o->Field("UploadDate", Quoted(r.UploadDate) + " (date key " + std::to_string(DateKeyOf(r.UploadDate)) + ")");
  o->Field("FreeFile", FlagText(r.FreeFile));
  o->Field("DirId", Quoted(r.DirId));
  int lines = DESCRIPTION_LINE_COUNT;
  while (lines > 0 && DescriptionLine(r, lines).empty()) lines--;
  if (lines == 0) o->Field("Description", "(none)");
  // Lines after the first get an empty name and so stand under the first one's text.
  for (int k = 1; k <= lines; k++) o->Field(k == 1 ? "Description" : "", Quoted(DescriptionLine(r, k)));
  o->Field("DeleteFlag", FlagText(r.DeleteFlag));
}

void ShowFileDir(Out *o, size_t n, const uint8_t *p) {
  FileDirRecord d;
  // As in ShowFileBase, a damaged record is marked and still printed.
  bool damaged = DecodeFileDirRecord(p, &d) != 0;
  o->Line("Directory " + std::to_string(n) + ": " + Quoted(d.DirId) + (damaged ? " (damaged: the node skips it)" : ""));
  o->Field("Conference", d.Conference);
  o->Field("Title", Quoted(d.Title));
  o->Field("Path", Quoted(d.Path));
  o->Field("DownloadLevel", d.DownloadLevel);
  o->Field("UploadHere", FlagText(d.UploadHere));
}

void ShowFileIndex(Out *o, size_t n, const uint8_t *p) {
  FileIndexEntry e;
  bool damaged = DecodeFileIndexEntry(p, &e) != 0;
  o->Line("Entry " + std::to_string(n) + ": " + Quoted(e.FileName) + " in " + Quoted(e.DirId) + " -> record " +
          std::to_string(e.FileRecordNumber) + ", date key " + std::to_string(e.DateKey) +
          (damaged ? " (damaged: never found)" : ""));
}

/* An entry is its text and CR LF in the last two bytes. */
void ShowCallerLog(Out *o, size_t n, const uint8_t *p) {
  constexpr size_t textWidth = CALLER_LOG_ENTRY_SIZE - 2;
  // The entry has no closing zero, so its length is given; the padding blanks are then taken off
  // the end.
  std::string text(reinterpret_cast<const char *>(p), textWidth);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::string line = std::to_string(n + 1);
  // Right-aligns the number in 6 columns: entry 42 gets four blanks before it. Without the test, 6
  // - line.size() would wrap round to a huge count for a number of seven digits.
  line = std::string(line.size() < 6 ? 6 - line.size() : 0, ' ') + line + "  " + Cp437ToPrintable(text);
  if (p[textWidth] != '\r' || p[textWidth + 1] != '\n') line += "  (damaged: no CR LF at the end)";
  o->Line(line);
}

void ShowCallerNumber(Out *o, const std::string &bytes) {
  // Fewer than 4 bytes must not reach GetInt32, which would read past the end of the string.
  if (bytes.size() < 4) {
    o->Line("  (holds " + std::to_string(bytes.size()) + " bytes; the caller number needs 4: taken as 0)");
    return;
  }
  o->Field("CallerNumber", GetInt32(reinterpret_cast<const uint8_t *>(bytes.data()), 0));
  if (bytes.size() > 4) o->Line("  (and " + std::to_string(bytes.size() - 4) + " bytes more, not read)");
}

void ShowDoorInfo(Out *o, const std::string &bytes) {
  // The decoder reads DOOR_INFO_SIZE bytes, so a shorter file is turned away first. A longer one
  // is shown from its start, with no word about the rest.
  if (bytes.size() < DOOR_INFO_SIZE) {
    o->Line("  (holds " + std::to_string(bytes.size()) + " bytes of " + std::to_string(DOOR_INFO_SIZE) +
            ": too short to read)");
    return;
  }
  DoorInfo d;
  DecodeDoorInfo(reinterpret_cast<const uint8_t *>(bytes.data()), &d);
  o->Field("BbsName", Quoted(d.BbsName));
  o->Field("SysopName", Quoted(d.SysopName));
  o->Field("NodeNumber", d.NodeNumber);
  o->Field("UserNameMixed", Quoted(d.UserNameMixed));
  o->Field("UserRecordNumber", d.UserRecordNumber);
  o->Field("ConnectBps", d.ConnectBps);
  o->Field("PortBps", d.PortBps);
  o->Field("LocalLogon", d.LocalLogon);
  o->Field("TerminalType", d.TerminalType);
  o->Field("CurrentConference", d.CurrentConference);
  o->Field("CallStart", Quoted(d.CallStartDate) + " " + Quoted(d.CallStartTime));
  o->Field("AllowedSeconds", d.AllowedSeconds);
  o->Field("SecondsUsedBefore", d.SecondsUsedBefore);
  o->Field("MinutesLeft", d.MinutesLeft);
  o->Field("NextEventTime", Quoted(d.NextEventTime));
  o->Field("WriteTime", Quoted(d.WriteTime));
  o->Line("The caller's user record:");
  Out user;
  // The embedded record goes through the same printer as the user file. A negative record number
  // is shown as 0, because -1 cast to size_t would print as an enormous number.
  ShowUser(&user, static_cast<size_t>(d.UserRecordNumber < 0 ? 0 : d.UserRecordNumber), d.User.data());
  o->text += user.text;
}

/* ---------------------------------------------------------- the kinds */

/* One row per kind, in the order the usage lists them: a file of records
** has a record printer (and maybe a heading before the records), a file
** that is one value has a whole-file printer. */
struct Kind {
  const char *name;
  const char *what;
  // Also decides which printer is called: with 0 ShowBytes calls whole, otherwise record. It does
  // not test either for nullptr, so the matching one must be set.
  size_t recordSize; /* 0: the file is one value */
  // Gets the position of the record, from 0, and a pointer to its recordSize bytes.
  void (*record)(Out *, size_t, const uint8_t *);
  void (*whole)(Out *, const std::string &);
  // May be nullptr; called once, before the first record.
  void (*heading)(Out *);
};

// A new kind needs a row here, and a rule in GuessFileKind if its file name is to be recognised.
// The names are also spelled out in GuessFileKind and BlankRecordText, so a kind renamed here must
// be renamed there.
const Kind KINDS[] = {
    {"users", "user file", USER_RECORD_SIZE, ShowUser, nullptr, nullptr},
    {"userindex", "user index file", USER_INDEX_ENTRY_SIZE, ShowUserIndex, nullptr, nullptr},
    {"nodeinfo", "node information file", NODE_RECORD_SIZE, ShowNode, nullptr, nullptr},
    {"nodecall", "node call file", NODE_CALL_RECORD_SIZE, ShowNodeCall, nullptr, nullptr},
    {"conferences", "conference data file", CONFERENCE_RECORD_SIZE, ShowConference, nullptr, nullptr},
    {"limits", "limits file", LIMITS_RECORD_SIZE, ShowLimits, nullptr, ShowLimitsHeading},
    {"bulletins", "bulletin data file", BULLETIN_RECORD_SIZE, ShowBulletin, nullptr, nullptr},
    {"doors", "door data file", DOOR_RECORD_SIZE, ShowDoor, nullptr, nullptr},
    {"bbslist", "BBS listing", BBSLIST_RECORD_SIZE, ShowBbs, nullptr, nullptr},
    {"callerlog", "caller log", CALLER_LOG_ENTRY_SIZE, ShowCallerLog, nullptr, nullptr},
    {"callernum", "caller number file", 0, nullptr, ShowCallerNumber, nullptr},
    {"doorinfo", "door information file", 0, nullptr, ShowDoorInfo, nullptr},
    {"filebase", "file base", FILEBASE_RECORD_SIZE, ShowFileBase, nullptr, nullptr},
    {"fileindex", "file name index", FILE_INDEX_ENTRY_SIZE, ShowFileIndex, nullptr, nullptr},
    {"filedirs", "file directory list", FILEDIR_RECORD_SIZE, ShowFileDir, nullptr, nullptr},
};

// The match is exact, upper and lower case included; an unknown or empty name gives nullptr.
const Kind *FindKind(const std::string &name) {
  for (const Kind &k : KINDS)
    if (name == k.name) return &k;
  return nullptr;
}

}  // namespace

std::string ShowKindNames() {
  std::string names;
  for (const Kind &k : KINDS) names += std::string(names.empty() ? "" : " ") + k.name;
  return names;
}

// The name decides first, and the first rule that fits wins; only when none does is the size
// tried. *why is written only when the result is "".
std::string GuessFileKind(const std::string &path, int64_t size, std::string *why) {
  // Upper case and without its directories, so the rules below match however the path was typed.
  std::string name = UpperText(BaseName(path));
  auto ends = [&](const char *s) {
    std::string t = s;
    return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  auto starts = [&](const char *s) { return name.rfind(s, 0) == 0; };
  if (name == "TARN.SYS") return "doorinfo";
  if (starts("NODEINFO")) return "nodeinfo";
  if (starts("NODECALL")) return "nodecall";
  if (starts("CNAMES")) return "conferences";
  if (starts("LIMITS")) return "limits";
  if (starts("BBSLIST")) return "bbslist";
  // Stands before the CALLER rule, so that CALLER.NUM is the caller number and not a log.
  if (ends(".NUM")) return "callernum";
  if (starts("CALLER")) return "callerlog";
  // The two exact names must be tested before the prefix FILES., which would take both for an
  // index. USERS.DAT goes before USERS. for the same reason.
  if (name == "FILES.DAT") return "filebase";
  if (name == "FILES.DIR") return "filedirs";
  if (starts("FILES.")) return "fileindex";
  if (name == "USERS.DAT") return "users";
  if (starts("USERS.")) return "userindex";
  // A .DAT name that holds both DOOR and BLT is taken for doors, as this rule comes first.
  if (ends(".DAT") && name.find("DOOR") != std::string::npos) return "doors";
  if (ends(".DAT") && (name.find("BLT") != std::string::npos || name.find("BULLETIN") != std::string::npos))
    return "bulletins";
  /* By size: the kinds whose records fit the file exactly. */
  std::vector<std::string> fits;
  // These two kinds have a recordSize of 0 and are skipped by the loop below, so their fixed sizes
  // are tested here.
  if (size == 4) fits.push_back("callernum");
  if (size == static_cast<int64_t>(DOOR_INFO_SIZE)) fits.push_back("doorinfo");
  for (const Kind &k : KINDS) {
    // The recordSize test also guards the division. An empty file is ruled out by name of its
    // size, since 0 divides evenly by every record size and would fit them all.
    if (!k.recordSize || size <= 0 || size % static_cast<int64_t>(k.recordSize) != 0) continue;
    // A node information file has a fixed number of records, so a mere multiple of the record size
    // is not enough.
    if (std::string(k.name) == "nodeinfo" && size != NODE_FILE_RECORDS * static_cast<int64_t>(NODE_RECORD_SIZE))
      continue;
    /* Its size says nothing: it grows with the highest node that took a call. */
    if (std::string(k.name) == "nodecall") continue;
    fits.push_back(k.name);
  }
  // A size settles the kind only when a single one fits. With two or more the candidates are
  // listed in *why, for the sysop to choose from.
  if (fits.size() == 1) return fits[0];
  if (fits.empty()) {
    *why = "its name and its size (" + std::to_string(size) + " bytes) fit no kind of file";
  } else {
    *why = "its size (" + std::to_string(size) + " bytes) fits";
    for (size_t i = 0; i < fits.size(); i++) *why += (i ? ", " : " ") + fits[i];
  }
  return "";
}

// Works on bytes already in memory; name is used only in the heading. An unknown kind gives an
// empty text, which ShowFile avoids by checking the kind beforehand.
std::string ShowBytes(const std::string &kindName, const std::string &name, const std::string &bytes) {
  const Kind *kind = FindKind(kindName);
  Out o;
  if (!kind) return "";
  const uint8_t *p = reinterpret_cast<const uint8_t *>(bytes.data());
  if (!kind->recordSize) {
    o.Line(Cp437ToPrintable(name) + ": " + kind->what + ", " + std::to_string(bytes.size()) + " bytes");
    kind->whole(&o, bytes);
    return o.text;
  }
  // For example, 200 bytes of 64-byte records are 3 records and a rest of 8 bytes, which is
  // reported at the end but not decoded.
  size_t count = bytes.size() / kind->recordSize;
  size_t rest = bytes.size() % kind->recordSize;
  o.Line(Cp437ToPrintable(name) + ": " + kind->what + ", " + std::to_string(count) +
         (count == 1 ? " record" : " records") + " of " + std::to_string(kind->recordSize) + " bytes");
  // With no records there is nothing to head, so the column titles are left out.
  if (kind->heading && count) kind->heading(&o);
  for (size_t i = 0; i < count; i++) {
    const char *blank = BlankRecordText(kindName, p + i * kind->recordSize);
    if (blank) {
      /* Runs of never-used nodes take one line. */
      size_t end = i;
      while (end + 1 < count && BlankRecordText(kindName, p + (end + 1) * kind->recordSize)) end++;
      // Can speak of nodes because BlankRecordText knows only the two node kinds. Positions count
      // from 0 and nodes from 1: i = 2 and end = 5 print as "Nodes 3-6".
      o.Line((end == i ? "Node " + std::to_string(i + 1)
                       : "Nodes " + std::to_string(i + 1) + "-" + std::to_string(end + 1)) +
             ": " + blank);
      // Set to the last blank record, not the one after it, because the loop's own i++ still
      // follows.
      i = end;
      continue;
    }
    kind->record(&o, i, p + i * kind->recordSize);
  }
  if (rest) o.Line("(and " + std::to_string(rest) + " bytes of a partial record at the end, not shown)");
  return o.text;
}

int ShowFile(const std::string &path, const std::string &kind, std::string *out, std::string *error) {
  std::string bytes;
  std::string k = kind;
  // Checked before the file is read, so a mistyped kind is reported even when the path is wrong
  // too. An empty kind means it is to be guessed.
  if (!k.empty() && !FindKind(k)) {
    *error = "unknown kind " + kind + "; the kinds are: " + ShowKindNames();
    return -1;
  }
  if (!ReadWholeFile(path, &bytes)) {
    *error = "cannot read " + path;
    return -1;
  }
  if (k.empty()) {
    std::string why;
    // The guess gets the size of what was read, so name and content are judged together. When it
    // fails, *out is left untouched and the error carries the reason.
    k = GuessFileKind(path, static_cast<int64_t>(bytes.size()), &why);
    if (k.empty()) {
      *error = "cannot tell what " + path + " is: " + why + "; name its kind with --kind";
      return -1;
    }
  }
  *out = ShowBytes(k, path, bytes);
  return 0;
}

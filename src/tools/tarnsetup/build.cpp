/*
** build.cpp -- BuildSystem and WriteSystem.  See build.h for the layout
** and the invariants.
**
** Layout of the data directory (names as the nodes see them):
**
**   CNAMES.DAT LIMITS.DAT ALIASES.TXT BBSLIST.DAT   made from the description
**   USERS.DAT NODEINFO.DAT CALLERS.NUM              seeded when missing
**   PAGE.TUN  the page tune, seeded when missing (the sysop's own tune
**             replaces it and stays)
**   CALLERn USERS.x NODECHAT.DAT                    the nodes' own
**   FILES.DIR FILES.DAT FILES.x                     the file directories, the
**                                                   file base (records kept,
**                                                   new files added) and its
**                                                   name index (fileareas.h)
**   TXT/      the system's screens and the conference list
**   HELP/     HLP<word> for every command word, HLPOE for the
**             full-screen editor's keys
**   SEC/      the logon file of each level that has one
**   CONFn/    MENU, SYSMENU, NEWS, DOORS, BLTMENU (and their variants),
**             a directory per file directory (DirId) with its files,
**             DOORS.DAT, BLTS.DAT, BLTk, DOORk.SH; MSGS.DAT/.NDX (the
**             message base, made by the node)
**   UNUSED/   the message base named by the records of numbers between
**             described conferences, which nobody can join
**
** Each node directory holds TARN.DAT, CONVERT (the door-information
** converter that RUNDOOR.BAT calls first) and EVENTn.SH for each event.
** The system directory gets tarnd.service, the front end's systemd unit.
*/
#include "build.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "displayfiles.h"
#include "fileareas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/bbslist_record.h"
#include "records/bulletin_record.h"
#include "records/bytes.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/door_record.h"
#include "records/filebase_file.h"
#include "records/limits_record.h"
#include "records/node_record.h"

const char *const DESCRIPTION_NAME = "system.toml";

/* The sample TARN.DAT, every key with its comment (embedded.cpp). */
extern const char *const TARN_DAT_SAMPLE;

std::string NodeDirectoryName(int n) { return "node" + std::to_string(n); }

void LocateSystem(const std::string &arg, std::string *root, std::string *file) {
  if (IsDirectory(arg)) {
    *root = arg;
    *file = arg + "/" + DESCRIPTION_NAME;
    return;
  }
  *file = arg;
  size_t slash = arg.find_last_of('/');
  *root = slash == std::string::npos ? "." : slash == 0 ? "/" : arg.substr(0, slash);
}

namespace {

/* Every path of a record: the conference, bulletin and door records'
** path fields are one width. */
constexpr size_t PATH_FIELD_MAX = TextCapacity(ConferenceOffset::PathWidth);

/* Where the data directory is, for writing and as the nodes name it. */
struct Layout {
  std::string disk; /* relative to the system directory, or absolute */
  std::string node; /* relative to a node directory, or absolute */
  std::string Disk(const std::string &name) const { return disk + "/" + name; }
  std::string Node(const std::string &name) const { return node + "/" + name; }
};

Layout MakeLayout(const SystemDescription &d) {
  Layout l;
  l.disk = d.DataDir.value;
  l.node = d.DataDir.value[0] == '/' ? d.DataDir.value : "../" + d.DataDir.value;
  return l;
}

std::string Bytes(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

class Builder {
 public:
  Builder(const SystemDescription &d, const std::string &root, SystemBuild *out, std::string *error)
      : d_(d), root_(root), out_(out), error_(error), layout_(MakeLayout(d)) {}

  bool Run() {
    if (!NodeConfigurations()) return false;
    Directories();
    if (!Conferences()) return false;
    if (!FileAreas()) return false;
    Limits();
    Aliases();
    Screens();
    Help();
    Seeds();
    NodeFiles();
    ServiceUnit();
    Warnings();
    return true;
  }

 private:
  const SystemDescription &d_;
  std::string root_;
  SystemBuild *out_;
  std::string *error_;
  Layout layout_;
  SystemConfiguration first_; /* the first node's configuration: menus use its levels */

  bool Fail(int line, const std::string &key, const std::string &problem) {
    *error_ = DescriptionError(d_.fileName, line, key, problem);
    return false;
  }

  void File(const std::string &path, const std::string &bytes, bool seed = false, unsigned mode = FILE_MODE_READ) {
    out_->files.push_back({path, bytes, seed, mode});
  }

  void Variants(const std::string &path, const DisplayVariants &v) {
    File(path, v.plain);
    File(path + "G", v.graphics);
  }

  /* A variant for a security level: BASE.20 and BASEG.20. */
  void LevelVariants(const std::string &path, int level, const DisplayVariants &v) {
    File(path + "." + std::to_string(level), v.plain);
    File(path + "G." + std::to_string(level), v.graphics);
  }

  /* ----------------------------------------------------- TARN.DAT */

  /* The values tarnsetup sets on every node. */
  std::map<std::string, std::string> MadeValues(int node, int nodeCount) const {
    std::map<std::string, std::string> v;
    auto path = [&](const char *key, const std::string &name) { v[key] = TomlString(layout_.Node(name)); };
    v["NodeNumber"] = std::to_string(node);
    v["NodeCount"] = std::to_string(nodeCount);
    for (int i = 0; i < MADE_PATH_COUNT; i++) {
      const MadePath &p = MADE_PATHS[i];
      path(p.configKey, p.perNode ? p.name + std::to_string(node) : p.name);
    }
    for (int i = 0; i < SYSTEM_SCREEN_COUNT; i++)
      path(SYSTEM_SCREENS[i].configKey, std::string("TXT/") + SYSTEM_SCREENS[i].fileName);
    for (const EventDescription &e : d_.events) {
      std::string n = std::to_string(e.Number);
      v["Event" + n + "On"] = e.Enabled ? "true" : "false";
      v["Event" + n + "Time"] = TomlString(e.Time);
    }
    return v;
  }

  bool NodeConfigurations() {
    int nodeCount = d_.nodes.back().NodeNumber;
    std::map<std::string, int> ports; /* SerialPort -> node */
    for (const NodeDescription &n : d_.nodes) {
      std::map<std::string, std::string> top;
      std::map<std::string, std::string> levels;
      for (const DescribedValue &v : d_.values) top[v.key] = v.toml;
      for (const DescribedValue &v : n.values) top[v.key] = v.toml;
      for (const auto &[k, v] : MadeValues(n.NodeNumber, nodeCount)) top[k] = v;
      /* Under the key of the word's row (CHAT sets CH, W sets M), so a level
      ** given under another word of the row replaces the row's line. */
      for (const DescribedValue &v : d_.commandLevels) levels[CommandLevelKey(v.key)] = v.toml;
      for (const DescribedValue &v : n.commandLevels) levels[CommandLevelKey(v.key)] = v.toml;
      std::string text = RenderTarnDat(top, levels, n.NodeNumber);
      SystemConfiguration c;
      std::string problem;
      if (LoadConfigurationText(text, &c, &problem) != 0)
        return Fail(n.line, "node " + std::to_string(n.NodeNumber), "its TARN.DAT would not load: " + problem);
      if (c.SerialPort != "none" && c.SerialPort != "stdio") {
        auto it = ports.find(c.SerialPort);
        if (it != ports.end())
          return Fail(SerialPortLine(n), "node.SerialPort",
                      c.SerialPort + " is node " + std::to_string(it->second) + "'s port already");
        ports[c.SerialPort] = n.NodeNumber;
      }
      if (&n == &d_.nodes.front()) first_ = c;
      out_->nodes.push_back({n.NodeNumber, c});
      File(NodeDirectoryName(n.NodeNumber) + "/TARN.DAT", text);
    }
    return true;
  }

  int SerialPortLine(const NodeDescription &n) const {
    for (const DescribedValue &v : n.values)
      if (v.key == "SerialPort") return v.line;
    for (const DescribedValue &v : d_.values)
      if (v.key == "SerialPort") return v.line;
    return n.line;
  }

  /* The sample TARN.DAT with this node's values put in: every key keeps
  ** its comment, so the sysop reads what each value means. */
  static std::string RenderTarnDat(std::map<std::string, std::string> top, std::map<std::string, std::string> levels,
                                   int node) {
    std::string out = "# TARN.DAT of node " + std::to_string(node) +
                      ", written by tarnsetup from system.toml.\n"
                      "# Change system.toml and run tarnsetup build again: changes made here are\n"
                      "# lost at the next build.\n#\n";
    std::string section;
    bool topPlaced = false;
    size_t start = 0;
    std::string sample = TARN_DAT_SAMPLE;
    auto placeRest = [&](std::map<std::string, std::string> *rest, const std::string &heading) {
      if (rest->empty()) return;
      out += heading;
      for (const auto &[k, v] : *rest) out += TomlKey(k) + " = " + v + "\n";
      out += "\n";
      rest->clear();
    };
    while (start < sample.size()) {
      size_t nl = sample.find('\n', start);
      if (nl == std::string::npos) nl = sample.size();
      std::string line = sample.substr(start, nl - start);
      start = nl + 1;
      size_t first = line.find_first_not_of(" \t");
      if (first != std::string::npos && line[first] == '[') {
        if (!topPlaced) {
          placeRest(&top, "# ---- Other values ----------------------------------------------------\n");
          topPlaced = true;
        }
        section = line.substr(first);
        out += line + "\n";
        continue;
      }
      std::map<std::string, std::string> *values = section.empty()                ? &top
                                                   : section == "[CommandLevels]" ? &levels
                                                                                  : nullptr;
      std::string key;
      size_t valueStart, valueEnd;
      if (values && ParseSampleLine(line, &key, &valueStart, &valueEnd)) {
        auto it = values->find(key);
        if (it != values->end()) {
          line = ReplaceValue(line, valueStart, valueEnd, it->second);
          values->erase(it);
        }
      }
      out += line + "\n";
    }
    if (!topPlaced) placeRest(&top, "# ---- Other values ----------------------------------------------------\n");
    if (!levels.empty()) {
      if (section != "[CommandLevels]") out += "[CommandLevels]\n";
      for (const auto &[k, v] : levels) out += TomlKey(k) + " = " + v + "\n";
    }
    return out;
  }

  /* "KEY = VALUE   # comment": the key and where its value lies. */
  static bool ParseSampleLine(const std::string &line, std::string *key, size_t *valueStart, size_t *valueEnd) {
    size_t i = 0;
    if (line.empty() || line[0] == '#' || line[0] == ' ') return false;
    if (line[0] == '"') {
      size_t close = line.find('"', 1);
      if (close == std::string::npos) return false;
      *key = line.substr(1, close - 1);
      i = close + 1;
    } else {
      while (i < line.size() && (IsAsciiLetterOrDigit(line[i]) || line[i] == '_')) i++;
      *key = line.substr(0, i);
    }
    if (key->empty()) return false;
    while (i < line.size() && line[i] == ' ') i++;
    if (i >= line.size() || line[i] != '=') return false;
    i++;
    while (i < line.size() && line[i] == ' ') i++;
    *valueStart = i;
    if (i < line.size() && line[i] == '"') {
      i++;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      i++;
    } else if (i < line.size() && line[i] == '[') {
      int depth = 0;
      bool quoted = false;
      for (; i < line.size(); i++) {
        if (line[i] == '"') quoted = !quoted;
        if (quoted) continue;
        if (line[i] == '[') depth++;
        if (line[i] == ']' && --depth == 0) {
          i++;
          break;
        }
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '#') i++;
    }
    *valueEnd = i > line.size() ? line.size() : i;
    return true;
  }

  /* Put value in place of the old one, keeping the comment's column when
  ** there is room. */
  static std::string ReplaceValue(const std::string &line, size_t start, size_t end, const std::string &value) {
    std::string head = line.substr(0, start) + value;
    std::string rest = line.substr(end);
    size_t hash = rest.find('#');
    if (hash == std::string::npos) return head;
    size_t column = end + hash;
    std::string comment = rest.substr(hash);
    if (head.size() + 1 <= column) return head + std::string(column - head.size(), ' ') + comment;
    return head + " " + comment;
  }

  /* ---------------------------------------------------- directories */

  void Directories() {
    auto &dirs = out_->directories;
    dirs.push_back(layout_.disk);
    for (const char *sub : {"TXT", "HELP", "SEC"}) dirs.push_back(layout_.Disk(sub));
    for (const ConferenceDescription &c : d_.conferences) dirs.push_back(layout_.Disk(ConferenceDir(c.Number)));
    if (HasGaps()) dirs.push_back(layout_.Disk("UNUSED"));
    for (const NodeDescription &n : d_.nodes) dirs.push_back(NodeDirectoryName(n.NodeNumber));
  }

  static std::string ConferenceDir(int n) { return "CONF" + std::to_string(n); }

  bool HasGaps() const { return static_cast<size_t>(d_.conferences.back().Number) + 1 != d_.conferences.size(); }

  /* ----------------------------------------------------- file areas */

  bool FileAreas() {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char today[32];
    snprintf(today, sizeof today, "%02d/%02d/%02d", (t.tm_mon + 1) % 100, t.tm_mday % 100, t.tm_year % 100);
    FileAreaPlaces where{root_, layout_.disk, layout_.node, today};
    return BuildFileAreas(d_, where, out_, error_) == 0;
  }

  /* ---------------------------------------------------- conferences */

  /* A path made for a record field: at most PATH_FIELD_MAX characters.  The error
  ** names the description's line that made it: the sysop's own value,
  ** else DataDir. */
  bool FieldPath(const std::string &path, const std::string &what, const DescribedText *given, int fallbackLine,
                 const std::string &fallbackKey) {
    if (path.size() <= PATH_FIELD_MAX) return true;
    std::string problem = "makes " + what + " \"" + path + "\" " + std::to_string(path.size()) +
                          " characters long; the field holds " + std::to_string(PATH_FIELD_MAX);
    if (given && given->line) return Fail(given->line, fallbackKey, problem);
    if (d_.DataDir.line) return Fail(d_.DataDir.line, "system.DataDir", problem);
    return Fail(fallbackLine, fallbackKey, problem);
  }

  /* The path of a display file: the sysop's own, or the one made here. */
  bool DisplayPath(const ConferenceDescription &c, const DescribedText &given, const std::string &made,
                   const std::string &field, std::string *out) {
    *out = given.line ? given.value : layout_.Node(ConferenceDir(c.Number) + "/" + made);
    return FieldPath(*out, "conference " + std::to_string(c.Number) + "'s " + field, &given, c.line,
                     "conference." + field);
  }

  bool Conferences() {
    std::vector<ConferenceRecord> old;
    ReadOldConferences(&old);
    int highest = d_.conferences.back().Number;
    std::string cnames;
    size_t next = 0;
    for (int n = 0; n <= highest; n++) {
      ConferenceRecord r;
      if (static_cast<size_t>(n) < old.size()) {
        r.Spare213 = old[static_cast<size_t>(n)].Spare213;
        r.Spare410 = old[static_cast<size_t>(n)].Spare410;
      }
      if (next < d_.conferences.size() && d_.conferences[next].Number == n) {
        const ConferenceDescription &c = d_.conferences[next++];
        if (!Conference(c, static_cast<size_t>(n) < old.size() ? &old[static_cast<size_t>(n)] : nullptr, &r))
          return false;
      } else {
        r.MessageBasePrefix = layout_.Node("UNUSED/MSGS");
        if (!FieldPath(r.MessageBasePrefix, "the unused conferences' MessageBasePrefix", nullptr, 0, "system.DataDir"))
          return false;
      }
      uint8_t buf[CONFERENCE_RECORD_SIZE];
      EncodeConferenceRecord(r, buf);
      cnames += Bytes(buf, sizeof buf);
    }
    File(layout_.Disk("CNAMES.DAT"), cnames);
    Variants(layout_.Disk("TXT/CNFLIST"), ConferenceList(d_.conferences));
    return true;
  }

  void ReadOldConferences(std::vector<ConferenceRecord> *old) const {
    std::string path = layout_.disk[0] == '/' ? layout_.Disk("CNAMES.DAT") : root_ + "/" + layout_.Disk("CNAMES.DAT");
    std::string bytes;
    if (!ReadWholeFile(path, &bytes)) return;
    for (size_t off = 0; off + CONFERENCE_RECORD_SIZE <= bytes.size(); off += CONFERENCE_RECORD_SIZE) {
      ConferenceRecord r;
      DecodeConferenceRecord(reinterpret_cast<const uint8_t *>(bytes.data() + off), &r);
      old->push_back(r);
    }
  }

  bool Conference(const ConferenceDescription &c, const ConferenceRecord *old, ConferenceRecord *r) {
    std::string dir = ConferenceDir(c.Number);
    r->Name = c.Name;
    r->AllowEscInMessages = c.AllowEscInMessages;
    r->EchoMail = c.EchoMail;
    if (c.entriesLine) {
      r->EntryCount = static_cast<int16_t>(c.Entries.size());
      for (size_t i = 0; i < c.Entries.size(); i++) r->EntryTable[i] = c.Entries[i];
    } else if (old) {
      /* The entry table belongs to features beyond this tool: keep it. */
      r->EntryCount = old->EntryCount;
      r->EntryTable = old->EntryTable;
    }
    r->MessageBasePrefix = c.MessageBasePrefix.line ? c.MessageBasePrefix.value : layout_.Node(dir + "/MSGS");
    if (!FieldPath(r->MessageBasePrefix, "conference " + std::to_string(c.Number) + "'s MessageBasePrefix",
                   &c.MessageBasePrefix, c.line, "conference.MessageBasePrefix"))
      return false;
    if (!DisplayPath(c, c.MenuFile, "MENU", "MenuFile", &r->MenuFile) ||
        !DisplayPath(c, c.SysopMenuFile, "SYSMENU", "SysopMenuFile", &r->SysopMenuFile) ||
        !DisplayPath(c, c.NewsFile, "NEWS", "NewsFile", &r->NewsFile) ||
        !DisplayPath(c, c.DoorMenuFile, "DOORS", "DoorMenuFile", &r->DoorMenuFile) ||
        !DisplayPath(c, c.BulletinMenuFile, "BLTMENU", "BulletinMenuFile", &r->BulletinMenuFile))
      return false;
    DescribedText none;
    if (!DisplayPath(c, none, "DOORS.DAT", "DoorDataFile", &r->DoorDataFile) ||
        !DisplayPath(c, none, "BLTS.DAT", "BulletinDataFile", &r->BulletinDataFile))
      return false;

    if (!c.MenuFile.line) {
      Variants(layout_.Disk(dir + "/MENU"), ConferenceMenu(c, -1, first_));
      for (const LevelDescription &l : d_.levels)
        LevelVariants(layout_.Disk(dir + "/MENU"), l.limits.SecurityLevel,
                      ConferenceMenu(c, l.limits.SecurityLevel, first_));
    }
    if (!c.SysopMenuFile.line) Variants(layout_.Disk(dir + "/SYSMENU"), SysopMenu(c, first_));
    if (c.News.line) Variants(layout_.Disk(dir + "/NEWS"), ConferenceNews(c));
    if (!c.DoorMenuFile.line && !c.doors.empty()) Variants(layout_.Disk(dir + "/DOORS"), DoorMenu(c));
    if (!c.BulletinMenuFile.line && !c.bulletins.empty()) Variants(layout_.Disk(dir + "/BLTMENU"), BulletinMenu(c));
    return Doors(c, dir) && Bulletins(c, dir);
  }

  bool Doors(const ConferenceDescription &c, const std::string &dir) {
    std::string data;
    for (size_t i = 0; i < c.doors.size(); i++) {
      const DoorDescription &d = c.doors[i];
      DoorRecord r;
      r.Name = d.Name;
      r.Security = d.Security;
      r.Password = d.Password;
      r.ConverterArgument = d.ConverterArgument;
      r.Watchdog = d.Watchdog;
      std::string script = dir + "/DOOR" + std::to_string(i + 1) + ".SH";
      if (d.Script.line) {
        std::string text = d.Script.value;
        if (text.rfind("#!", 0) != 0) text = "#!/bin/sh\n" + text;
        if (text.back() != '\n') text += '\n';
        File(layout_.Disk(script), text, false, FILE_MODE_SCRIPT);
      }
      r.CommandLine = d.CommandLine.line ? d.CommandLine.value : "sh " + layout_.Node(script);
      const DescribedText &culprit = d.CommandLine.line ? d.CommandLine : d.Script;
      if (!FieldPath(r.CommandLine, "door " + d.Name + "'s CommandLine", d.CommandLine.line ? &culprit : nullptr,
                     d.Script.line, d.CommandLine.line ? "conference.door.CommandLine" : "conference.door.Script"))
        return false;
      uint8_t buf[DOOR_RECORD_SIZE];
      EncodeDoorRecord(r, buf);
      data += Bytes(buf, sizeof buf);
    }
    File(layout_.Disk(dir + "/DOORS.DAT"), data);
    return true;
  }

  bool Bulletins(const ConferenceDescription &c, const std::string &dir) {
    std::string data;
    for (size_t i = 0; i < c.bulletins.size(); i++) {
      const BulletinDescription &b = c.bulletins[i];
      BulletinRecord r;
      r.BulletinPassword = b.Password;
      r.BulletinSecurity = b.Security;
      if (b.File.line) {
        r.BulletinFile = b.File.value;
      } else {
        std::string name = dir + "/BLT" + std::to_string(i + 1);
        r.BulletinFile = layout_.Node(name);
        if (!FieldPath(r.BulletinFile, "bulletin " + std::to_string(i + 1) + "'s BulletinFile", nullptr, b.line,
                       "conference.bulletin.Text"))
          return false;
        Variants(layout_.Disk(name), BulletinText(b, static_cast<int>(i + 1)));
      }
      uint8_t buf[BULLETIN_RECORD_SIZE];
      EncodeBulletinRecord(r, buf);
      data += Bytes(buf, sizeof buf);
    }
    File(layout_.Disk(dir + "/BLTS.DAT"), data);
    return true;
  }

  /* ---------------------------------------- limits, aliases, screens */

  void Limits() {
    std::string data;
    for (const LevelDescription &l : d_.levels) {
      uint8_t buf[LIMITS_RECORD_SIZE];
      EncodeLimitsRecord(l.limits, buf);
      data += Bytes(buf, sizeof buf);
      if (l.LogonText.line) Variants(layout_.Disk("SEC/" + std::to_string(l.limits.SecurityLevel)), LevelLogon(l));
    }
    File(layout_.Disk("LIMITS.DAT"), data);
  }

  void Aliases() {
    std::vector<std::string> names = d_.Aliases;
    if (names.empty()) names = {"SYSOP", "ADMIN", "ADMINISTRATOR", "ROOT"};
    std::string text;
    for (const std::string &n : names) text += n + "\n";
    File(layout_.Disk("ALIASES.TXT"), text);
  }

  void Screens() {
    for (int i = 0; i < SYSTEM_SCREEN_COUNT; i++) {
      const SystemScreenRow &screen = SYSTEM_SCREENS[i];
      auto it = d_.display.find(screen.key);
      Variants(layout_.Disk(std::string("TXT/") + screen.fileName),
               SystemScreen(screen, it == d_.display.end() ? nullptr : &it->second.value));
    }
  }

  /* Help only for the commands the node has (displayfiles.h). */
  void Help() {
    for (int i = 0; i < COMMAND_WORD_COUNT; i++)
      if (COMMAND_WORDS[i].state == WORKS)
        Variants(layout_.Disk(std::string("HELP/HLP") + COMMAND_WORDS[i].word), CommandHelp(COMMAND_WORDS[i]));
    Variants(layout_.Disk("HELP/HLPOE"), EditorHelp());
  }

  /* ------------------------------------------------------------ seeds */

  void Seeds() {
    File(layout_.Disk("USERS.DAT"), "", true, FILE_MODE_NODES_WRITE);
    std::string nodes;
    uint8_t buf[NODE_RECORD_SIZE];
    for (int i = 0; i < NODE_FILE_RECORDS; i++) {
      EncodeNodeRecord(FreshNodeRecord(i + 1), buf);
      nodes += Bytes(buf, sizeof buf);
    }
    File(layout_.Disk("NODEINFO.DAT"), nodes, true, FILE_MODE_NODES_WRITE);
    File(layout_.Disk("CALLERS.NUM"), std::string(4, '\0'), true, FILE_MODE_NODES_WRITE);
    std::string list;
    for (const BbsDescription &b : d_.bbsList) {
      BbsListRecord r{b.Name, b.Phone, b.Software, b.MaxBps};
      uint8_t rb[BBSLIST_RECORD_SIZE];
      EncodeBbsListRecord(r, rb);
      list += Bytes(rb, sizeof rb);
    }
    File(layout_.Disk("BBSLIST.DAT"), list, true, FILE_MODE_NODES_WRITE);
    File(layout_.Disk("PAGE.TUN"), PAGE_TUNE, true);
  }

  /* The tune a page rings with: eight times a rising and a falling
  ** chime, about 2.8 seconds each.  Every line after the first is music,
  ** so the file has no room for a comment. */
  static constexpr const char *PAGE_TUNE =
      "8\n"
      "T150 O4 L8 C E G > C4 P4\n"
      "T150 O5 L8 C < G E C4 P4\n";

  /* A node's record in a new node information file: the blank record the
  ** node itself creates, except that a described node counts the daily
  ** events whose time has passed today as run.  A system built at noon
  ** would otherwise run the 04:00 event at once on every node's first
  ** start. */
  NodeRecord FreshNodeRecord(int node) const {
    NodeRecord r = BlankNodeRecord();
    const SystemConfiguration *c = nullptr;
    for (const BuiltNode &b : out_->nodes)
      if (b.NodeNumber == node) c = &b.config;
    if (!c) return r;
    struct tm now = LocalTime(ClockSeconds());
    int nowMinutes = now.tm_hour * 60 + now.tm_min;
    const struct {
      int on;
      const std::string &time;
    } events[] = {{c->Event1On, c->Event1Time}, {c->Event2On, c->Event2Time}, {c->Event3On, c->Event3Time}};
    int latest = -1;
    for (int i = 0; i < 3; i++) {
      int h, m;
      if (!events[i].on || sscanf(events[i].time.c_str(), "%d:%d", &h, &m) != 2) continue;
      int at = h * 60 + m;
      if (at > nowMinutes || at <= latest) continue;
      latest = at;
      r.LastEventDate = DateText();
      r.LastEventTime = events[i].time;
      r.LastEventNumber = static_cast<int16_t>(i + 1);
    }
    return r;
  }

  /* ------------------------------------------------------ node files */

  void NodeFiles() {
    const std::string convert =
        "#!/bin/sh\n"
        "# CONVERT -- the first line of RUNDOOR.BAT: turns TARN.SYS into the\n"
        "# door-information file the door expects, chosen by the door's\n"
        "# ConverterArgument ($1).  The doors of this system read TARN.SYS as it\n"
        "# is, so there is nothing to convert; put a converter here for doors that\n"
        "# need another format.\n"
        "exit 0\n";
    for (const NodeDescription &n : d_.nodes) {
      std::string dir = NodeDirectoryName(n.NodeNumber);
      File(dir + "/CONVERT", convert, false, FILE_MODE_SCRIPT);
      for (const EventDescription &e : d_.events) {
        std::string text = e.Command;
        if (text.rfind("#!", 0) != 0)
          text = "#!/bin/sh\n# Daily event " + std::to_string(e.Number) + " at " + e.Time +
                 ", run by the node loop in the node's directory.\n" + text;
        if (text.back() != '\n') text += '\n';
        File(dir + "/EVENT" + std::to_string(e.Number) + ".SH", text, false, FILE_MODE_SCRIPT);
      }
    }
  }

  /* ------------------------------------------------------ the service */

  /* A program built beside tarnsetup: in the same directory when
  ** installed, in its own folder of the build tree when not. */
  static std::string ProgramBeside(const std::string &name, const std::string &folder) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "/usr/local/bin/" + name;
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('/'));
    for (const std::string &p : {dir + "/" + name, dir + "/../../" + folder + "/" + name}) {
      char real[PATH_MAX];
      if (access(p.c_str(), X_OK) == 0 && realpath(p.c_str(), real)) return real;
    }
    return "/usr/local/bin/" + name;
  }

  /* A value of a unit file as systemd reads it back: '%' starts a
  ** specifier there, so it is doubled. */
  static std::string UnitText(const std::string &text) {
    std::string out;
    for (char c : text) {
      if (c == '%') out.push_back('%');
      out.push_back(c);
    }
    return out;
  }

  /* One word of a unit file's command line or environment, whatever it
  ** holds: in double quotes, a backslash before a backslash or a quote,
  ** '%' doubled (else a specifier) and, in a command, '$' doubled (else
  ** a variable). */
  static std::string UnitWord(const std::string &word, bool command) {
    std::string out = "\"";
    for (char c : UnitText(word)) {
      if (c == '\\' || c == '"') out.push_back('\\');
      if (c == '$' && command) out.push_back('$');
      out.push_back(c);
    }
    return out + "\"";
  }

  /* tarnd.service: the front end of this system under systemd.  It is
  ** stopped with SIGTERM, after which tarnd tells its callers goodbye and
  ** waits for the nodes to end their calls. */
  void ServiceUnit() {
    char real[PATH_MAX];
    std::string root = realpath(root_.c_str(), real) ? real : root_;
    File("tarnd.service", "# The front end of the board in " + root +
                              ", written by tarnsetup build.\n"
                              "# Install: cp tarnd.service /etc/systemd/system/ && systemctl enable --now tarnd\n"
                              "# and set User= and Group= to the board's owner and the sysops' group.\n"
                              "[Unit]\n"
                              "Description=Tarnwick front end (" +
                              UnitText(root) +
                              ")\n"
                              "After=network-online.target remote-fs.target\n"
                              "Wants=network-online.target\n"
                              "\n"
                              "[Service]\n"
                              "Type=simple\n"
                              "#User=bbs\n"
                              "#Group=sysop\n"
                              "WorkingDirectory=" +
                              UnitText(root) +
                              "\n"
                              "Environment=" +
                              UnitWord("TARN=" + ProgramBeside("tarn", "node"), false) +
                              "\n"
                              "ExecStart=" +
                              UnitWord(ProgramBeside("tarnd", "frontend"), true) + " " + UnitWord(root, true) +
                              "\n"
                              "KillSignal=SIGTERM\n"
                              "TimeoutStopSec=45\n"
                              "Restart=on-failure\n"
                              "RestartSec=5\n"
                              "\n"
                              "[Install]\n"
                              "WantedBy=multi-user.target\n");
  }

  void Warnings() {
    bool found = false;
    for (const LevelDescription &l : d_.levels) found = found || l.limits.SecurityLevel == first_.NewUserSecurity;
    if (!found)
      out_->warnings.push_back("no [[level]] for NewUserSecurity " + std::to_string(first_.NewUserSecurity) +
                               ": new users get the default 10 minutes a day");
  }
};

/* ------------------------------------------------------------ writing */

std::string OnDisk(const std::string &root, const std::string &path) {
  return !path.empty() && path[0] == '/' ? path : root + "/" + path;
}

}  // namespace

int BuildSystem(const SystemDescription &d, const std::string &root, SystemBuild *out, std::string *error) {
  SystemBuild b;
  Builder builder(d, root, &b, error);
  if (!builder.Run()) return -1;
  *out = b;
  return 0;
}

/* A file base that exists: its index remade where it is missing or
** damaged, then its new files, each under the base's lock. */
static int AddToFileBase(const std::string &root, const FileBaseAdditions &add, std::vector<std::string> *report,
                         std::string *error) {
  if (add.stem.empty()) return 0;
  std::string stem = OnDisk(root, add.stem);
  DosFile base;
  if (FileOpen(&base, stem + "DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) {
    *error = "cannot open " + stem + "DAT: " + strerror(errno);
    return -1;
  }
  std::vector<std::string> remade;
  int result = RemakeFileIndex(&base, stem, &remade);
  for (const std::string &suffix : remade) report->push_back("remade  " + add.stem + suffix);
  if (result != 0) {
    *error = "cannot remake the name index of " + stem +
             "DAT (an index file cannot be written, or another "
             "program keeps it locked)";
    FileClose(&base);
    return -1;
  }
  for (const FileBaseRecord &r : add.records) {
    int32_t n = AddFileBaseRecord(&base, stem, r);
    if (n >= 0) {
      report->push_back("added   " + add.stem + "DAT: " + r.FileName);
    } else if (n == FILEBASE_DUPLICATE) {
      report->push_back("kept    " + add.stem + "DAT: " + r.FileName + " (a node added it meanwhile)");
    } else {
      *error = "cannot add " + r.FileName + " to " + stem + "DAT (" +
               (n == FILEBASE_INDEX_NOT_WRITTEN ? "its index" : "the file base") +
               " cannot be written, or another program keeps it locked)";
      result = -1;
      break;
    }
  }
  FileClose(&base);
  return result;
}

int WriteSystem(const std::string &root, const SystemBuild &b, std::vector<std::string> *report, std::string *error) {
  for (const std::string &dir : b.directories) {
    std::string path = OnDisk(root, dir);
    if (MakeDirectories(path) != 0) {
      *error = "cannot make the directory " + path + ": " + strerror(errno);
      return -1;
    }
  }
  for (const SystemFile &f : b.files) {
    std::string path = OnDisk(root, f.path);
    unsigned mode = 0;
    int64_t size = 0;
    bool exists = PathModeAndSize(path, &mode, &size);
    if (f.seed && exists) {
      report->push_back("kept    " + f.path);
      continue;
    }
    std::string old;
    if (exists && mode == f.mode && size == static_cast<int64_t>(f.bytes.size()) && ReadWholeFile(path, &old) &&
        old == f.bytes) {
      report->push_back("same    " + f.path);
      continue;
    }
    if (WriteReplacing(path, f.bytes, f.mode) != 0) {
      *error = "cannot write " + path + ": " + strerror(errno);
      return -1;
    }
    report->push_back((exists ? "rebuilt " : "made    ") + f.path);
  }
  return AddToFileBase(root, b.newFiles, report, error);
}

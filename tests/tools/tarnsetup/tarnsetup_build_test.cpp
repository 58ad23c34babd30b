// Building a system from a description: the records and TARN.DAT it
// makes, paths too long for their fields, and a rebuild that leaves the
// system's own data alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build.h"
#include "description.h"
#include "displayfiles.h"
#include "platform/clock.h"
#include "records/bulletin_record.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/door_record.h"
#include "records/filebase_file.h"
#include "records/limits_record.h"
#include "records/node_record.h"
#include "tempdir.h"

namespace {

const char *const TWO_NODES =
    "[system]\n"
    "BbsName = \"Test BBS\"\n"
    "DefaultConferenceFlags = [0, 1]\n"
    "[system.CommandLevels]\n"
    "B = 15\n"
    "CHAT = 25\n"
    "[[node]]\n"
    "NodeNumber = 1\n"
    "SerialPort = \"tcp:127.0.0.1:2323\"\n"
    "[[node]]\n"
    "NodeNumber = 2\n"
    "SerialPort = \"tcp:127.0.0.1:2324\"\n"
    "IdleLimit = 60\n"
    "[node.CommandLevels]\n"
    "B = 30\n"
    "[[level]]\n"
    "SecurityLevel = 10\n"
    "MinutesPerDay = 30\n"
    "LogonText = \"Hi there\"\n"
    "[[conference]]\n"
    "Number = 0\n"
    "[[conference.door]]\n"
    "Name = \"HELLO\"\n"
    "Script = \"echo hello\"\n"
    "Security = 10\n"
    "[[conference.bulletin]]\n"
    "Text = \"Rules\"\n"
    "Security = 20\n"
    "Password = \"rules\"\n"
    "[[conference]]\n"
    "Number = 1\n"
    "Name = \"Retro\"\n"
    "[[event]]\n"
    "Number = 2\n"
    "Time = \"03:30\"\n"
    "Command = \"date >> EVENT.LOG\"\n";

SystemDescription Parse(const std::string &text) {
  SystemDescription d;
  std::string error;
  EXPECT_EQ(0, ParseDescription(text, "system.toml", &d, &error)) << error;
  return d;
}

const SystemFile *Find(const SystemBuild &b, const std::string &path) {
  for (const SystemFile &f : b.files)
    if (f.path == path) return &f;
  return nullptr;
}

const uint8_t *Bytes(const SystemFile &f, size_t offset = 0) {
  return reinterpret_cast<const uint8_t *>(f.bytes.data()) + offset;
}

}  // namespace

TEST(Build, RecordsOfTheDescription) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  ASSERT_EQ(0, BuildSystem(Parse(TWO_NODES), dir.path(), &b, &error)) << error;

  const SystemFile *cnames = Find(b, "data/CNAMES.DAT");
  ASSERT_TRUE(cnames);
  ASSERT_EQ(2 * CONFERENCE_RECORD_SIZE, cnames->bytes.size());
  ConferenceRecord c;
  DecodeConferenceRecord(Bytes(*cnames, CONFERENCE_RECORD_SIZE), &c);
  EXPECT_EQ("Retro", c.Name);
  EXPECT_EQ("../data/CONF1/MSGS", c.MessageBasePrefix);
  EXPECT_EQ("../data/CONF1/MENU", c.MenuFile);
  EXPECT_EQ("../data/CONF1/BLTS.DAT", c.BulletinDataFile);
  EXPECT_EQ("../data/CONF1/DOORS.DAT", c.DoorDataFile);

  const SystemFile *doors = Find(b, "data/CONF0/DOORS.DAT");
  ASSERT_TRUE(doors);
  ASSERT_EQ(DOOR_RECORD_SIZE, doors->bytes.size());
  DoorRecord door;
  DecodeDoorRecord(Bytes(*doors), &door);
  EXPECT_EQ("HELLO", door.Name);
  EXPECT_EQ("sh ../data/CONF0/DOOR1.SH", door.CommandLine);
  const SystemFile *script = Find(b, "data/CONF0/DOOR1.SH");
  ASSERT_TRUE(script);
  EXPECT_EQ(FILE_MODE_SCRIPT, script->mode);
  EXPECT_EQ("#!/bin/sh\necho hello\n", script->bytes);

  const SystemFile *blts = Find(b, "data/CONF0/BLTS.DAT");
  ASSERT_TRUE(blts);
  BulletinRecord blt;
  DecodeBulletinRecord(Bytes(*blts), &blt);
  EXPECT_EQ("../data/CONF0/BLT1", blt.BulletinFile);
  EXPECT_EQ(20, blt.BulletinSecurity);
  EXPECT_EQ("RULES", blt.BulletinPassword); /* as the node compares it: upper case */
  EXPECT_EQ(0u, blts->mode & 0007);         /* a password in the clear: not for all */
  EXPECT_EQ(FILE_MODE_READ, doors->mode);
  ASSERT_TRUE(Find(b, "data/CONF0/BLT1"));
  ASSERT_TRUE(Find(b, "data/CONF0/BLT1G"));
  // A conference without doors or bulletins still has its (empty) data
  // files, so the node never has to create them.
  ASSERT_TRUE(Find(b, "data/CONF1/DOORS.DAT"));
  EXPECT_EQ("", Find(b, "data/CONF1/DOORS.DAT")->bytes);

  const SystemFile *limits = Find(b, "data/LIMITS.DAT");
  ASSERT_TRUE(limits);
  ASSERT_EQ(LIMITS_RECORD_SIZE, limits->bytes.size());
  LimitsRecord l;
  DecodeLimitsRecord(Bytes(*limits), &l);
  EXPECT_EQ(10, l.SecurityLevel);
  EXPECT_EQ(30, l.MinutesPerDay);
  ASSERT_TRUE(Find(b, "data/SEC/10"));
  ASSERT_TRUE(Find(b, "data/SEC/10G"));

  // Menus with a variant for each level, help for every command word.
  for (const char *name : {"data/CONF0/MENU", "data/CONF0/MENUG", "data/CONF0/MENU.10", "data/CONF0/MENUG.10",
                           "data/CONF0/SYSMENU", "data/TXT/CNFLIST", "data/TXT/WELCOMEG", "data/HELP/HLPJ",
                           "data/HELP/HLPCHAT", "data/HELP/HLP?", "data/HELP/HLP11G"})
    EXPECT_TRUE(Find(b, name)) << name;
  // Seeds: only when missing.
  for (const char *name : {"data/USERS.DAT", "data/NODEINFO.DAT", "data/CALLERS.NUM", "data/BBSLIST.DAT"}) {
    ASSERT_TRUE(Find(b, name)) << name;
    EXPECT_TRUE(Find(b, name)->seed) << name;
    EXPECT_EQ(FILE_MODE_NODES_WRITE, Find(b, name)->mode) << name;
  }
  EXPECT_EQ(99u * 73u, Find(b, "data/NODEINFO.DAT")->bytes.size());
  EXPECT_FALSE(Find(b, "data/CNAMES.DAT")->seed);
}

TEST(Build, MenusOfALevelShowOnlyItsCommands) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  ASSERT_EQ(0, BuildSystem(Parse(TWO_NODES), dir.path(), &b, &error)) << error;
  const std::string all = Find(b, "data/CONF0/MENU")->bytes;
  const std::string level10 = Find(b, "data/CONF0/MENU.10")->bytes;
  // B is level 15 on node 1, the first node, whose levels the menus use.
  EXPECT_NE(std::string::npos, all.find("[B]"));
  EXPECT_EQ(std::string::npos, level10.find("[B]"));
  EXPECT_NE(std::string::npos, level10.find("[J]"));
  // Conference 1 has no doors and no bulletins: no DO or B on its menu.
  const std::string retro = Find(b, "data/CONF1/MENU")->bytes;
  EXPECT_EQ(std::string::npos, retro.find("[DO]"));
  EXPECT_EQ(std::string::npos, retro.find("[B]"));
  EXPECT_NE(std::string::npos, retro.find("[A]"));
  // The plain variant is ASCII; the graphics one has colour.
  for (unsigned char ch : all) EXPECT_LT(ch, 128);
  EXPECT_NE(std::string::npos, Find(b, "data/CONF0/MENUG")->bytes.find("\x1b["));
}

// C, T and ? are open to every caller, whatever CommandLevels says, as the
// command prompt takes them; words that only repeat another one (CHAT,
// WHO) stay off the menus while A and W, commands of their own, stay on.
TEST(Build, MenusListTheCommandsOpenToAll) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  ASSERT_EQ(0, BuildSystem(Parse("[[level]]\nSecurityLevel = 5\n[[conference]]\nNumber = 1\n"), dir.path(), &b, &error))
      << error;
  const SystemFile *menu5 = Find(b, "data/CONF0/MENU.5");
  ASSERT_TRUE(menu5);
  for (const char *open : {"[T]", "[C]", "[?]"}) EXPECT_NE(std::string::npos, menu5->bytes.find(open)) << open;
  EXPECT_EQ(std::string::npos, menu5->bytes.find("[J]")); /* level 10 */
  const std::string all = Find(b, "data/CONF1/MENU")->bytes;
  for (const char *shown : {"[A]", "[W]", "[WH]", "[CH]", "[J]"})
    EXPECT_NE(std::string::npos, all.find(shown)) << shown;
  for (const char *hidden : {"[WHO]", "[CHAT]", "[NO]", "[NODE]"})
    EXPECT_EQ(std::string::npos, all.find(hidden)) << hidden;
}

// No menu and no help file promises a command the node does not have
// yet; the sysop menu offers remote DOS only once its program is set.
TEST(Build, MenusAndHelpOnlyForCommandsTheNodeHas) {
  struct Case {
    const char *extra;
    bool remoteDos;
  } cases[] = {{"", false}, {"[system]\nRemoteDosCommand = \"/usr/local/bin/rdos\"\n", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.extra);
    TempDir dir;
    SystemBuild b;
    std::string error;
    ASSERT_EQ(0, BuildSystem(Parse(std::string(c.extra) + "[[conference]]\nNumber = 0\n"), dir.path(), &b, &error))
        << error;
    const std::string menu = Find(b, "data/CONF0/MENU")->bytes;
    const std::string sysop = Find(b, "data/CONF0/SYSMENU")->bytes;
    for (int i = 0; i < COMMAND_WORD_COUNT; i++) {
      const CommandWord &w = COMMAND_WORDS[i];
      std::string shown = std::string("[") + w.word + "]";
      bool listed = (w.sysop ? sysop : menu).find(shown) != std::string::npos;
      bool help = Find(b, std::string("data/HELP/HLP") + w.word) != nullptr;
      if (w.state == NOT_BUILT) {
        EXPECT_FALSE(listed) << w.word;
        EXPECT_FALSE(help) << w.word;
      } else {
        EXPECT_TRUE(help) << w.word;
      }
    }
    for (const char *built : {"[R]", "[E]", "[J]", "[T]", "[TI]", "[US]"})
      EXPECT_NE(std::string::npos, menu.find(built)) << built;
    EXPECT_EQ(std::string::npos, menu.find("[BI]"));  // no protocol here can send both ways
    EXPECT_EQ(c.remoteDos, sysop.find("[7]") != std::string::npos);
    EXPECT_NE(std::string::npos, sysop.find("[2]"));
  }
}

TEST(Build, TarnDatOfEachNodeLoads) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  ASSERT_EQ(0, BuildSystem(Parse(TWO_NODES), dir.path(), &b, &error)) << error;
  for (int n = 1; n <= 2; n++) {
    SCOPED_TRACE(n);
    const SystemFile *f = Find(b, "node" + std::to_string(n) + "/TARN.DAT");
    ASSERT_TRUE(f);
    SystemConfiguration c;
    ASSERT_EQ(0, LoadConfigurationText(f->bytes, &c, &error)) << error;
    EXPECT_EQ(n, c.NodeNumber);
    EXPECT_EQ(2, c.NodeCount);
    EXPECT_EQ("Test BBS", c.BbsName);
    EXPECT_EQ("tcp:127.0.0.1:232" + std::to_string(2 + n), c.SerialPort);
    EXPECT_EQ("../data/CALLER" + std::to_string(n), c.CallerLogPath);
    EXPECT_EQ("../data/USERS", c.UserFileBase);
    EXPECT_EQ("../data/HELP/HLP", c.HelpPathPrefix);
    EXPECT_EQ("../data/TXT/WELCOME", c.WelcomeFile);
    EXPECT_EQ('X', c.DefaultConferenceFlags[1]);
    EXPECT_EQ(n == 1 ? 240 : 60, c.IdleLimit);
    EXPECT_EQ(n == 1 ? 15 : 30, c.CommandLevels["B"]);
    // A level given under another word of a row sets the row's own line.
    EXPECT_EQ(25, c.CommandLevels["CH"]);
    EXPECT_NE(std::string::npos, f->bytes.find("\nCH = 25"));
    EXPECT_EQ(std::string::npos, f->bytes.find("CHAT = 25"));
    EXPECT_EQ(0, c.Event1On);
    EXPECT_EQ(1, c.Event2On);
    EXPECT_EQ("03:30", c.Event2Time);
    // Every key keeps the sample's comment.
    EXPECT_NE(std::string::npos, f->bytes.find("IdleLimit = " + std::to_string(n == 1 ? 240 : 60)));
    EXPECT_NE(std::string::npos, f->bytes.find("# seconds a prompt may wait for a key"));
    ASSERT_TRUE(Find(b, "node" + std::to_string(n) + "/EVENT2.SH"));
    ASSERT_TRUE(Find(b, "node" + std::to_string(n) + "/CONVERT"));
  }
}

// The page tune that the nodes' PageTunePath names is there: a page
// without it would end at once, unheard.
TEST(Build, ThePageTuneIsWhereTheNodesLook) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  ASSERT_EQ(0, BuildSystem(Parse(TWO_NODES), dir.path(), &b, &error)) << error;
  SystemConfiguration c;
  ASSERT_EQ(0, LoadConfigurationText(Find(b, "node1/TARN.DAT")->bytes, &c, &error)) << error;
  ASSERT_EQ(0u, c.PageTunePath.find("../")) << c.PageTunePath;
  const SystemFile *tune = Find(b, c.PageTunePath.substr(3));
  ASSERT_TRUE(tune) << c.PageTunePath;
  EXPECT_TRUE(tune->seed);
  // Line 1 the repetitions, then at least one line of notes.
  size_t end = tune->bytes.find('\n');
  ASSERT_NE(std::string::npos, end);
  EXPECT_GT(atoi(tune->bytes.substr(0, end).c_str()), 0);
  EXPECT_NE(std::string::npos, tune->bytes.find_first_of("ABCDEFG", end));
}

// A system built today has run today's events already: the nodes' first
// start waits for the next one instead of running one at once.  Event 2
// of the description is at 03:30.
TEST(Build, TodaysPassedEventsCountAsRun) {
  struct Case {
    const char *description;
    int hour, minute;
    const char *lastTime;
    int lastNumber;
  } cases[] = {
      {TWO_NODES, 15, 0, "03:30", 2},
      {TWO_NODES, 3, 30, "03:30", 2},
      {TWO_NODES, 3, 29, nullptr, 0},
      // The latest passed event counts; a later one is still to run.
      {"[[event]]\nNumber = 1\nTime = \"01:00\"\nCommand = \"true\"\n"
       "[[event]]\nNumber = 3\nTime = \"02:00\"\nCommand = \"true\"\n"
       "[[event]]\nNumber = 2\nTime = \"23:00\"\nCommand = \"true\"\n",
       12, 0, "02:00", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    UseFakeClock(0);
    SetFakeLocalTime(1991, 12, 20, c.hour, c.minute, 0);
    TempDir dir;
    SystemBuild b;
    std::string error;
    ASSERT_EQ(0, BuildSystem(Parse(c.description), dir.path(), &b, &error)) << error;
    UseRealClock();
    ASSERT_FALSE(b.nodes.empty());
    const SystemFile *info = Find(b, "data/NODEINFO.DAT");
    ASSERT_TRUE(info);
    ASSERT_EQ(99 * NODE_RECORD_SIZE, info->bytes.size());
    for (int node = 1; node <= 99; node++) {
      NodeRecord r;
      DecodeNodeRecord(Bytes(*info, static_cast<size_t>(node - 1) * NODE_RECORD_SIZE), &r);
      bool described = node <= static_cast<int>(b.nodes.size());
      if (c.lastTime && described) {
        EXPECT_EQ("12/20/91", r.LastEventDate) << node;
        EXPECT_EQ(c.lastTime, r.LastEventTime) << node;
        EXPECT_EQ(c.lastNumber, r.LastEventNumber) << node;
      } else {
        EXPECT_EQ("00/00/00", r.LastEventDate) << node;
        EXPECT_EQ("00:00", r.LastEventTime) << node;
      }
    }
  }
}

// A path made from DataDir that outgrows its 40-character field is blamed
// on DataDir; the sysop's own path is blamed on its own key.
TEST(Build, PathsTooLongForTheirFields) {
  struct Case {
    const char *text;
    const char *prefix;
    const char *problem;
  } cases[] = {
      {"[system]\nDataDir = \"/srv/bbs/a-rather-long-data-directory\"\n",
       "system.toml:2: system.DataDir:", "MessageBasePrefix"},
      {"[system]\nDataDir = \"/srv/bbs/data-directory\"\n[[conference]]\nNumber = 0\n[[conference.door]]\n"
       "Name = \"HELLO\"\nScript = \"exit 0\"\n",
       "system.toml:2: system.DataDir:", "\"sh /srv/bbs/data-directory/CONF0/DOOR1.SH\" 41 characters long"},
      {"[system]\nDataDir = \"/srv/bbs/data-directory12\"\n", "system.toml:2: system.DataDir:",
       "conference 0's DoorDataFile \"/srv/bbs/data-directory12/CONF0/DOORS.DAT\" 41 characters long"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    SystemBuild b;
    std::string error;
    EXPECT_EQ(-1, BuildSystem(Parse(c.text), dir.path(), &b, &error));
    EXPECT_EQ(0u, error.find(c.prefix)) << error;
    EXPECT_NE(std::string::npos, error.find(c.problem)) << error;
    EXPECT_TRUE(b.files.empty());
  }
}

TEST(Build, TwoNodesOnOnePortAreRefused) {
  TempDir dir;
  SystemBuild b;
  std::string error;
  EXPECT_EQ(-1, BuildSystem(Parse("[[node]]\nNodeNumber = 1\nSerialPort = \"tcp:127.0.0.1:2323\"\n"
                                  "[[node]]\nNodeNumber = 2\nSerialPort = \"tcp:127.0.0.1:2323\"\n"),
                            dir.path(), &b, &error));
  EXPECT_EQ(0u, error.find("system.toml:6: node.SerialPort: tcp:127.0.0.1:2323 is node 1's port")) << error;
}

// A rebuild rewrites what the description makes and keeps what the
// system's callers made: user file, node information, caller number, BBS
// listing, caller logs, message bases.  Bytes of the conference records
// that belong to other tools survive too.
TEST(Build, RebuildKeepsTheSystemsOwnData) {
  TempDir dir;
  std::string error;
  std::vector<std::string> report;
  SystemBuild first;
  ASSERT_EQ(0, BuildSystem(Parse(TWO_NODES), dir.path(), &first, &error)) << error;
  ASSERT_EQ(0, WriteSystem(dir.path(), first, &report, &error)) << error;

  const std::vector<std::string> own = {"data/USERS.DAT", "data/NODEINFO.DAT",   "data/CALLERS.NUM", "data/BBSLIST.DAT",
                                        "data/CALLER1",   "data/CONF0/MSGS.DAT", "data/USERS.J",     "data/PAGE.TUN"};
  for (const std::string &name : own) dir.Write(name, "callers' data of " + name);
  std::string cnames = dir.Read("data/CNAMES.DAT");
  cnames[213] = 'S';                          /* Spare213 of conference 0 */
  cnames[CONFERENCE_RECORD_SIZE + 500] = 'T'; /* Spare410 of conference 1 */
  cnames[ConferenceOffset::EntryCount] = 1;   /* conference 0: one entry */
  cnames.replace(ConferenceOffset::EntryTable, 4, "ABC\0", 4);
  dir.Write("data/CNAMES.DAT", cnames);

  std::string changed = std::string(TWO_NODES) + "[[conference]]\nNumber = 3\nName = \"New\"\n";
  SystemBuild second;
  ASSERT_EQ(0, BuildSystem(Parse(changed), dir.path(), &second, &error)) << error;
  report.clear();
  ASSERT_EQ(0, WriteSystem(dir.path(), second, &report, &error)) << error;

  for (const std::string &name : own) EXPECT_EQ("callers' data of " + name, dir.Read(name)) << name;
  std::string rebuilt = dir.Read("data/CNAMES.DAT");
  ASSERT_EQ(4 * CONFERENCE_RECORD_SIZE, rebuilt.size());
  EXPECT_EQ('S', rebuilt[213]);
  EXPECT_EQ('T', rebuilt[CONFERENCE_RECORD_SIZE + 500]);
  ConferenceRecord c0, c2, c3;
  DecodeConferenceRecord(reinterpret_cast<const uint8_t *>(rebuilt.data()), &c0);
  DecodeConferenceRecord(reinterpret_cast<const uint8_t *>(rebuilt.data()) + 2 * CONFERENCE_RECORD_SIZE, &c2);
  DecodeConferenceRecord(reinterpret_cast<const uint8_t *>(rebuilt.data()) + 3 * CONFERENCE_RECORD_SIZE, &c3);
  EXPECT_EQ(1, c0.EntryCount);
  EXPECT_EQ("ABC", c0.EntryTable[0]);
  // Number 2 lies between described conferences: nobody's, but its
  // message base stays inside the data directory.
  EXPECT_EQ("", c2.Name);
  EXPECT_EQ("../data/UNUSED/MSGS", c2.MessageBasePrefix);
  EXPECT_EQ("New", c3.Name);
  EXPECT_TRUE(dir.Exists("data/CONF3/MENU"));
  // Nothing is left half-written, and scripts can run.
  EXPECT_FALSE(dir.Exists("data/CNAMES.DAT.tarnsetup-new"));
  struct stat st;
  ASSERT_EQ(0, stat((dir.path() + "/node1/EVENT2.SH").c_str(), &st));
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  bool sawKept = false;
  for (const std::string &r : report) sawKept = sawKept || r == "kept    data/USERS.DAT";
  EXPECT_TRUE(sawKept);
}

// The nodes hold the file base open from start-up and append their
// uploads to it: a rebuild adds the new files of a directory to that very
// file, under its lock, so an upload made after it (or during it) is
// there for the next build and every node.
TEST(Build, ARebuildAddsToTheFileBaseTheNodesHoldOpen) {
  TempDir dir;
  std::string error;
  std::vector<std::string> report;
  std::string text = std::string(TWO_NODES) + "[[conference.filedir]]\nDirId = \"GEN\"\n";
  SystemBuild first;
  ASSERT_EQ(0, BuildSystem(Parse(text), dir.path(), &first, &error)) << error;
  ASSERT_EQ(0, WriteSystem(dir.path(), first, &report, &error)) << error;
  DosFile node;
  ASSERT_EQ(0, FileOpen(&node, "data/FILES.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));

  dir.Write("data/CONF1/GEN/NEW.TXT", "put there by the sysop");
  SystemBuild second;
  ASSERT_EQ(0, BuildSystem(Parse(text), dir.path(), &second, &error)) << error;
  report.clear();
  ASSERT_EQ(0, WriteSystem(dir.path(), second, &report, &error)) << error;
  EXPECT_NE(report.end(), std::find(report.begin(), report.end(), "added   data/FILES.DAT: NEW.TXT"));

  FileBaseRecord upload;
  upload.FileName = "UPLOAD.ZIP";
  upload.DirId = "GEN";
  EXPECT_EQ(1, AddFileBaseRecord(&node, "data/FILES.", upload));
  FileClose(&node);
  SystemBuild third;
  ASSERT_EQ(0, BuildSystem(Parse(text), dir.path(), &third, &error)) << error;
  ASSERT_EQ(0, WriteSystem(dir.path(), third, &report, &error)) << error;

  std::string base = dir.Read("data/FILES.DAT");
  ASSERT_EQ(2 * FILEBASE_RECORD_SIZE, base.size());
  FileBaseRecord r0, r1;
  DecodeFileBaseRecord(reinterpret_cast<const uint8_t *>(base.data()), &r0);
  DecodeFileBaseRecord(reinterpret_cast<const uint8_t *>(base.data()) + FILEBASE_RECORD_SIZE, &r1);
  EXPECT_EQ("NEW.TXT", r0.FileName);
  EXPECT_EQ("UPLOAD.ZIP", r1.FileName);
  EXPECT_EQ(static_cast<long>(FILE_INDEX_ENTRY_SIZE), dir.Size("data/FILES.N"));
  EXPECT_EQ(static_cast<long>(FILE_INDEX_ENTRY_SIZE), dir.Size("data/FILES.U"));
}

// A rebuild of a system whose file base exists remakes what is missing or
// damaged of its name index from the base's records, in the files the
// nodes hold open, and leaves a sound index file alone whatever the order
// of its entries.  Three files: NEW.TXT and NOTES.TXT in FILES.N,
// README.TXT in FILES.R.
TEST(Build, ARebuildRemakesAMissingOrDamagedNameIndex) {
  struct Case {
    const char *what;
    const char *file; /* the index file damaged */
    std::string (*damage)(const std::string &sound);
    std::vector<std::string> remade;
  };
  const std::vector<Case> cases = {
      {"sound, its entries in another order",
       "data/FILES.N",
       [](const std::string &s) { return s.substr(FILE_INDEX_ENTRY_SIZE) + s.substr(0, FILE_INDEX_ENTRY_SIZE); },
       {}},
      {"missing", "data/FILES.N", nullptr, {"data/FILES.N"}},
      {"a torn last entry", "data/FILES.R", [](const std::string &s) { return s + "NOTES.T"; }, {"data/FILES.R"}},
      {"an entry lost",
       "data/FILES.N",
       [](const std::string &s) { return s.substr(FILE_INDEX_ENTRY_SIZE); },
       {"data/FILES.N"}},
      {"a damaged entry",
       "data/FILES.N",
       [](const std::string &s) {
         return s.substr(0, FILE_INDEX_ENTRY_SIZE) + std::string(FILE_INDEX_ENTRY_SIZE, '\xff');
       },
       {"data/FILES.N"}},
      {"an entry of a record holding another name",
       "data/FILES.R",
       [](const std::string &s) {
         std::string e = s;
         e[FileIndexOffset::FileRecordNumber] = static_cast<char>((e[FileIndexOffset::FileRecordNumber] + 1) % 3);
         return e;
       },
       {"data/FILES.R"}},
      {"an index file of no record's name",
       "data/FILES.Q",
       [](const std::string &) { return std::string(26, 'Q'); },
       {"data/FILES.Q"}},
  };
  std::string text = std::string(TWO_NODES) + "[[conference.filedir]]\nDirId = \"GEN\"\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string error;
    std::vector<std::string> report;
    for (const char *name : {"NEW.TXT", "NOTES.TXT", "README.TXT"})
      dir.Write(std::string("data/CONF1/GEN/") + name, std::string("text of ") + name);
    SystemBuild first;
    ASSERT_EQ(0, BuildSystem(Parse(text), dir.path(), &first, &error)) << error;
    ASSERT_EQ(0, WriteSystem(dir.path(), first, &report, &error)) << error;
    const std::string soundN = dir.Read("data/FILES.N"), soundR = dir.Read("data/FILES.R");
    ASSERT_EQ(2 * FILE_INDEX_ENTRY_SIZE, soundN.size());
    ASSERT_EQ(FILE_INDEX_ENTRY_SIZE, soundR.size());

    std::string damaged = std::string(c.file) == "data/FILES.R" ? soundR : soundN;
    if (c.damage) {
      damaged = c.damage(damaged);
      dir.Write(c.file, damaged);
    } else {
      ASSERT_EQ(0, unlink(c.file));
    }
    // A node holds the base and an index file open across the rebuild.
    DosFile base, index;
    ASSERT_EQ(0, FileOpen(&base, "data/FILES.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
    ASSERT_EQ(0, FileOpen(&index, "data/FILES.R", FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING));
    SystemBuild second;
    ASSERT_EQ(0, BuildSystem(Parse(text), dir.path(), &second, &error)) << error;
    report.clear();
    ASSERT_EQ(0, WriteSystem(dir.path(), second, &report, &error)) << error;

    std::vector<std::string> remade;
    for (const std::string &line : report)
      if (line.rfind("remade  ", 0) == 0) remade.push_back(line.substr(8));
    EXPECT_EQ(c.remade, remade);
    if (c.remade.empty())
      EXPECT_EQ(damaged, dir.Read(c.file)); /* left as it was */
    else if (std::string(c.file) == "data/FILES.N")
      EXPECT_EQ(soundN, dir.Read(c.file));
    else if (std::string(c.file) == "data/FILES.R")
      EXPECT_EQ(soundR, dir.Read(c.file));
    else
      EXPECT_EQ(0, dir.Size(c.file));
    std::string seen(FILE_INDEX_ENTRY_SIZE + 1, '\0');
    EXPECT_EQ(static_cast<long>(FILE_INDEX_ENTRY_SIZE), FileReadAt(&index, 0, seen.data(), seen.size()))
        << "the node's open index file is not the one remade";
    // Every file is found again, and a node's upload of its name is a
    // duplicate.
    std::vector<uint8_t> chunk(FILE_INDEX_CHUNK_BYTES);
    for (const char *name : {"NEW.TXT", "NOTES.TXT", "README.TXT"}) {
      FileBaseRecord r;
      EXPECT_LE(0, FindFileBaseRecord(&base, "data/FILES.", name, 0, &r, chunk.data())) << name;
      EXPECT_EQ(name, r.FileName);
      r.FileName = name;
      EXPECT_EQ(FILEBASE_DUPLICATE, AddFileBaseRecord(&base, "data/FILES.", r)) << name;
    }
    FileClose(&index);
    FileClose(&base);
  }
}

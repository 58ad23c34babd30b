// netxchg against a real FidoNet tosser (CrashMail II, Debian's crashmail):
// echo mail tossed by it into a *.msg area is imported, and what netxchg
// exports is scanned by it into a packet, which a second system tosses and
// imports again.  Skipped where crashmail is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "netxchg_support.h"
#include "platform/files.h"
#include "tempdir.h"

namespace {

const char *const CRASHMAIL = "/usr/bin/crashmail";
const char *const CRASHWRITE = "/usr/bin/crashwrite";

// One FidoNet system of crashmail: address 2:200/own, linked with
// 2:200/peer, echo area TEST_ECHO kept as *.msg in <root>/<name>/echo.
std::string SystemPrefs(const std::string &root, const std::string &name, int own, int peer) {
  std::string d = root + "/" + name;
  for (const char *sub : {"", "/in", "/out", "/tmp", "/echo", "/bad", "/net"}) mkdir((d + sub).c_str(), 0777);
  std::string self = "2:200/" + std::to_string(own) + ".0";
  std::string link = "2:200/" + std::to_string(peer) + ".0";
  std::string prefs =
      "SYSOP \"Test Sysop\"\n"
      "LOGFILE \"" +
      d +
      "/cm.log\"\nLOGLEVEL 3\n"
      "DUPEFILE \"" +
      d +
      "/cm.dupes\" 200\nDUPEMODE IGNORE\n"
      "INBOUND \"" +
      d + "/in\"\nOUTBOUND \"" + d +
      "/out\"\n"
      "TEMPDIR \"" +
      d + "/tmp\"\nCREATEPKTDIR \"" + d + "/tmp\"\nPACKETDIR \"" + d +
      "/out\"\n"
      "STATSFILE \"" +
      d +
      "/cm.stats\"\nDEFAULTZONE 2\n"
      "AKA " +
      self +
      "\nDOMAIN \"FidoNet\"\n"
      "NODE " +
      link +
      " \"\" \"\"\n"
      "NETMAIL \"NETMAIL\" " +
      self + " MSG \"" + d +
      "/net\"\n"
      "AREA \"BAD\" " +
      self + " MSG \"" + d +
      "/bad\"\n"
      "AREA \"TEST_ECHO\" " +
      self + " MSG \"" + d +
      "/echo\"\n"
      "EXPORT " +
      link + "\n";
  std::string path = d + "/crashmail.prefs";
  AppendTextFile(path, prefs);
  return path;
}

// The one *.pkt file crashmail left in a directory, or empty.
std::string OnlyPacket(const std::string &dir) {
  ProgramRun ls = RunProgram("/bin/sh", {"-c", "ls " + dir + "/*.pkt 2>/dev/null"});
  std::string out = ls.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out.find('\n') == std::string::npos ? out : std::string();
}

class Crashmail : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(CRASHMAIL, X_OK) != 0 || access(CRASHWRITE, X_OK) != 0)
      GTEST_SKIP() << "crashmail is not installed (scripts/deps.sh installs it)";
    root = dir.path();
    prefs1 = SystemPrefs(root, "sys1", 1, 2);
    prefs2 = SystemPrefs(root, "sys2", 2, 1);
    dir.Write("SYSOP", "THE SYSOP\nTest Sysop\n");
    dir.Write("ORIGIN", "Tarnwick Test (2:200/1)\n");
  }
  TempDir dir;
  std::string root, prefs1, prefs2;
};

}  // namespace

TEST_F(Crashmail, EchoMailItTossesIsImported) {
  mkdir("pkt", 0777);
  dir.Write("text.txt", "Hello from the network.\nA second line.\n");
  ProgramRun w = RunProgram(CRASHWRITE, {"DIR", root + "/pkt", "FROMNAME", "Remote Person", "FROMADDR", "2:200/2",
                                         "TONAME", "Test Sysop", "TOADDR", "2:200/1", "SUBJECT", "Greetings", "AREA",
                                         "TEST_ECHO", "ORIGIN", "Remote BBS", "TEXT", root + "/text.txt"});
  ASSERT_EQ(0, w.code) << w.out;
  ProgramRun t = RunProgram(CRASHMAIL, {"SETTINGS", prefs1, "TOSSDIR", root + "/pkt", "NOSECURITY"});
  ASSERT_EQ(0, t.code) << t.out;
  std::string tossed = root + "/sys1/echo/2.msg";
  ASSERT_TRUE(FileExists(tossed)) << t.out;
  FidoMessage fido = ReadFido(tossed);

  ProgramRun r = Netxchg({"/I", "BASE", "sys1/echo"});
  ASSERT_EQ(0, r.code) << r.out;
  EXPECT_FALSE(FileExists(tossed));
  StoredMessage m = MessageOf("BASE", 1);
  ASSERT_EQ(MSGBASE_OK, m.Status);
  EXPECT_EQ("REMOTE PERSON", m.Header.From);
  EXPECT_EQ("THE SYSOP", m.Header.To);
  EXPECT_EQ("Greetings", m.Header.Subject);
  // The date it wrote, "DD Mon YY  HH:MM:SS", as MM/DD/YY and HH:MM.
  static const char *const months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = static_cast<int>(std::string(months).find(fido.DateTime.substr(3, 3))) / 3 + 1;
  char date[16];
  snprintf(date, sizeof date, "%02d/%s/%s", month, fido.DateTime.substr(0, 2).c_str(),
           fido.DateTime.substr(7, 2).c_str());
  EXPECT_EQ(date, m.Header.Date) << fido.DateTime;
  EXPECT_EQ(fido.DateTime.substr(11, 5), m.Header.Time);
  // Its MSGID and PATH control lines are gone; the rest is the text.
  ASSERT_GE(m.Lines.size(), 4u);
  EXPECT_EQ("Hello from the network.", m.Lines[0]);
  EXPECT_EQ("A second line.", m.Lines[1]);
  EXPECT_EQ(0u, m.Lines[2].find("--- CrashWrite"));
  EXPECT_EQ(" * Origin: Remote BBS (2:200/2.0)", m.Lines[3]);
  for (const std::string &l : m.Lines) EXPECT_TRUE(l.empty() || l[0] != '\x01') << l;
  EXPECT_EQ("", BaseProblem("BASE"));
}

TEST_F(Crashmail, WhatItExportsTravelsToAnotherSystemAndBack) {
  AddMessage("BASE", "THE SYSOP", "ALL", "From Tarnwick", {"Hello FidoNet.", "", "Third line."}, 1);
  AddMessage("BASE", "ALICE SMITH", "BOB JONES", "Second one", {"Short."}, 1);
  AddMessage("BASE", "LOCAL ONLY", "ALL", "Not echo", {"stays here"}, 0);
  ASSERT_EQ(0, Netxchg({"/E", "BASE", "sys1/echo"}).code);
  ASSERT_TRUE(FileExists("sys1/echo/2.msg"));
  ASSERT_TRUE(FileExists("sys1/echo/3.msg"));

  // System 1 scans the area: both messages go into a packet for 2:200/2.
  ProgramRun scan = RunProgram(CRASHMAIL, {"SETTINGS", prefs1, "SCAN"});
  ASSERT_EQ(0, scan.code) << scan.out;
  EXPECT_NE(std::string::npos, scan.out.find("2 messages exported")) << scan.out;
  std::string packet = OnlyPacket(root + "/sys1/out");
  ASSERT_FALSE(packet.empty()) << scan.out;

  // System 2 tosses the packet into its own area, and its Tarnwick imports.
  ProgramRun toss = RunProgram(CRASHMAIL, {"SETTINGS", prefs2, "TOSSFILE", packet, "NOSECURITY"});
  ASSERT_EQ(0, toss.code) << toss.out;
  mkdir("node2", 0777);
  ASSERT_EQ(0, chdir("node2"));
  ProgramRun in = Netxchg({"/I", "BASE2", "../sys2/echo"});
  ASSERT_EQ(0, chdir(".."));
  ASSERT_EQ(0, in.code) << in.out;
  ASSERT_EQ(2, BaseHeaderOf("node2/BASE2").HighMessage);
  for (int i = 1; i <= 2; i++) {
    StoredMessage a = MessageOf("BASE", i), b = MessageOf("node2/BASE2", i);
    ASSERT_EQ(MSGBASE_OK, b.Status);
    EXPECT_EQ(i == 1 ? "TEST SYSOP" : a.Header.From, b.Header.From);  // his FidoNet name
    EXPECT_EQ(a.Header.To, b.Header.To);
    EXPECT_EQ(a.Header.Subject, b.Header.Subject);
    EXPECT_EQ(a.Header.Date, b.Header.Date);
    EXPECT_EQ(a.Header.Time, b.Header.Time);
    std::vector<std::string> want = a.Lines;
    want.insert(want.end(), {"", "--- Tarnwick v2.09", " * Origin: Tarnwick Test (2:200/1)", ""});
    EXPECT_EQ(want, b.Lines) << a.Header.Subject;
  }

  // Back on system 1, the scanned files are our own exports, marked sent:
  // an import deletes them unread and adds nothing.
  ASSERT_EQ(0, Netxchg({"/I", "BASE", "sys1/echo"}).code);
  EXPECT_FALSE(FileExists("sys1/echo/2.msg"));
  EXPECT_EQ(3, BaseHeaderOf("BASE").HighMessage);
}

// The system description: every mistake is refused with its line and key;
// what is not given takes the defaults.
#include <gtest/gtest.h>

#include <string>

#include "description.h"

namespace {

// Runs small TOML texts, all string literals, through ParseDescription and checks what comes back:
// 0 or -1, the error message and the filled SystemDescription. The rows of BAD_CASES drive the
// first test, which parses each one into a fresh description and looks at the message only. The
// other tests parse good texts and read the description afterwards: first what is filled in for
// missing parts, then how given values are converted, then the front end settings. The name
// system.toml is passed along with the text, and messages begin with it.
struct BadCase {
  // Printed through SCOPED_TRACE, so a failure inside the loop says which row it came from.
  const char *what;
  // The whole input of one case. Lines count from 1, so adding or removing a \n here moves the
  // LINE expected in prefix.
  const char *text;
  // Must stand at the very start of the message. KEY carries its table path, as in
  // conference.door.Color; the TOML syntax row has no key and stops after the line number.
  const char *prefix; /* "system.toml:LINE: KEY:" */
  // A fragment that may stand anywhere in the message, so the wording around it can change without
  // breaking the row.
  const char *problem;
};

const BadCase BAD_CASES[] = {
    {"unknown key in [system]", "[system]\nBbsName = \"X\"\nColour = true\n",
     "system.toml:3: system.Colour:", "not a TARN.DAT value"},
    {"unknown key in a conference", "[[conference]]\nNumber = 1\nModerator = \"ME\"\n",
     "system.toml:3: conference.Moderator:", "not a key"},
    {"unknown key in a door",
     "[[conference]]\nNumber = 0\n[[conference.door]]\nName = \"X\"\nScript = \"exit\"\nColor = 1\n",
     "system.toml:6: conference.door.Color:", "not a key"},
    {"unknown table", "[users]\nName = \"X\"\n", "system.toml:1: users:", "not a part"},
    {"[node] written as one table", "[node]\nNodeNumber = 1\n", "system.toml:1: node:", "[[node]]"},
    {"conference number too high", "\n[[conference]]\nNumber = 200\n",
     "system.toml:3: conference.Number:", "200 is not a conference number (0 to 199)"},
    {"conference number below 0", "[[conference]]\nNumber = -1\n",
     "system.toml:2: conference.Number:", "-1 is not a conference number"},
    {"conference without a number", "[[conference]]\nName = \"X\"\n", "system.toml:1: conference.Number:", "required"},
    {"conference twice", "[[conference]]\nNumber = 3\n[[conference]]\nNumber = 3\n",
     "system.toml:3: conference.Number:", "described twice (also at line 1)"},
    {"menu path too long", "[[conference]]\nNumber = 0\nMenuFile = \"../data/menus/a-very-long-name/MAINMENU12\"\n",
     "system.toml:3: conference.MenuFile:", "41 characters long; its field holds 40"},
    {"door command too long",
     "[[conference]]\nNumber = 0\n[[conference.door]]\nName = \"X\"\nCommandLine = \"/usr/local/games/bin/adventure --quiet -f\"\n",
     "system.toml:5: conference.door.CommandLine:", "its field holds 40"},
    {"bulletin file too long",
     "[[conference]]\nNumber = 0\n[[conference.bulletin]]\nFile = \"/srv/bbs/bulletins/the-house-rules-for-all\"\n",
     "system.toml:4: conference.bulletin.File:", "its field holds 40"},
    {"conference name too long",
     "[[conference]]\nNumber = 1\nName = \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"\n",
     "system.toml:3: conference.Name:", "45 characters long; its field holds 44"},
    {"bulletin with both texts", "[[conference]]\nNumber = 0\n[[conference.bulletin]]\nText = \"a\"\nFile = \"b\"\n",
     "system.toml:5: conference.bulletin.File:", "not both"},
    {"password of two words",
     "[[conference]]\nNumber = 0\n[[conference.bulletin]]\nText = \"a\"\nPassword = \"open sesame\"\n",
     "system.toml:5: conference.bulletin.Password:", "one word"},
    {"door without a command", "[[conference]]\nNumber = 0\n[[conference.door]]\nName = \"X\"\n",
     "system.toml:3: conference.door.Script:", "required"},
    {"node number 0", "[[node]]\nNodeNumber = 0\n", "system.toml:2: node.NodeNumber:", "out of range"},
    {"node value the node refuses", "[[node]]\nNodeNumber = 1\nIdleLimit = 0\n",
     "system.toml:3: node.IdleLimit:", "between 1 and 32767"},
    {"node value of the wrong type", "[[node]]\nNodeNumber = 1\nSerialPort = 2323\n",
     "system.toml:3: node.SerialPort:", "text"},
    {"a path tarnsetup makes", "[system]\nUserFileBase = \"/tmp/USERS\"\n",
     "system.toml:2: system.UserFileBase:", "makes from DataDir"},
    {"event time in [system]", "[system]\nEvent1Time = \"03:00\"\n", "system.toml:2: system.Event1Time:", "[[event]]"},
    {"unknown command word", "[system.CommandLevels]\nQQ = 3\n",
     "system.toml:2: system.CommandLevels.QQ:", "not a command word"},
    {"level without its number", "[[level]]\nMinutesPerDay = 30\n", "system.toml:1: level.SecurityLevel:", "required"},
    {"negative minutes", "[[level]]\nSecurityLevel = 10\nMinutesPerDay = -5\n",
     "system.toml:3: level.MinutesPerDay:", "out of range"},
    {"logon door that does not exist", "[[level]]\nSecurityLevel = 10\nLogonDoor = 2\n",
     "system.toml:3: level.LogonDoor:", "door 2 does not exist in conference 0"},
    {"event time", "[[event]]\nNumber = 1\nTime = \"25:00\"\n", "system.toml:3: event.Time:", "HH:MM"},
    {"event number", "[[event]]\nNumber = 4\nTime = \"04:00\"\n", "system.toml:2: event.Number:", "out of range"},
    {"phone listed twice", "[[bbs]]\nName = \"A\"\nPhone = \"1\"\n[[bbs]]\nName = \"B\"\nPhone = \"1\"\n",
     "system.toml:4: bbs.Phone:", "listed twice"},
    {"registration in an undescribed conference", "[system]\nDefaultConferenceFlags = [0, 7]\n",
     "system.toml:2: system.DefaultConferenceFlags:", "conference 7 is not described"},
    {"character without a code page 437 byte", "[display]\nWelcome = \"Price: 5 \xE2\x82\xAC\"\n",
     "system.toml:2: display.Welcome:", "U+20AC"},
    {"unknown display text", "[display]\nLogin = \"hi\"\n", "system.toml:2: display.Login:", "not a display text"},
    {"data directory with a blank", "[system]\nDataDir = \"my data\"\n",
     "system.toml:2: system.DataDir:", "only letters"},
    {"TOML syntax", "[system]\nBbsName = \n", "system.toml:2:", ""},
    {"front end key unknown", "[frontend]\nPort = 23\n", "system.toml:2: frontend.Port:", "not a key of [frontend]"},
    {"front end address without a port", "[frontend]\nTelnet = \"0.0.0.0\"\n",
     "system.toml:2: frontend.Telnet:", "ADDRESS:PORT"},
    {"front end node range backwards", "[frontend]\nNodes = \"4-2\"\n",
     "system.toml:2: frontend.Nodes:", "\"4-2\" is not a node"},
    {"front end node twice", "[frontend]\nNodes = \"1-3,2\"\n", "system.toml:2: frontend.Nodes:", "node 2 twice"},
    {"front end node not described", "[[node]]\nNodeNumber = 1\n[frontend]\nNodes = \"1,2\"\n",
     "system.toml:3: frontend.Nodes:", "node 2 is not described"},
    {"front end charset", "[frontend]\nCharset = \"latin1\"\n", "system.toml:2: frontend.Charset:", "\"ask\""},
    {"SSH address without a port", "[frontend]\nSsh = \"127.0.0.1\"\n", "system.toml:2: frontend.Ssh:", "ADDRESS:PORT"},
    {"web port out of range", "[frontend]\nWeb = \"127.0.0.1:70000\"\n",
     "system.toml:2: frontend.Web:", "ADDRESS:PORT"},
    {"old SSH clients not a flag", "[frontend]\nSshOldClients = \"yes\"\n",
     "system.toml:2: frontend.SshOldClients:", "true or false"},
    {"TLS certificate without its key", "[frontend]\nWebCertificate = \"cert.pem\"\n",
     "system.toml:1: frontend.WebCertificate:", "both"},
    {"front end limit out of range", "[frontend]\nConnectsPerMinute = 0\n",
     "system.toml:2: frontend.ConnectsPerMinute:", "out of range"},
};

}  // namespace

TEST(Description, MistakesNameTheirLineAndKey) {
  for (const BadCase &c : BAD_CASES) {
    SCOPED_TRACE(c.what);
    // Both are made anew for each row, so nothing left by one mistake can satisfy the checks of
    // the next.
    SystemDescription d;
    std::string error;
    // EXPECT rather than ASSERT, here and below, lets the loop go on, so one run reports every
    // failing row.
    EXPECT_EQ(-1, ParseDescription(c.text, "system.toml", &d, &error));
    // Position 0 means the message begins with the prefix; finding it further along would fail.
    EXPECT_EQ(0u, error.find(c.prefix)) << error;
    EXPECT_NE(std::string::npos, error.find(c.problem)) << error;
  }
}

TEST(Description, WhatIsNotGivenTakesTheDefaults) {
  SystemDescription d;
  std::string error;
  // ASSERT stops the test here on failure, since the checks below index into vectors that would
  // then be empty or too short.
  ASSERT_EQ(0, ParseDescription("[[conference]]\nNumber = 2\nName = \"Games\"\n", "system.toml", &d, &error)) << error;
  // Only conference 2 was described, yet two are expected: conference 0 is added with the name
  // "Main Board" and comes before it.
  ASSERT_EQ(2u, d.conferences.size());
  EXPECT_EQ(0, d.conferences[0].Number);
  EXPECT_EQ("Main Board", d.conferences[0].Name);
  EXPECT_EQ(2, d.conferences[1].Number);
  // A text without any [[node]] still gives one node, number 1.
  ASSERT_EQ(1u, d.nodes.size());
  EXPECT_EQ(1, d.nodes[0].NodeNumber);
  EXPECT_EQ("data", d.DataDir.value);
  // Without a [[level]] there are four levels; the first is 10 and the last, at index 3, is 110.
  ASSERT_EQ(4u, d.levels.size());
  EXPECT_EQ(10, d.levels[0].limits.SecurityLevel);
  EXPECT_EQ(110, d.levels[3].limits.SecurityLevel);
}

TEST(Description, ValuesAsGiven) {
  // LogonDoor = 1 stands before the conference 0 door it refers to, and the text must still be
  // accepted, so that check cannot depend on the order of the tables.
  const char *text =
      "[system]\n"
      "BbsName = \"Caf\u00e9 BBS\"\n"
      "DataDir = \"shared/\"\n"
      "[system.CommandLevels]\n"
      "CHAT = 20\n"
      "[[node]]\n"
      "NodeNumber = 2\n"
      "SerialPort = \"tcp:127.0.0.1:2324\"\n"
      "[[level]]\n"
      "SecurityLevel = 20\n"
      "MinutesPerDay = 45\n"
      "LogonDoor = 1\n"
      "[[conference]]\n"
      "Number = 0\n"
      "Name = \"Caf\u00e9\"\n"
      "[[conference.door]]\n"
      "Name = \"Trek\"\n"
      "Script = \"exit 0\"\n"
      "Password = \"warp\"\n"
      "[[conference.bulletin]]\n"
      "Text = \"Hello\"\n"
      "Password = \"sesame\"\n";
  SystemDescription d;
  std::string error;
  ASSERT_EQ(0, ParseDescription(text, "system.toml", &d, &error)) << error;
  // The slash at the end of "shared/" is dropped.
  EXPECT_EQ("shared", d.DataDir.value);
  EXPECT_EQ(3, d.DataDir.line);
  // Of the [system] keys only BbsName lands in values; DataDir has a field of its own and CHAT
  // goes to commandLevels.
  ASSERT_EQ(1u, d.values.size());
  EXPECT_EQ("BbsName", d.values[0].key);
  // The value is kept as TOML source, quotes included, and not as the bare string.
  EXPECT_EQ("\"Caf\xC3\xA9 BBS\"", d.values[0].toml); /* TARN.DAT stays UTF-8, as TOML is */
  // Characters beyond ASCII in BbsName give a warning only; the parse above still returned 0.
  ASSERT_EQ(1u, d.warnings.size());
  EXPECT_EQ(0u, d.warnings[0].find("system.toml:2: system.BbsName: holds characters beyond ASCII")) << d.warnings[0];
  ASSERT_EQ(1u, d.commandLevels.size());
  EXPECT_EQ("CHAT", d.commandLevels[0].key);
  // A described node takes the place of the default one: there is node 2 alone, with no node 1
  // added, unlike conference 0 in the test before.
  ASSERT_EQ(1u, d.nodes.size());
  EXPECT_EQ(2, d.nodes[0].NodeNumber);
  // Index 0 is expected to hold the described level 20 with its 45 minutes, not the default level
  // 10 found there when no level is given.
  EXPECT_EQ(45, d.levels[0].limits.MinutesPerDay);
  // Texts of the files are code page 437; passwords upper case, since
  // the node upper-cases what the caller types.
  EXPECT_EQ("Caf\x82", d.conferences[0].Name);
  // Given as "warp" in the text; a change that kept the case would break here.
  EXPECT_EQ("WARP", d.conferences[0].doors[0].Password);
  EXPECT_EQ("SESAME", d.conferences[0].bulletins[0].Password);
  // The bulletin was given no Title, so it gets one from its position, counted from 1: index 0
  // becomes "Bulletin 1".
  EXPECT_EQ("Bulletin 1", d.conferences[0].bulletins[0].Title);
}

TEST(Description, TheFrontEndAsGivenAndItsDefaults) {
  SystemDescription d;
  std::string error;
  ASSERT_EQ(0, ParseDescription("[[node]]\nNodeNumber = 1\n", "system.toml", &d, &error)) << error;
  EXPECT_EQ(0, d.frontEnd.line);
  EXPECT_EQ("127.0.0.1:2323", d.frontEnd.Telnet);
  // Node 1 is described, but the list stays empty when Nodes is not given; it is not filled from
  // the described nodes.
  EXPECT_TRUE(d.frontEnd.Nodes.empty());
  EXPECT_EQ("ask", d.frontEnd.Charset);
  EXPECT_EQ("", d.frontEnd.Ssh);
  EXPECT_FALSE(d.frontEnd.SshOldClients);

  // Parsed into the same d and error as the first text, so this call must also replace what that
  // one left, such as the default Telnet address. Nodes 1, 2, 3 and 5 are described to give the
  // node list something to choose from.
  const char *text =
      "[[node]]\nNodeNumber = 1\n[[node]]\nNodeNumber = 2\n[[node]]\nNodeNumber = 3\n[[node]]\nNodeNumber = 5\n"
      "[frontend]\nTelnet = \"[::]:23\"\nNodes = \"5,1-2\"\nCharset = \"utf8\"\nBanMinutes = 0\n"
      "ConnectsPerMinute = 7\nSsh = \"[::]:22\"\nSshOldClients = true\n";
  ASSERT_EQ(0, ParseDescription(text, "system.toml", &d, &error)) << error;
  // An IPv6 address has colons of its own; the brackets set it apart from the port, and the text
  // is kept as given.
  EXPECT_EQ("[::]:23", d.frontEnd.Telnet);
  // "5,1-2" is expanded and sorted: 1-2 gives 1 and 2, and 5 moves to the end. Node 3 is described
  // but not listed, so it stays out.
  EXPECT_EQ((std::vector<int>{1, 2, 5}), d.frontEnd.Nodes);
  EXPECT_EQ("utf8", d.frontEnd.Charset);
  // Zero is a legal value here, while ConnectsPerMinute = 0 is refused as out of range in
  // BAD_CASES.
  EXPECT_EQ(0, d.frontEnd.BanMinutes);
  EXPECT_EQ(7, d.frontEnd.ConnectsPerMinute);
  EXPECT_EQ("[::]:22", d.frontEnd.Ssh);
  EXPECT_TRUE(d.frontEnd.SshOldClients);
}

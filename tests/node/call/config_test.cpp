// TARN.DAT: the version mark, the keys and their checks.
#include "records/config.h"

#include <gtest/gtest.h>

#include <cstdio>

static const char *HEAD = "Version = \"2.09\"\n";

static int Load(const std::string &body, SystemConfiguration *c, std::string *err) {
  return LoadConfigurationText(HEAD + body, c, err);
}

// The mark is refused when it is absent, when it holds another version, and when it is a bare
// number instead of a quoted string. The last case pins only the result, not the message.
TEST(Configuration, VersionMarkIsChecked) {
  SystemConfiguration c;
  std::string err;
  EXPECT_EQ(-1, LoadConfigurationText("BbsName = \"X\"\n", &c, &err));
  EXPECT_EQ("Wrong Version of TARN.DAT", err);
  EXPECT_EQ(-1, LoadConfigurationText("Version = \"2.08\"\n", &c, &err));
  EXPECT_EQ("Wrong Version of TARN.DAT", err);
  EXPECT_EQ(-1, LoadConfigurationText("Version = 2.09\n", &c, &err));
  EXPECT_EQ(0, LoadConfigurationText(HEAD, &c, &err)) << err;
}

TEST(Configuration, ValuesAreRead) {
  SystemConfiguration c;
  std::string err;
  ASSERT_EQ(0, Load("BbsName = \"The Board\"\nSysopName = \"Sam Sysop\"\nNodeNumber = 2\n"
                    "NodeCount = 4\nIdleLimit = 120\nEvent1On = true\nEvent2On = 1\n"
                    "Event1Time = \"04:00\"\nLockPortSpeed = 0\nModemPortSpeed = 19200\n"
                    "DefaultConferenceFlags = [0, 3, 199]\nSerialPort = \"tcp:127.0.0.1:2323\"\n",
                    &c, &err))
      << err;
  EXPECT_EQ("The Board", c.BbsName);
  // The name was given in mixed case; loading turns it to upper case.
  EXPECT_EQ("SAM SYSOP", c.SysopName);
  EXPECT_EQ("2", c.NodeNumberText);
  EXPECT_EQ(120, c.IdleLimit);
  // An event switch may be written as true or as 1, and both are stored as 1.
  EXPECT_EQ(1, c.Event1On);
  EXPECT_EQ(1, c.Event2On);
  EXPECT_EQ(0, c.Event3On);
  EXPECT_EQ(0, c.LockPortSpeed);
  EXPECT_EQ(19200, c.ModemPortSpeed);
  EXPECT_EQ(0, c.NoModem);
  // The list of conference numbers becomes a string of 200 characters, 'X' at each listed index
  // and a blank elsewhere. [0, 3, 199] reaches the last index, which is why 200 is refused in the
  // next test.
  ASSERT_EQ(200u, c.DefaultConferenceFlags.size());
  EXPECT_EQ('X', c.DefaultConferenceFlags[0]);
  EXPECT_EQ(' ', c.DefaultConferenceFlags[1]);
  EXPECT_EQ('X', c.DefaultConferenceFlags[3]);
  EXPECT_EQ('X', c.DefaultConferenceFlags[199]);
}

// A misspelled key such as IdelLimit is refused, not skipped. In the last row each number is in
// range alone, but node 3 of 2 nodes is not, and NodeCount must be named.
TEST(Configuration, BadValuesNameTheirKey) {
  struct Case {
    const char *body;
    const char *key;
  } cases[] = {
      {"IdleLimit = \"long\"\n", "IdleLimit"},
      {"NodeNumber = 100\n", "NodeNumber"},
      {"NodeNumber = 0\n", "NodeNumber"},
      {"RingsToIgnore = 40000\n", "RingsToIgnore"},
      {"SendStallSeconds = 0\n", "SendStallSeconds"},  // a caller must get some time
      {"SendStallSeconds = 601\n", "SendStallSeconds"},
      {"Event1Time = \"4:00\"\n", "Event1Time"},
      {"Event2Time = \"24:00\"\n", "Event2Time"},
      {"BbsName = \"A name that is far too long for its field\"\n", "BbsName"},
      {"NoModem = \"yes\"\n", "NoModem"},
      {"DefaultConferenceFlags = [200]\n", "DefaultConferenceFlags"},
      {"CommandLevels.BX = 10\n", "CommandLevels.BX"},
      {"CommandLevels.B = \"ten\"\n", "CommandLevels.B"},
      {"SerialPort = \"COM1\"\n", "SerialPort"},
      {"SerialCarrier = \"cts\"\n", "SerialCarrier"},
      {"CallerCharset = \"latin1\"\n", "CallerCharset"},
      {"LocalConsole = \"window\"\n", "LocalConsole"},
      {"IdelLimit = 10\n", "IdelLimit"},
      {"NodeNumber = 3\nNodeCount = 2\n", "NodeCount"},
  };
  for (const Case &k : cases) {
    SystemConfiguration c;
    // A fresh string for each row, so a message left by the row before cannot satisfy the search.
    std::string err;
    EXPECT_EQ(-1, Load(k.body, &c, &err)) << k.body;
    EXPECT_NE(std::string::npos, err.find(k.key)) << k.body << " -> " << err;
  }
}

TEST(Configuration, SyntaxErrorNamesTheLine) {
  SystemConfiguration c;
  std::string err;
  EXPECT_EQ(-1, Load("BbsName = \"x\"\nIdleLimit = = 3\n", &c, &err));
  EXPECT_NE(std::string::npos, err.find("line 3")) << err;
}

TEST(Configuration, CommandLevelsBySpellingOfTheirRow) {
  SystemConfiguration c;
  std::string err;
  ASSERT_EQ(0, Load("[CommandLevels]\nB = 5\nCHAT = 30\nM = 7\n\"11\" = 200\n"
                    "PageUnavailableLevel = 50\n",
                    &c, &err))
      << err;
  // CommandLevel takes only a name and reads the global configuration, so the loaded one has to be
  // copied there first.
  SystemConfig = c;
  EXPECT_EQ(5, CommandLevel("B"));
  // One row can have several spellings: the level given as CHAT answers for CH and NODE, and the
  // one given as M for W.
  EXPECT_EQ(30, CommandLevel("CH"));
  EXPECT_EQ(30, CommandLevel("NODE"));
  EXPECT_EQ(7, CommandLevel("W"));
  EXPECT_EQ(200, CommandLevel("11"));
  EXPECT_EQ(50, CommandLevel("PageUnavailableLevel"));
  EXPECT_EQ(10, CommandLevel("J"));  // a default
  EXPECT_EQ(CommandLevel("J"), CommandLevel("A"));
  // Puts the defaults back, so these levels do not leak into later tests in the same process.
  ResetSystemConfig();
}

TEST(Configuration, NoneAsSerialPortMeansNoModem) {
  SystemConfiguration c;
  std::string err;
  ASSERT_EQ(0, Load("SerialPort = \"none\"\n", &c, &err));
  EXPECT_EQ(1, c.NoModem);
  for (const char *port : {"stdio", "fd:3", "/dev/ttyS0", "tcp:0.0.0.0:23"}) {
    ASSERT_EQ(0, Load(std::string("SerialPort = \"") + port + "\"\n", &c, &err)) << port;
    // The same c still holds NoModem 1 from the "none" load, so this also shows that a later load
    // sets it back to 0.
    EXPECT_EQ(0, c.NoModem) << port;
  }
}

// A tcp port that is present but bad gets its own message: digits out of range are shown bare,
// anything else in quotes. The twenty-digit port is too big for 64 bits and must still be reported
// as typed. An empty port or a missing address gets the list of forms.
TEST(Configuration, SerialPortThatIsNoneOfTheFormsSaysWhy) {
  const std::string forms = "must be \"none\", a device path, \"tcp:ADDRESS:PORT\", \"stdio\" or \"fd:N\"";
  struct Case {
    const char *port;
    std::string problem;
  } cases[] = {
      {"tcp:127.0.0.1:99999", "has the TCP port 99999, out of range: a port is 1 to 65535"},
      {"tcp:127.0.0.1:65536", "has the TCP port 65536, out of range: a port is 1 to 65535"},
      {"tcp:127.0.0.1:0", "has the TCP port 0, out of range: a port is 1 to 65535"},
      {"tcp:127.0.0.1:99999999999999999999",
       "has the TCP port 99999999999999999999, out of range: a port is 1 to 65535"},
      {"tcp:127.0.0.1:23x", "has the TCP port \"23x\", which is not a number"},
      {"tcp:127.0.0.1:-1", "has the TCP port \"-1\", which is not a number"},
      {"tcp:127.0.0.1:", forms},
      {"tcp:2323", forms},
      {"fd:", forms},
      {"COM1", forms},
  };
  SystemConfiguration c;
  for (const Case &k : cases) {
    std::string err;
    EXPECT_EQ(-1, Load(std::string("SerialPort = \"") + k.port + "\"\n", &c, &err)) << k.port;
    EXPECT_EQ("TARN.DAT: SerialPort: " + k.problem, err) << k.port;
  }
  std::string err;
  // The highest valid port, the neighbour of the refused 65536.
  EXPECT_EQ(0, Load("SerialPort = \"tcp:127.0.0.1:65535\"\n", &c, &err)) << err;
}

TEST(Configuration, SampleFileLoadsWithTheDefaults) {
  std::string text;
  FILE *f = fopen(TARN_SOURCE_DIR "/config/TARN.DAT.sample", "rb");
  ASSERT_NE(nullptr, f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  SystemConfiguration c, defaults;
  std::string err;
  // Loaded without HEAD, so the sample must carry its own version mark.
  ASSERT_EQ(0, LoadConfigurationText(text, &c, &err)) << err;
  ResetSystemConfig();
  defaults = SystemConfig;
  // A default changed in the code but not in the sample, or the other way round, fails in these
  // comparisons.
  EXPECT_EQ(defaults.CommandLevels, c.CommandLevels);
  EXPECT_EQ(defaults.IdleLimit, c.IdleLimit);
  EXPECT_EQ(defaults.HelpPathPrefix, c.HelpPathPrefix);
  EXPECT_EQ(defaults.DefaultConferenceFlags, c.DefaultConferenceFlags);
  EXPECT_EQ(defaults.CallerLogPath, c.CallerLogPath);
  EXPECT_EQ(1, c.NoModem);  // SerialPort "none"
}

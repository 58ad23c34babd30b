/*
** config.cpp -- LoadConfiguration: TARN.DAT (TOML) into SystemConfig.
**
** The keys are read through one table that gives each key its kind and
** range; a key that is not in the table, a value of the wrong type and a
** value out of range are refused with a message that names the key, so a
** sysop's typing error never starts a node with a silently wrong setting.
*/
#include "records/config.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include <toml++/toml.h>

#include "platform/files.h"
#include "platform/text.h"

// Turns the TOML text of TARN.DAT into a filled SystemConfiguration and answers lookups of command
// levels from it. Loading parses the text, checks the version mark, applies each top-level key to
// a local copy that starts from the defaults, then runs the checks that need several keys at once.
// The caller's structure is assigned after all of that has succeeded, so a refused file leaves the
// old values in place. Command words pass through one alias table both when levels are loaded and
// when they are looked up, so the two sides agree on the key.
const char *const TARN_VERSION = "2.09";

SystemConfiguration SystemConfig;

/* ------------------------------------------------------ command levels */

const CommandLevelDefault COMMAND_LEVEL_DEFAULTS[] = {
    {"J", 10},
    {"BI", 20},
    {"BB", 10},
    {"B", 10},
    {"CH", 10},
    {"DO", 10},
    {"D", 20},
    {"ED", 100},
    {"E", 10},
    {"FL", 20},
    {"F", 10},
    {"G", 0},
    {"I", 10},
    {"K", 10},
    {"L", 10},
    {"M", 10},
    {"N", 10},
    {"O", 10},
    {"P", 10},
    {"Q", 10},
    {"RE", 10},
    {"R", 10},
    {"S", 10},
    {"TI", 10},
    {"T", 10},
    {"US", 10},
    {"U", 20},
    {"VI", 20},
    {"V", 10},
    {"WH", 10},
    {"X", 10},
    {"Y", 10},
    {"Z", 10},
    {"11", 100},
    {"10", 100},
    {"1", 100},
    {"2", 100},
    {"3", 100},
    {"4", 100},
    {"5", 100},
    {"6", 100},
    {"7", 100},
    {"8", 100},
    {"9", 100},
    {"QWK", 10},
    {"PageUnavailableLevel", 100},
    {"VoteTopicLevel", 100},
};
// The count has to be computed here, where the array is complete: the header declares it without a
// size, so sizeof would not compile in other sources.
const int COMMAND_LEVEL_DEFAULT_COUNT = static_cast<int>(sizeof COMMAND_LEVEL_DEFAULTS /
                                                         sizeof COMMAND_LEVEL_DEFAULTS[0]);

/* Other spellings of a command that share one row, and the key of the
** row.  W takes the M level, A the join level. */
static const struct {
  const char *word;
  // Has to be a key of COMMAND_LEVEL_DEFAULTS. Otherwise loading would refuse the alias as an
  // unknown word and a lookup would find no level.
  const char *key;
} COMMAND_LEVEL_ALIASES[] = {
    {"A", "J"},     {"NO", "CH"},   {"CHAT", "CH"}, {"NODE", "CH"}, {"OP", "DO"},
    {"DOOR", "DO"}, {"OPEN", "DO"}, {"WHO", "WH"},  {"W", "M"},
};

// One pass without chaining: the result is not looked up again, so a row must name the final key
// directly. The comparison is exact, including case, and a word without a row comes back
// unchanged, known or not.
std::string CommandLevelKey(const std::string &word) {
  for (const auto &a : COMMAND_LEVEL_ALIASES)
    if (word == a.word) return a.key;
  return word;
}

// Expects a key that CommandLevelKey has already mapped; an alias such as CHAT is not in the
// defaults table and would give false.
static bool IsCommandLevelKey(const std::string &key) {
  for (int i = 0; i < COMMAND_LEVEL_DEFAULT_COUNT; i++)
    if (key == COMMAND_LEVEL_DEFAULTS[i].key) return true;
  return false;
}

static void SetDefaultCommandLevels(SystemConfiguration *c) {
  // Clearing first leaves exactly the rows of the defaults table, with no entry surviving from an
  // earlier load.
  c->CommandLevels.clear();
  for (int i = 0; i < COMMAND_LEVEL_DEFAULT_COUNT; i++)
    c->CommandLevels[COMMAND_LEVEL_DEFAULTS[i].key] = COMMAND_LEVEL_DEFAULTS[i].level;
}

// A word without an entry gets level 0, not an error. The map of a freshly constructed
// SystemConfiguration is empty, so every word gives 0 until the defaults have been set by a load
// or a reset.
int CommandLevelIn(const SystemConfiguration &c, const std::string &word) {
  auto it = c.CommandLevels.find(CommandLevelKey(word));
  return it == c.CommandLevels.end() ? 0 : it->second;
}

int CommandLevel(const std::string &word) { return CommandLevelIn(SystemConfig, word); }

void ResetSystemConfig() {
  // Assigning a new object restores the defaults written in the header, but those leave
  // CommandLevels empty, so the levels must be filled afterwards.
  SystemConfig = SystemConfiguration();
  SetDefaultCommandLevels(&SystemConfig);
}

/* ----------------------------------------------------------- key table */

enum class Kind { Text, Int16, Int32, Flag, Time };

// One row of the key table. Exactly one of the three member pointers is set, chosen by the type of
// the field, and ApplyKey writes through that one.
struct ConfigKey {
  const char *name;
  Kind kind;
  std::string SystemConfiguration::*text;
  int SystemConfiguration::*number;
  int32_t SystemConfiguration::*number32;
  // Inclusive bounds, used for the number kinds and for flags. They are 64 bits wide like TOML
  // integers, so a huge value in the file is compared before anything is narrowed.
  int64_t min, max;
  // Compared with std::string::size, so it counts bytes of the UTF-8 text. BbsName has 30 and
  // SysopName 25, which with a NUL fill their 31 and 26 byte fields in TARN.SYS.
  size_t maxLength; /* texts: 0 = no limit */
};

// The macros build the key text from the field name with #n, so key and field cannot drift apart,
// and a misspelt name fails to compile.
#define TEXT(n, len) \
  { #n, Kind::Text, &SystemConfiguration::n, nullptr, nullptr, 0, 0, len }
#define TIME(n) \
  { #n, Kind::Time, &SystemConfiguration::n, nullptr, nullptr, 0, 0, 5 }
#define INT16(n, lo, hi) \
  { #n, Kind::Int16, nullptr, &SystemConfiguration::n, nullptr, lo, hi, 0 }
#define FLAG(n) \
  { #n, Kind::Flag, nullptr, &SystemConfiguration::n, nullptr, -32768, 32767, 0 }
// The table writes the lowest int32 as -2147483647 - 1 because the literal 2147483648 does not fit
// in an int.
#define INT32(n, lo, hi) \
  { #n, Kind::Int32, nullptr, nullptr, &SystemConfiguration::n, lo, hi, 0 }

// A new setting needs a field in SystemConfiguration and a row here; without the row, a file that
// uses the key is refused. The bounds of a row must fit the type of its field, since ApplyKey
// casts after checking them.
static const ConfigKey CONFIG_KEYS[] = {
    TEXT(BbsName, 30),
    TEXT(SysopName, 25),
    INT16(NodeNumber, 1, 99),
    INT16(NodeCount, 1, 99),
    TEXT(CallerLogPath, 0),
    TEXT(UserFileBase, 0),
    TEXT(NodeInfoPath, 0),
    TEXT(NodeChatPath, 0),
    TEXT(FileBasePrefix, 0),
    TEXT(CallerNumberPath, 0),
    TEXT(LimitsPath, 0),
    TEXT(AliasesPath, 0),
    TEXT(SecurityFilesDir, 0),
    TEXT(ConferenceDataPath, 0),
    TEXT(ConferenceListFile, 0),
    TEXT(CallerLogBase, 0),
    TEXT(BbsListPath, 0),
    TEXT(HelpPathPrefix, 0),
    TEXT(PageTunePath, 0),
    TEXT(WelcomeFile, 0),
    TEXT(GoodbyeFile, 0),
    TEXT(NewUserInfoFile, 0),
    TEXT(NoNewUsersFile, 0),
    TEXT(RefusedRegistrationFile, 0),
    TEXT(NewUserQuestionnaire, 0),
    TEXT(NewUserAnswerFile, 0),
    TEXT(ExpiredFile, 0),
    TEXT(LimitedAccessFile, 0),
    TEXT(BirthdayFile, 0),
    FLAG(NoModem),
    INT32(ModemPortSpeed, 1, 2147483647),
    INT32(LockPortSpeed, -2147483647 - 1, 2147483647),
    INT32(MinimumBps, 0, 2147483647),
    TEXT(InitString, 0),
    TEXT(AnswerString, 0),
    TEXT(OffHookString, 0),
    INT16(RingsToIgnore, 0, 32767),
    FLAG(IgnoreInitFailure),
    INT16(NodeCheckInterval, 0, 32767),
    INT16(FossilPort, 0, 32767),
    FLAG(CtsRtsFlow),
    INT16(SendStallSeconds, 1, 600),
    FLAG(NewUsersAllowed),
    INT16(NewUserSecurity, -32768, 32767),
    INT16(NewUserSeconds, -32768, 32767),
    FLAG(OneWordNamesAllowed),
    INT16(LimitedAccessLevel, -32768, 32767),
    TEXT(NodePassword, 20),
    FLAG(DeleteUserLogonFile),
    FLAG(WelcomeAbortable),
    INT16(SysopMenuLevel, -32768, 32767),
    INT16(ExitCommandLevel, -32768, 32767),
    INT16(MaxTimeBankMinutes, 0, 32767),
    FLAG(Event1On),
    FLAG(Event2On),
    FLAG(Event3On),
    TIME(Event1Time),
    TIME(Event2Time),
    TIME(Event3Time),
    TIME(SysopStart),
    TIME(SysopEnd),
    INT16(IdleLimit, 1, 32767),
    FLAG(BriefCallerLog),
    FLAG(Allow7E1),
    FLAG(BiosVideo),
    FLAG(ShellToDoors),
    TEXT(RemoteDosCommand, 0),
    FLAG(ShellToRemoteDos),
    FLAG(RemoteDosWatchdog),
    TEXT(QwkPacketId, 8),
    INT16(QwkMaxMessages, 1, 32767),
    TEXT(SerialPort, 0),
    TEXT(SerialCarrier, 0),
    TEXT(CallerCharset, 0),
    TEXT(LocalConsole, 0),
};

#undef TEXT
#undef TIME
#undef INT16
#undef FLAG
#undef INT32

static const ConfigKey *FindConfigKey(const std::string &name) {
  for (const ConfigKey &k : CONFIG_KEYS)
    if (name == k.name) return &k;
  return nullptr;
}

/* ---------------------------------------------------------- validation */

static std::string KeyProblem(const std::string &key, const std::string &problem) {
  return "TARN.DAT: " + key + ": " + problem;
}

static bool IsTimeText(const std::string &s) {
  // The length test comes first so that the fixed indexes below stay inside the text. "4:00" fails
  // here; the hour needs its leading zero.
  if (s.size() != 5 || s[2] != ':') return false;
  for (int i : {0, 1, 3, 4})
    if (!isdigit(static_cast<unsigned char>(s[static_cast<size_t>(i)]))) return false;
  int h = (s[0] - '0') * 10 + (s[1] - '0');
  int m = (s[3] - '0') * 10 + (s[4] - '0');
  // "23:59" gives 23 and 59 and passes; "24:00" gives hour 24 and is refused.
  return h < 24 && m < 60;
}

/* An integer from an integer, or from a boolean for flags. */
static bool NodeInteger(const toml::node &n, bool allowBool, int64_t *out) {
  if (auto v = n.as_integer()) {
    *out = v->get();
    return true;
  }
  if (allowBool) {
    if (auto b = n.as_boolean()) {
      *out = b->get() ? 1 : 0;
      return true;
    }
  }
  return false;
}

static bool ApplyKey(const ConfigKey &k, const toml::node &n, SystemConfiguration *c, std::string *error) {
  if (k.kind == Kind::Text || k.kind == Kind::Time) {
    auto s = n.as_string();
    if (!s) {
      *error = KeyProblem(k.name, "must be a text in quotes");
      return false;
    }
    std::string v = s->get();
    if (k.kind == Kind::Time && !IsTimeText(v)) {
      *error = KeyProblem(k.name, "must be a time \"HH:MM\" (00:00 to 23:59)");
      return false;
    }
    if (k.maxLength && v.size() > k.maxLength) {
      *error = KeyProblem(k.name, "is longer than " + std::to_string(k.maxLength) + " characters");
      return false;
    }
    // Reached after every check on the text, so a refused value leaves the field as it was.
    c->*(k.text) = v;
    return true;
  }
  int64_t v;
  if (!NodeInteger(n, k.kind == Kind::Flag, &v)) {
    *error = KeyProblem(k.name, k.kind == Kind::Flag ? "must be true, false, 0 or 1" : "must be a whole number");
    return false;
  }
  if (v < k.min || v > k.max) {
    *error = KeyProblem(k.name, "must be between " + std::to_string(k.min) + " and " + std::to_string(k.max));
    return false;
  }
  // The range check above makes both casts lossless. The pointer that is not null selects the
  // field.
  if (k.number) c->*(k.number) = static_cast<int>(v);
  if (k.number32) c->*(k.number32) = static_cast<int32_t>(v);
  return true;
}

static bool ApplyCommandLevels(const toml::node &n, SystemConfiguration *c, std::string *error) {
  const toml::table *t = n.as_table();
  if (!t) {
    *error = KeyProblem("CommandLevels", "must be a table of command words and levels");
    return false;
  }
  for (const auto &[k, v] : *t) {
    std::string word(k.str());
    // Mapping before the check lets an alias set the level of its row, while the error messages
    // keep the word the sysop typed.
    std::string key = CommandLevelKey(word);
    std::string name = "CommandLevels." + word;
    if (!IsCommandLevelKey(key)) {
      *error = KeyProblem(name, "is not a command word");
      return false;
    }
    int64_t level;
    if (!NodeInteger(v, false, &level) || level < -32768 || level > 32767) {
      *error = KeyProblem(name, "must be a security level (-32768 to 32767)");
      return false;
    }
    // Two spellings of one row write the same entry and the later one wins. toml++ walks a table
    // in key order, not file order: with CHAT = 50 and CH = 10, CH comes first and the level ends
    // at 50.
    c->CommandLevels[key] = static_cast<int>(level);
  }
  return true;
}

static bool ApplyDefaultConferenceFlags(const toml::node &n, SystemConfiguration *c, std::string *error) {
  const toml::array *a = n.as_array();
  if (!a) {
    *error = KeyProblem("DefaultConferenceFlags", "must be a list of conference numbers");
    return false;
  }
  // The list replaces the default flags instead of adding to them. [3, 5] marks positions 3 and 5
  // and leaves position 0 blank, although the default marks it; an empty list marks none.
  std::string flags(200, ' ');
  for (const toml::node &e : *a) {
    int64_t conf;
    if (!NodeInteger(e, false, &conf) || conf < 0 || conf > 199) {
      *error = KeyProblem("DefaultConferenceFlags", "holds a value that is not a conference number 0 to 199");
      return false;
    }
    flags[static_cast<size_t>(conf)] = 'X';
  }
  c->DefaultConferenceFlags = flags;
  return true;
}

/* What is wrong with a SerialPort value, or empty when it is one of the
** forms: "none", "stdio", "fd:N", a device path, "tcp:ADDRESS:PORT" with
** a PORT of 1 to 65535 in digits. */
static std::string SerialPortProblem(const std::string &s) {
  static const char *const FORMS = "must be \"none\", a device path, \"tcp:ADDRESS:PORT\", \"stdio\" or \"fd:N\"";
  if (s == "none" || s == "stdio") return "";
  if (s.rfind("fd:", 0) == 0) {
    if (s.size() == 3) return FORMS;
    for (size_t i = 3; i < s.size(); i++)
      if (!isdigit(static_cast<unsigned char>(s[i]))) return FORMS;
    return "";
  }
  if (s.rfind("tcp:", 0) == 0) {
    // The last colon separates the port, so an address may contain colons itself. In
    // "tcp:localhost:2323" it is at 13 and the port is "2323".
    size_t colon = s.rfind(':');
    // Index 3 is the colon of the prefix and 4 would mean an empty address, so both are refused,
    // as is a colon with nothing after it.
    if (colon <= 4 || colon + 1 >= s.size()) return FORMS;
    std::string port = s.substr(colon + 1);
    for (char ch : port)
      if (!isdigit(static_cast<unsigned char>(ch))) return "has the TCP port \"" + port + "\", which is not a number";
    // The length test must stay first: it keeps std::stol from throwing on a long row of digits.
    if (port.size() > 5 || std::stol(port) < 1 || std::stol(port) > 65535)
      return "has the TCP port " + port + ", out of range: a port is 1 to 65535";
    return "";
  }
  return !s.empty() && s[0] == '/' ? "" : FORMS;
}

/* Checks across keys, and the values made from others. */
static bool FinishConfiguration(SystemConfiguration *c, std::string *error) {
  for (char &ch : c->SysopName) ch = AsciiUpper(ch);
  c->NodeNumberText = std::to_string(c->NodeNumber);
  std::string portProblem = SerialPortProblem(c->SerialPort);
  if (!portProblem.empty()) {
    *error = KeyProblem("SerialPort", portProblem);
    return false;
  }
  // Overrides a NoModem value from the file: without a port there is no modem to use.
  if (c->SerialPort == "none") c->NoModem = 1;
  if (c->SerialCarrier != "auto" && c->SerialCarrier != "dcd" && c->SerialCarrier != "result-codes") {
    *error = KeyProblem("SerialCarrier", "must be \"auto\", \"dcd\" or \"result-codes\"");
    return false;
  }
  if (c->CallerCharset != "cp437" && c->CallerCharset != "utf8") {
    *error = KeyProblem("CallerCharset", "must be \"cp437\" or \"utf8\"");
    return false;
  }
  if (c->LocalConsole != "terminal" && c->LocalConsole != "none" && c->LocalConsole != "auto") {
    *error = KeyProblem("LocalConsole", "must be \"terminal\", \"none\" or \"auto\"");
    return false;
  }
  // Missing keys count with their defaults. A file with NodeNumber = 2 and no NodeCount is
  // refused, since NodeCount is then 1.
  if (c->NodeNumber > c->NodeCount) {
    *error = KeyProblem("NodeCount", "is smaller than NodeNumber");
    return false;
  }
  return true;
}

/* -------------------------------------------------------------- loading */

int LoadConfigurationText(const std::string &text, SystemConfiguration *out, std::string *error) {
  toml::table doc;
  try {
    doc = toml::parse(std::string_view(text), std::string_view("TARN.DAT"));
  } catch (const toml::parse_error &e) {
    std::ostringstream msg;
    msg << "TARN.DAT: line " << e.source().begin.line << ": " << e.description();
    *error = msg.str();
    return -1;
  }
  const toml::node *version = doc.get("Version");
  // The mark has to be a quoted text. Version = 2.09 without quotes is a TOML float, so as_string
  // gives null and the file is refused.
  if (!version || !version->as_string() || version->as_string()->get() != TARN_VERSION) {
    *error = "Wrong Version of TARN.DAT";
    return -1;
  }
  SystemConfiguration c;
  // Must come before the keys are applied, so that the file changes the levels it names and the
  // rest keep their defaults.
  SetDefaultCommandLevels(&c);
  for (const auto &[k, v] : doc) {
    std::string name(k.str());
    // Already checked above and not in CONFIG_KEYS, so without this skip it would be refused as an
    // unknown setting.
    if (name == "Version") continue;
    bool ok;
    if (name == "CommandLevels") {
      ok = ApplyCommandLevels(v, &c, error);
    } else if (name == "DefaultConferenceFlags") {
      ok = ApplyDefaultConferenceFlags(v, &c, error);
    } else if (const ConfigKey *key = FindConfigKey(name)) {
      ok = ApplyKey(*key, v, &c, error);
    } else {
      *error = KeyProblem(name, "is not a setting of this version");
      ok = false;
    }
    // Loading stops at the first refused key, so *error holds one message. The first is by key
    // order, not by position in the file.
    if (!ok) return -1;
  }
  if (!FinishConfiguration(&c, error)) return -1;
  *out = c;
  return 0;
}

int LoadConfiguration(std::string *error) {
  std::string text;
  // A file that exists but cannot be read gives the same message as a missing one.
  if (!FileExists("TARN.DAT") || !ReadWholeFile("TARN.DAT", &text)) {
    *error = "TARN.DAT Missing";
    return -1;
  }
  return LoadConfigurationText(text, &SystemConfig, error);
}

/*
** description.cpp -- ParseDescription: system.toml into a checked
** SystemDescription.  See description.h for the tables and invariants.
**
** Each table is read by one function that knows its keys; a key it does
** not know is an error, never silently ignored, since a misspelt key
** would otherwise build a system that quietly differs from the sysop's
** intent.  TARN.DAT values are handed to the node's own configuration
** reader one at a time, so the description accepts exactly what the node
** accepts and reports it at the description's line.
*/
#include "description.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <toml++/toml.h>

#include "cp437.h"
#include "displayfiles.h"
#include "platform/text.h"
#include "records/bbslist_record.h"
#include "records/bulletin_record.h"
#include "records/bytes.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/door_record.h"
#include "records/filebase_record.h"
#include "records/filedir_record.h"
#include "records/user_record.h"

// Turns the TOML text of a system description into a SystemDescription, or into one error text
// that names the place of the problem. ParseDescription lets toml++ parse the text;
// Parser::Document then hands the top-level tables to their readers, and Finish sorts the results,
// adds defaults and makes the checks that need several tables at once. The readers share the
// Parser's error and warnings pointers and stop at the first problem, false travelling up through
// the callers. Length limits come from the record widths below. The result is copied out as the
// very last step, so a failed parse leaves the caller's description as it was.
const MadePath MADE_PATHS[] = {
    {"CallerLogPath", "CALLER", true},
    {"CallerLogBase", "CALLER", false},
    {"UserFileBase", "USERS", false},
    {"NodeInfoPath", "NODEINFO.DAT", false},
    {"NodeChatPath", "NODECHAT.DAT", false},
    {"FileBasePrefix", "FILES", false},
    {"CallerNumberPath", "CALLERS.NUM", false},
    {"LimitsPath", "LIMITS.DAT", false},
    {"AliasesPath", "ALIASES.TXT", false},
    {"SecurityFilesDir", "SEC", false},
    {"ConferenceDataPath", "CNAMES.DAT", false},
    {"ConferenceListFile", "TXT/CNFLIST", false},
    {"BbsListPath", "BBSLIST.DAT", false},
    {"HelpPathPrefix", "HELP/HLP", false},
    {"PageTunePath", "PAGE.TUN", false},
    {"NewUserQuestionnaire", "NEWASK", false},
    {"NewUserAnswerFile", "NEWASK.ANS", false},
};
// Taken from the array itself, so a path added above is counted without a second edit; the list
// has 17 entries now.
const int MADE_PATH_COUNT = static_cast<int>(sizeof MADE_PATHS / sizeof MADE_PATHS[0]);

/* The longest texts of the record fields they go into. */
constexpr size_t PATH_FIELD_MAX = TextCapacity(ConferenceOffset::PathWidth); /* every path of a record */
// One limit, PATH_FIELD_MAX, checks conference paths, a bulletin's File and a door's CommandLine.
// Should one of these record fields change its width alone, the build stops here instead of the
// parser accepting a path too long for that field.
static_assert(ConferenceOffset::PathWidth == BulletinWidth::BulletinFile &&
              ConferenceOffset::PathWidth == DoorRecordWidth::CommandLine);
constexpr size_t CONFERENCE_NAME_MAX = TextCapacity(ConferenceOffset::NameWidth);
constexpr size_t ENTRY_MAX = TextCapacity(CONFERENCE_ENTRY_WIDTH); /* an EntryTable entry */
constexpr size_t ENTRY_COUNT_MAX = CONFERENCE_ENTRY_SLOTS;
constexpr size_t DOOR_NAME_MAX = TextCapacity(DoorRecordWidth::Name);
constexpr size_t PASSWORD_MAX = TextCapacity(DoorRecordWidth::Password); /* a door's or a bulletin's */
// Password() below has a single limit for doors and bulletins, which is right only while both
// fields have the same width.
static_assert(DoorRecordWidth::Password == BulletinWidth::BulletinPassword);
constexpr size_t CONVERTER_MAX = TextCapacity(DoorRecordWidth::ConverterArgument);
constexpr size_t BBS_NAME_MAX = TextCapacity(BbsListWidth::Name), BBS_PHONE_MAX = TextCapacity(BbsListWidth::Phone),
                 BBS_SOFTWARE_MAX = TextCapacity(BbsListWidth::Software),
                 BBS_BPS_MAX = TextCapacity(BbsListWidth::MaxBps);
constexpr size_t USER_NAME_MAX = TextCapacity(UserWidth::FullName); /* an alias is a caller's name */
constexpr size_t TITLE_MAX = 60;                                    /* one line of a generated list */

// Joins the parts of a problem as "system.toml:12: node.NodeNumber: is required". A line of 0
// means that no place is known and leaves the number out: "system.toml: KEY: ...".
std::string DescriptionError(const std::string &fileName, int line, const std::string &key,
                             const std::string &problem) {
  std::string where = fileName;
  if (line > 0) where += ":" + std::to_string(line);
  return where + ": " + key + ": " + problem;
}

// Splits at '\n' and drops one '\r' before it, so texts with DOS line ends count the same. A final
// newline ends the last line and does not start another: "a\r\nb\n" gives "a" and "b", "a\n\nb"
// gives three lines with an empty one between, and an empty text gives none.
std::vector<std::string> DescriptionLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    // Steps over the newline. For a last line without one, end is text.size(), so at passes the
    // size and the loop ends.
    at = end + 1;
  }
  return lines;
}

// Leaves a key bare when it starts with an ASCII letter and goes on with letters, digits and '_'.
// This is narrower than TOML's own rule ("A-B" could stand bare), but a quoted key means the same,
// so quoting too often does no harm. An empty key becomes "".
std::string TomlKey(const std::string &k) {
  bool bare = !k.empty() && IsAsciiLetter(k[0]);
  for (char c : k)
    if (!IsAsciiLetterOrDigit(c) && c != '_') bare = false;
  return bare ? k : TomlString(k);
}

std::string TomlString(const std::string &s) {
  std::string out = "\"";
  // The loop variable must be unsigned: as a signed char, the bytes of a UTF-8 character would be
  // negative, pass the test for less than 32 and be escaped as controls.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 32 || c == 127) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

// toml++ counts lines from 1. That leaves 0 free to mean "no line", which DescriptionError and the
// tests of a DescribedText's line rely on.
int LineOf(const toml::node &n) { return static_cast<int>(n.source().begin.line); }
int LineOf(const toml::key &k) { return static_cast<int>(k.source().begin.line); }

/* TARN.DAT keys that tarnsetup sets itself, and why. */
const struct {
  const char *key;
  // Continues a message after the key, so it starts with a verb: "system.Version: is written by
  // tarnsetup".
  const char *reason;
} MADE_KEYS[] = {
    {"Version", "is written by tarnsetup"},          {"NodeCount", "is made by tarnsetup from the [[node]] tables"},
    {"Event1On", "comes from an [[event]] table"},   {"Event2On", "comes from an [[event]] table"},
    {"Event3On", "comes from an [[event]] table"},   {"Event1Time", "comes from an [[event]] table"},
    {"Event2Time", "comes from an [[event]] table"}, {"Event3Time", "comes from an [[event]] table"},
};

// Looks through three lists in turn: the keys above, the paths in MADE_PATHS and the keys of the
// system screens. Returns nullptr for a key in none of them, which ConfigValue takes as leave to
// go on and ask the node's reader.
const char *MadeKeyReason(const std::string &key) {
  for (const auto &m : MADE_KEYS)
    if (key == m.key) return m.reason;
  const char *path = "is a path that tarnsetup makes from DataDir";
  for (const MadePath &p : MADE_PATHS)
    if (key == p.configKey) return path;
  for (int i = 0; i < SYSTEM_SCREEN_COUNT; i++)
    if (key == SYSTEM_SCREENS[i].configKey) return path;
  return nullptr;
}

/* A TOML value written back as TOML text: the forms TARN.DAT uses. */
bool ValueAsToml(const toml::node &v, std::string *out) {
  // The value is tried as one type after another, and *out is set only on success. Floats, dates
  // and tables match none of the branches and give false.
  if (auto s = v.as_string()) {
    *out = TomlString(s->get());
    return true;
  }
  if (auto i = v.as_integer()) {
    *out = std::to_string(i->get());
    return true;
  }
  if (auto b = v.as_boolean()) {
    *out = b->get() ? "true" : "false";
    return true;
  }
  if (auto a = v.as_array()) {
    std::string r = "[";
    for (size_t i = 0; i < a->size(); i++) {
      std::string e;
      // A list inside a list is refused before the recursion, so the function calls itself one
      // level deep at most. The elements may differ in type here: [1, "a"] comes back as [1, "a"],
      // and whether the key takes such a list is for ConfigProblem to say.
      if ((*a)[i].is_array() || !ValueAsToml((*a)[i], &e)) return false;
      r += (i ? ", " : "") + e;
    }
    *out = r + "]";
    return true;
  }
  return false;
}

/* Ask the node's configuration reader about one value.  "" when it takes
** it, else its problem without the "TARN.DAT: KEY: " prefix. */
std::string ConfigProblem(const std::string &key, const std::string &toml, bool commandLevel) {
  // Builds a small TARN.DAT around the one value and loads it into a configuration that is thrown
  // away. The value is therefore judged without the description's other settings beside it.
  std::string text = std::string("Version = \"") + TARN_VERSION + "\"\n";
  // Left out when NodeCount is itself the key under test, since TOML refuses a key defined twice
  // in one table.
  if (!commandLevel && key != "NodeCount") text += "NodeCount = 99\n";
  // The table header must come after the plain keys: in TOML, whatever follows [CommandLevels]
  // belongs to that table, so Version would end up inside it.
  if (commandLevel) text += "[CommandLevels]\n";
  text += TomlKey(key) + " = " + toml + "\n";
  SystemConfiguration c;
  std::string error;
  if (LoadConfigurationText(text, &c, &error) == 0) return "";
  std::string prefix = "TARN.DAT: " + (commandLevel ? "CommandLevels." + key : key) + ": ";
  // rfind with position 0 tests whether the error starts with the prefix. Cutting it off lets the
  // caller put the description's file, line and key in front instead. The shorter prefix, 10
  // characters, covers problems that the reader reports under another key.
  if (error.rfind(prefix, 0) == 0) return error.substr(prefix.size());
  if (error.rfind("TARN.DAT: ", 0) == 0) return error.substr(10);
  return error;
}

// Reads the tables into a SystemDescription. The methods for values convert and check one value,
// the methods for tables loop over the keys and append a finished entry, and Finish needs both
// done. Results of true and false mean the same throughout: after false, *error_ holds the message
// and reading must stop, or a later problem would overwrite it.
class Parser {
 public:
  // Keeps its own copy of the file name but borrows both pointers; the error text and the list of
  // warnings must outlive the parser.
  Parser(const std::string &file, std::string *error, std::vector<std::string> *warnings)
      : file_(file), error_(error), warnings_(warnings) {}

  // Returns false so that a reader can report and leave in one statement, "return Fail(...)".
  bool Fail(int line, const std::string &key, const std::string &problem) {
    *error_ = DescriptionError(file_, line, key, problem);
    return false;
  }

  /* ------------------------------------------------------ typed values */

  bool Text(const toml::key &k, const toml::node &v, const std::string &path, size_t maxLength, bool multiLine,
            std::string *out) {
    // A maxLength of 0 means no limit. *out is set after the last check, so a refused text leaves
    // the old value.
    auto s = v.as_string();
    if (!s) return Fail(LineOf(k), path, "must be a text in quotes");
    std::string cp;
    uint32_t bad = 0;
    // Conversion comes before the length check because the limit counts bytes of the record field.
    // An "é" takes two bytes in UTF-8 but one in code page 437, so it counts as one character
    // here.
    if (Utf8ToCp437(s->get(), &cp, &bad) != 0) {
      char buf[64];
      if (bad == 0)
        snprintf(buf, sizeof buf, "holds a NUL character");
      else if (bad == 0xFFFFFFFF)
        snprintf(buf, sizeof buf, "is not valid UTF-8");
      else
        snprintf(buf, sizeof buf, "holds U+%04X, which code page 437 cannot show", bad);
      return Fail(LineOf(k), path, buf);
    }
    // Multi-line TOML strings and the escapes \n and \r can both bring a line end into a text
    // meant for a single line, so the converted text is searched and not the way it was written.
    if (!multiLine && cp.find_first_of("\r\n") != std::string::npos) return Fail(LineOf(k), path, "must be one line");
    if (maxLength && cp.size() > maxLength)
      return Fail(LineOf(k), path,
                  "is " + std::to_string(cp.size()) + " characters long; its field holds " + std::to_string(maxLength));
    *out = cp;
    return true;
  }

  bool Described(const toml::key &k, const toml::node &v, const std::string &path, size_t maxLength, bool multiLine,
                 DescribedText *out) {
    if (!Text(k, v, path, maxLength, multiLine, &out->value)) return false;
    // Set only after the value was accepted. As real lines start at 1, a line other than 0 later
    // tells that the key was given, even with an empty text; the readers below test this where an
    // empty value must still count.
    out->line = LineOf(k);
    return true;
  }

  // Stores the password in upper case, to match the upper-cased answer it is compared with. An
  // empty text passes all the checks and is stored as it is.
  bool Password(const toml::key &k, const toml::node &v, const std::string &path, std::string *out) {
    if (!Text(k, v, path, PASSWORD_MAX, false, out)) return false;
    /* The node compares the first word of the answer, upper-cased: a
    ** password with a blank or ';' could never be typed. */
    if (out->find_first_of(" ;~\t") != std::string::npos)
      return Fail(LineOf(k), path, "must be one word (no blank, ';' or '~')");
    *out = UpperText(*out);
    return true;
  }

  // Both bounds are allowed values. On failure *out keeps what it had, so a caller that converts
  // the number before testing the result must set it first.
  bool Int(const toml::key &k, const toml::node &v, const std::string &path, int64_t lo, int64_t hi, int64_t *out) {
    auto i = v.as_integer();
    if (!i) return Fail(LineOf(k), path, "must be a whole number");
    if (i->get() < lo || i->get() > hi)
      return Fail(
          LineOf(k), path,
          std::to_string(i->get()) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    *out = i->get();
    return true;
  }

  // The cast does not check anything itself: lo and hi must lie within -32768 to 32767. The
  // callers here pass 0 or 1 up to 32767.
  bool Int16(const toml::key &k, const toml::node &v, const std::string &path, int64_t lo, int64_t hi, int16_t *out) {
    int64_t x;
    if (!Int(k, v, path, lo, hi, &x)) return false;
    *out = static_cast<int16_t>(x);
    return true;
  }

  // Accepts the TOML booleans as well as the numbers 0 and 1, and stores both forms as 1 or 0. Any
  // other number, such as 2, is refused and not taken for true.
  bool Flag(const toml::key &k, const toml::node &v, const std::string &path, int16_t *out) {
    if (auto b = v.as_boolean()) {
      *out = b->get() ? 1 : 0;
      return true;
    }
    if (auto i = v.as_integer()) {
      if (i->get() == 0 || i->get() == 1) {
        *out = static_cast<int16_t>(i->get());
        return true;
      }
    }
    return Fail(LineOf(k), path, "must be true, false, 0 or 1");
  }

  // Reports at the line of the table, since a key that is absent has no line of its own.
  bool Required(int line, const std::string &path, bool present) { return present || Fail(line, path, "is required"); }

  // A null result means that Fail has already stored the message, so callers just return false.
  const toml::table *Table(const toml::key &k, const toml::node &v, const std::string &path) {
    const toml::table *t = v.as_table();
    if (!t) Fail(LineOf(k), path, "must be a table");
    return t;
  }

  /* A [[name]] array of tables; each element handed to one(). */
  template <typename F>
  bool Tables(const toml::key &k, const toml::node &v, const std::string &path, F one) {
    const toml::array *a = v.as_array();
    // The test makes sure that the elements are tables, and the unchecked as_table() in the loop
    // depends on it. toml++ answers false for an empty array, so "door = []" is refused too.
    if (!a || !a->is_array_of_tables())
      return Fail(LineOf(k), path, "must be written [[" + path + "]], one table for each");
    // Elements are read in the order of the file and the loop ends at the first one refused.
    for (const toml::node &e : *a)
      if (!one(*e.as_table())) return false;
    return true;
  }

  /* ------------------------------------------------- TARN.DAT values */

  bool ConfigValue(const toml::key &k, const toml::node &v, const std::string &path, std::vector<DescribedValue> *out) {
    std::string key(k.str());
    // Must come before the node's reader is asked: that reader knows keys such as Version and
    // would accept a value that tarnsetup sets itself.
    if (const char *reason = MadeKeyReason(key)) return Fail(LineOf(k), path, reason);
    std::string toml;
    if (!ValueAsToml(v, &toml)) return Fail(LineOf(k), path, "must be a text, a whole number, true/false or a list");
    std::string problem = ConfigProblem(key, toml, false);
    if (!problem.empty()) {
      // The reader's wording for an unknown key speaks of TARN.DAT alone, so it is replaced by one
      // that points the sysop to the sample file.
      if (problem.find("is not a setting of this version") != std::string::npos)
        problem = "is not a TARN.DAT value (see config/TARN.DAT.sample)";
      return Fail(LineOf(k), path, problem);
    }
    if (auto str = v.as_string())
      for (unsigned char ch : str->get())
        if (ch >= 0x80) {
          /* TARN.DAT is TOML, which is UTF-8: the node shows such a text
          ** to callers as UTF-8 bytes, not as code page 437. */
          warnings_->push_back(DescriptionError(file_, LineOf(k), path,
                                                "holds characters beyond ASCII; callers with code page 437 "
                                                "terminals will see them garbled"));
          // One warning for a value is enough, however many such characters it holds. A warning
          // does not stop the parse.
          break;
        }
    // Keeps the value as TOML text, not as a number or a string, so entries of all types share one
    // list. Its characters remain UTF-8, unlike those that went through Text().
    out->push_back({key, toml, LineOf(k)});
    return true;
  }

  bool CommandLevels(const toml::key &k, const toml::node &v, const std::string &path,
                     std::vector<DescribedValue> *out) {
    const toml::table *t = Table(k, v, path);
    if (!t) return false;
    for (const auto &[ck, cv] : *t) {
      std::string word(ck.str());
      std::string p = path + "." + word;
      std::string toml;
      // Checked here before the node's reader sees the value, so that a text or a list gets this
      // short message.
      if (!cv.as_integer() || !ValueAsToml(cv, &toml)) return Fail(LineOf(ck), p, "must be a security level");
      std::string problem = ConfigProblem(word, toml, true);
      if (!problem.empty()) return Fail(LineOf(ck), p, problem);
      out->push_back({word, toml, LineOf(ck)});
    }
    return true;
  }

  /* ------------------------------------------------------------ tables */

  bool System(const toml::table &t, SystemDescription *d) {
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "system." + key;
      if (key == "DataDir") {
        // After this, trailing slashes are dropped so that "data//" and "data" are the same
        // directory. The loop stops at one character, which keeps "/" as the root directory.
        if (!Described(k, v, path, 0, false, &d->DataDir)) return false;
        while (d->DataDir.value.size() > 1 && d->DataDir.value.back() == '/') d->DataDir.value.pop_back();
        if (d->DataDir.value.empty()) return Fail(LineOf(k), path, "must name a directory");
        /* The directory is written into door command lines that the shell
        ** runs: a blank or a shell character there would change what runs. */
        for (char ch : d->DataDir.value)
          if (!IsAsciiLetterOrDigit(ch) && !strchr("._-/", ch))
            return Fail(LineOf(k), path, "may hold only letters, digits, '.', '_', '-' and '/'");
      } else if (key == "Aliases") {
        const toml::array *a = v.as_array();
        if (!a) return Fail(LineOf(k), path, "must be a list of names");
        for (const toml::node &e : *a) {
          std::string name;
          // An element of the list has no key of its own, so a bad name is reported at the line of
          // Aliases.
          if (!Text(k, e, path, USER_NAME_MAX, false, &name)) return false;
          d->Aliases.push_back(name);
        }
      } else if (key == "CommandLevels") {
        if (!CommandLevels(k, v, path, &d->commandLevels)) return false;
      } else if (key == "NodeNumber") {
        return Fail(LineOf(k), path, "belongs in a [[node]] table");
      } else {
        // Whatever is left must be a TARN.DAT value. This has to stay the last branch, as a key
        // handled above would otherwise go to the node's reader.
        if (!ConfigValue(k, v, path, &d->values)) return false;
        // The numbers are noted a second time as integers, because Finish compares them with the
        // conferences. This must follow ConfigValue: the results of as_array() and as_integer()
        // are used without a test and rely on the reader having accepted the value as a list of
        // whole numbers.
        if (key == "DefaultConferenceFlags") {
          d->defaultConferencesLine = LineOf(k);
          for (const toml::node &e : *v.as_array())
            d->defaultConferences.push_back(static_cast<int>(e.as_integer()->get()));
        }
      }
    }
    return true;
  }

  bool Node(const toml::table &t, int line, SystemDescription *d) {
    NodeDescription n;
    n.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "node." + key;
      if (key == "NodeNumber") {
        int64_t x;
        if (!Int(k, v, path, 1, 99, &x)) return false;
        n.NodeNumber = static_cast<int>(x);
      } else if (key == "CommandLevels") {
        if (!CommandLevels(k, v, path, &n.commandLevels)) return false;
      } else if (key == "DefaultConferenceFlags") {
        return Fail(LineOf(k), path, "belongs in [system]: the user file is shared by all nodes");
      } else if (!ConfigValue(k, v, path, &n.values)) {
        return false;
      }
    }
    // Int() lets through 1 to 99, so a NodeNumber still at 0 can only mean that the key was not
    // given.
    if (!Required(line, "node.NodeNumber", n.NodeNumber != 0)) return false;
    for (const NodeDescription &o : d->nodes)
      if (o.NodeNumber == n.NodeNumber)
        return Fail(line, "node.NodeNumber",
                    "node " + std::to_string(n.NodeNumber) + " is described twice (also at line " +
                        std::to_string(o.line) + ")");
    d->nodes.push_back(n);
    return true;
  }

  bool Level(const toml::table &t, int line, SystemDescription *d) {
    LevelDescription l;
    l.line = line;
    // Tells whether the key was there, so the check after the loop does not depend on the value
    // SecurityLevel starts with.
    bool haveLevel = false;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "level." + key;
      bool ok;
      if (key == "SecurityLevel") {
        ok = Int16(k, v, path, 1, 32767, &l.limits.SecurityLevel);
        haveLevel = true;
      } else if (key == "MinutesPerDay") {
        ok = Int16(k, v, path, 0, 32767, &l.limits.MinutesPerDay);
      } else if (key == "DownloadKRatio") {
        ok = Int16(k, v, path, 0, 32767, &l.limits.DownloadKRatio);
      } else if (key == "DownloadFileRatio") {
        ok = Int16(k, v, path, 0, 32767, &l.limits.DownloadFileRatio);
      } else if (key == "LogonDoor") {
        ok = Int16(k, v, path, 0, 32767, &l.limits.LogonDoor);
        // Finish can check the door only when conference 0 is known; the line is kept so that it
        // can still name the right place.
        l.logonDoorLine = LineOf(k);
      } else if (key == "DailyDownloadK") {
        // Read through a 64-bit number, as the field is wider than Int16() serves. It starts at 0
        // because the cast below runs even when Int() failed. The upper bound is the largest value
        // of an int32_t.
        int64_t x = 0;
        ok = Int(k, v, path, 0, 2147483647, &x);
        l.limits.DailyDownloadK = static_cast<int32_t>(x);
      } else if (key == "LogonText") {
        ok = Described(k, v, path, 0, true, &l.LogonText);
      } else {
        return Fail(LineOf(k), path, "is not a key of a [[level]]");
      }
      if (!ok) return false;
    }
    if (!Required(line, "level.SecurityLevel", haveLevel)) return false;
    // Two entries for one level would leave open which limits apply, so the second is refused, and
    // the message gives the line of the first.
    for (const LevelDescription &o : d->levels)
      if (o.limits.SecurityLevel == l.limits.SecurityLevel)
        return Fail(line, "level.SecurityLevel",
                    "level " + std::to_string(l.limits.SecurityLevel) + " is described twice (also at line " +
                        std::to_string(o.line) + ")");
    d->levels.push_back(l);
    return true;
  }

  bool Bulletin(const toml::table &t, int line, ConferenceDescription *c) {
    BulletinDescription b;
    b.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "conference.bulletin." + key;
      bool ok;
      if (key == "Title")
        ok = Text(k, v, path, TITLE_MAX, false, &b.Title);
      else if (key == "Text")
        ok = Described(k, v, path, 0, true, &b.Text);
      else if (key == "File")
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &b.File);
      else if (key == "Security")
        ok = Int16(k, v, path, 0, 32767, &b.Security);
      else if (key == "Password")
        ok = Password(k, v, path, &b.Password);
      else
        return Fail(LineOf(k), path, "is not a key of a [[conference.bulletin]]");
      if (!ok) return false;
    }
    // The lines are tested and not the texts: 'Text = ""' counts as given and clashes with File
    // just as a longer text would.
    if (b.Text.line && b.File.line)
      return Fail(b.File.line, "conference.bulletin.File", "a bulletin has Text or File, not both");
    if (!b.Text.line && !b.File.line)
      return Fail(line, "conference.bulletin.Text", "is required (or File, the sysop's own file)");
    // Numbers the bulletin by its place in the conference: the third one without a title becomes
    // "Bulletin 3" if two stand before it, whatever their titles are. Must run before push_back,
    // which changes the size.
    if (b.Title.empty()) b.Title = "Bulletin " + std::to_string(c->bulletins.size() + 1);
    c->bulletins.push_back(b);
    return true;
  }

  bool Door(const toml::table &t, int line, ConferenceDescription *c) {
    DoorDescription r;
    r.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "conference.door." + key;
      bool ok;
      if (key == "Name")
        ok = Text(k, v, path, DOOR_NAME_MAX, false, &r.Name);
      else if (key == "Description")
        ok = Text(k, v, path, TITLE_MAX, false, &r.Description);
      else if (key == "Script")
        ok = Described(k, v, path, 0, true, &r.Script);
      else if (key == "CommandLine")
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &r.CommandLine);
      else if (key == "Security")
        ok = Int16(k, v, path, 0, 32767, &r.Security);
      else if (key == "Password")
        ok = Password(k, v, path, &r.Password);
      else if (key == "ConverterArgument")
        ok = Text(k, v, path, CONVERTER_MAX, false, &r.ConverterArgument);
      else if (key == "Watchdog")
        ok = Flag(k, v, path, &r.Watchdog);
      else
        return Fail(LineOf(k), path, "is not a key of a [[conference.door]]");
      if (!ok) return false;
    }
    if (!Required(line, "conference.door.Name", !r.Name.empty())) return false;
    // At least one of the two must be given, and as with a bulletin it is the key that counts, not
    // the length of its text.
    if (!r.Script.line && !r.CommandLine.line)
      return Fail(line, "conference.door.Script", "is required (or CommandLine, the sysop's own command)");
    for (const DoorDescription &o : c->doors) {
      // Names that differ only in case count as the same door: "Chess" and "CHESS" clash. Doors of
      // other conferences are not compared, so a name may return there.
      if (UpperText(o.Name) == UpperText(r.Name))
        return Fail(line, "conference.door.Name", "door " + r.Name + " is described twice in this conference");
    }
    c->doors.push_back(r);
    return true;
  }

  bool File(const toml::table &t, int line, FileDirDescription *dir) {
    FileDescription f;
    f.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "conference.filedir.file." + key;
      bool ok;
      if (key == "Name")
        ok = Text(k, v, path, MAX_FILE_NAME, false, &f.Name);
      else if (key == "Text")
        ok = Described(k, v, path, 0, true, &f.Text);
      else if (key == "Description")
        ok = Text(k, v, path, 0, true, &f.Description);
      else if (key == "Free")
        ok = Flag(k, v, path, &f.Free);
      else
        return Fail(LineOf(k), path, "is not a key of a [[conference.filedir.file]]");
      if (!ok) return false;
    }
    // Must come before the next test, which looks at the first character of the name.
    if (!Required(line, "conference.filedir.file.Name", !f.Name.empty())) return false;
    // A name must equal its own upper-case form, so "readme.txt" is refused and not changed
    // silently. Blanks and a leading '.' are ruled out on top of what FileNameIsSound checks.
    if (!FileNameIsSound(f.Name) || f.Name != UpperText(f.Name) || f.Name.find(' ') != std::string::npos ||
        f.Name[0] == '.')
      return Fail(line, "conference.filedir.file.Name", f.Name + " is not a DOS file name in upper case");
    if (!Required(line, "conference.filedir.file.Text", f.Text.line != 0)) return false;
    // Counted with DescriptionLines, so the newline that ends a multi-line TOML text does not add
    // a sixth line to a description of five. The widths are compared after the conversion, one
    // byte for each character shown.
    std::vector<std::string> lines = DescriptionLines(f.Description);
    if (lines.size() > static_cast<size_t>(DESCRIPTION_LINE_COUNT))
      return Fail(line, "conference.filedir.file.Description", "has more than 5 lines");
    for (const std::string &l : lines)
      if (l.size() > static_cast<size_t>(DESCRIPTION_LINE_WIDTH))
        return Fail(line, "conference.filedir.file.Description", "has a line longer than 45 characters");
    for (const FileDescription &o : dir->files)
      if (o.Name == f.Name) return Fail(line, "conference.filedir.file.Name", f.Name + " is described twice");
    dir->files.push_back(f);
    return true;
  }

  bool FileDir(const toml::table &t, int line, ConferenceDescription *c) {
    FileDirDescription r;
    r.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "conference.filedir." + key;
      bool ok;
      if (key == "DirId")
        ok = Text(k, v, path, FileDirWidth::DirId - 1, false, &r.DirId);
      else if (key == "Title")
        ok = Text(k, v, path, FileDirWidth::Title - 1, false, &r.Title);
      else if (key == "Path")
        ok = Described(k, v, path, FileDirWidth::Path - 4, false, &r.Path);
      else if (key == "DownloadLevel")
        ok = Int16(k, v, path, 0, 32767, &r.DownloadLevel);
      else if (key == "Uploads")
        ok = Flag(k, v, path, &r.Uploads);
      else if (key == "file")
        ok = Tables(k, v, "conference.filedir.file", [&](const toml::table &f) { return File(f, LineOf(f), &r); });
      else
        return Fail(LineOf(k), path, "is not a key of a [[conference.filedir]]");
      if (!ok) return false;
    }
    if (!Required(line, "conference.filedir.DirId", !r.DirId.empty())) return false;
    if (!DirIdIsSound(r.DirId))
      return Fail(line, "conference.filedir.DirId", r.DirId + " is not 1 to 4 upper-case letters and digits");
    // Comes after DirId was found present and sound, so the title cannot stay empty.
    if (r.Title.empty()) r.Title = r.DirId;
    c->filedirs.push_back(r);
    return true;
  }

  bool Conference(const toml::table &t, int line, SystemDescription *d) {
    ConferenceDescription c;
    c.line = line;
    // Needed because 0 is a valid conference number, so the number alone cannot show that the key
    // is missing.
    bool haveNumber = false;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "conference." + key;
      bool ok = true;
      if (key == "Number") {
        auto i = v.as_integer();
        if (!i) return Fail(LineOf(k), path, "must be a whole number");
        if (i->get() < 0 || i->get() > 199)
          return Fail(LineOf(k), path, std::to_string(i->get()) + " is not a conference number (0 to 199)");
        c.Number = static_cast<int>(i->get());
        haveNumber = true;
      } else if (key == "Name") {
        ok = Text(k, v, path, CONFERENCE_NAME_MAX, false, &c.Name);
      } else if (key == "News") {
        ok = Described(k, v, path, 0, true, &c.News);
      } else if (key == "AllowEscInMessages") {
        ok = Flag(k, v, path, &c.AllowEscInMessages);
      } else if (key == "EchoMail") {
        ok = Flag(k, v, path, &c.EchoMail);
      } else if (key == "MenuFile") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.MenuFile);
      } else if (key == "SysopMenuFile") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.SysopMenuFile);
      } else if (key == "NewsFile") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.NewsFile);
      } else if (key == "DoorMenuFile") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.DoorMenuFile);
      } else if (key == "BulletinMenuFile") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.BulletinMenuFile);
      } else if (key == "MessageBasePrefix") {
        ok = Described(k, v, path, PATH_FIELD_MAX, false, &c.MessageBasePrefix);
      } else if (key == "Entries") {
        const toml::array *a = v.as_array();
        if (!a) return Fail(LineOf(k), path, "must be a list of texts");
        if (a->size() > ENTRY_COUNT_MAX)
          return Fail(LineOf(k), path, "holds more than " + std::to_string(ENTRY_COUNT_MAX) + " entries");
        // Kept apart from the entries, since these are stored as plain texts without a line.
        c.entriesLine = LineOf(k);
        for (const toml::node &e : *a) {
          std::string s;
          if (!Text(k, e, path, ENTRY_MAX, false, &s)) return false;
          c.Entries.push_back(s);
        }
      } else if (key == "bulletin") {
        ok = Tables(k, v, "conference.bulletin", [&](const toml::table &b) { return Bulletin(b, LineOf(b), &c); });
      } else if (key == "door") {
        ok = Tables(k, v, "conference.door", [&](const toml::table &r) { return Door(r, LineOf(r), &c); });
      } else if (key == "filedir") {
        ok = Tables(k, v, "conference.filedir", [&](const toml::table &r) { return FileDir(r, LineOf(r), &c); });
      } else {
        return Fail(LineOf(k), path, "is not a key of a [[conference]]");
      }
      if (!ok) return false;
    }
    if (!Required(line, "conference.Number", haveNumber)) return false;
    // As for a bulletin, the presence of both keys is the mistake, even when News is empty.
    if (c.News.line && c.NewsFile.line)
      return Fail(c.NewsFile.line, "conference.NewsFile", "a conference has News or NewsFile, not both");
    for (const ConferenceDescription &o : d->conferences)
      if (o.Number == c.Number)
        return Fail(line, "conference.Number",
                    "conference " + std::to_string(c.Number) + " is described twice (also at line " +
                        std::to_string(o.line) + ")");
    // Conference 0 without a name becomes "Main Board", number 7 becomes "Conference 7".
    if (c.Name.empty()) c.Name = c.Number == 0 ? "Main Board" : "Conference " + std::to_string(c.Number);
    /* A DirId names one directory of the whole system: the file base's
    ** records say only the DirId. */
    for (size_t i = 0; i < c.filedirs.size(); i++) {
      // Compares with the directories before it in this conference and with those of the
      // conferences already accepted. As this one is not yet in the list, a directory is not
      // compared with itself, and a clash is reported at the later of the two within a conference.
      const FileDirDescription &f = c.filedirs[i];
      for (size_t j = 0; j < i; j++)
        if (c.filedirs[j].DirId == f.DirId)
          return Fail(f.line, "conference.filedir.DirId", f.DirId + " is described twice");
      for (const ConferenceDescription &o : d->conferences)
        for (const FileDirDescription &g : o.filedirs)
          if (g.DirId == f.DirId)
            return Fail(f.line, "conference.filedir.DirId",
                        f.DirId + " is described twice (also at line " + std::to_string(g.line) + ")");
    }
    d->conferences.push_back(c);
    return true;
  }

  bool Event(const toml::table &t, int line, SystemDescription *d) {
    EventDescription e;
    e.line = line;
    bool haveNumber = false, haveTime = false;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "event." + key;
      bool ok;
      if (key == "Number") {
        int64_t x = 0;
        // Three numbers because TARN.DAT has the keys for three events, Event1 to Event3, as
        // MADE_KEYS lists them.
        ok = Int(k, v, path, 1, 3, &x);
        e.Number = static_cast<int>(x);
        haveNumber = true;
      } else if (key == "Time") {
        ok = Text(k, v, path, 5, false, &e.Time);
        if (ok) {
          // Event1Time stands in for whichever event this is, because Number may not have been
          // read yet. The call goes straight to ConfigProblem: ConfigValue would refuse the key as
          // one made by tarnsetup.
          std::string problem = ConfigProblem("Event1Time", TomlString(e.Time), false);
          if (!problem.empty()) return Fail(LineOf(k), path, problem);
        }
        haveTime = true;
      } else if (key == "Command") {
        ok = Text(k, v, path, 0, true, &e.Command);
      } else if (key == "Enabled") {
        int16_t f = 1;
        ok = Flag(k, v, path, &f);
        e.Enabled = f != 0;
      } else {
        return Fail(LineOf(k), path, "is not a key of an [[event]]");
      }
      if (!ok) return false;
    }
    // Command and Enabled may be missing; an event then keeps the values that EventDescription
    // starts with.
    if (!Required(line, "event.Number", haveNumber) || !Required(line, "event.Time", haveTime)) return false;
    for (const EventDescription &o : d->events)
      if (o.Number == e.Number)
        return Fail(
            line, "event.Number",
            "event " + std::to_string(e.Number) + " is described twice (also at line " + std::to_string(o.line) + ")");
    d->events.push_back(e);
    return true;
  }

  bool Bbs(const toml::table &t, int line, SystemDescription *d) {
    BbsDescription b;
    b.line = line;
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "bbs." + key;
      bool ok;
      if (key == "Name")
        ok = Text(k, v, path, BBS_NAME_MAX, false, &b.Name);
      else if (key == "Phone")
        ok = Text(k, v, path, BBS_PHONE_MAX, false, &b.Phone);
      else if (key == "Software")
        ok = Text(k, v, path, BBS_SOFTWARE_MAX, false, &b.Software);
      else if (key == "MaxBps")
        ok = Text(k, v, path, BBS_BPS_MAX, false, &b.MaxBps);
      else
        return Fail(LineOf(k), path, "is not a key of a [[bbs]]");
      if (!ok) return false;
    }
    if (!Required(line, "bbs.Name", !b.Name.empty()) || !Required(line, "bbs.Phone", !b.Phone.empty())) return false;
    // The phone number identifies an entry, so two boards may share a name but not a number. The
    // texts are compared as written: "555-0100" and "5550100" count as different.
    for (const BbsDescription &o : d->bbsList)
      if (o.Phone == b.Phone)
        return Fail(line, "bbs.Phone", b.Phone + " is listed twice (also at line " + std::to_string(o.line) + ")");
    d->bbsList.push_back(b);
    return true;
  }

  bool Display(const toml::table &t, SystemDescription *d) {
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "display." + key;
      // The name is checked first, since display[key] in the next step creates an entry for
      // whatever key it is given.
      if (!FindSystemScreen(key)) return Fail(LineOf(k), path, "is not a display text (" + SystemScreenKeyList() + ")");
      if (!Described(k, v, path, 0, true, &d->display[key])) return false;
    }
    return true;
  }

  /* "1-8,10": node numbers, each 1-99, in order, none twice. */
  bool NodeList(const toml::key &k, const toml::node &v, const std::string &path, std::vector<int> *out) {
    std::string text;
    if (!Text(k, v, path, 0, false, &text)) return false;
    std::vector<int> nodes;
    size_t at = 0;
    // The test is <= so that an empty part at the end is still looked at: "1," leaves at equal to
    // the size, the part is "", sscanf finds no number and the list is refused. An empty text is
    // refused in the same way.
    while (at <= text.size()) {
      size_t comma = text.find(',', at);
      std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      int lo = 0, hi = 0;
      char extra = 0;
      // Counts what was found: "1-8" gives 2 with lo 1 and hi 8, "10" gives 1 and hi is then set
      // to 10. In "1-8x" the %c takes the 'x', which makes 3 and is refused.
      int got = sscanf(part.c_str(), "%d-%d%c", &lo, &hi, &extra);
      if (got == 1) hi = lo;
      if ((got != 1 && got != 2) || lo < 1 || hi > 99 || lo > hi)
        return Fail(LineOf(k), path, "\"" + part + "\" is not a node or a range of nodes (1-99)");
      for (int n = lo; n <= hi; n++) {
        // Overlapping ranges are found here: "1-4,3" fails with node 3. The bounds were checked
        // before, so the loop runs at most 99 times.
        if (std::find(nodes.begin(), nodes.end(), n) != nodes.end())
          return Fail(LineOf(k), path, "names node " + std::to_string(n) + " twice");
        nodes.push_back(n);
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    // The order written does not matter to the result: "10,1-3" gives 1, 2, 3, 10.
    std::sort(nodes.begin(), nodes.end());
    *out = nodes;
    return true;
  }

  bool FrontEnd(const toml::table &t, int line, SystemDescription *d) {
    // Writes straight into the description, as there is one [frontend] table at most. A failure
    // halfway leaves some fields set, but ParseDescription then drops the whole description.
    FrontEndDescription &f = d->frontEnd;
    f.line = line;
    // The keys that hold plain numbers, with the field each goes to and its bounds, so that one
    // loop serves them all. A new number needs a line here and no branch below.
    const struct {
      const char *key;
      int *value;
      int64_t lo, hi;
    } numbers[] = {
        {"ConnectSpeed", &f.ConnectSpeed, 300, 115200},
        {"ConnectsPerMinute", &f.ConnectsPerMinute, 1, 10000},
        {"ConnectionsPerAddress", &f.ConnectionsPerAddress, 1, 1000},
        {"BanAfterConnects", &f.BanAfterConnects, 1, 100000},
        {"BanAfterFailedLogons", &f.BanAfterFailedLogons, 1, 1000},
        {"BanMinutes", &f.BanMinutes, 0, 10080},
        {"LogonSeconds", &f.LogonSeconds, 10, 3600},
    };
    for (const auto &[k, v] : t) {
      std::string key(k.str());
      std::string path = "frontend." + key;
      bool ok = true, known = false;
      for (const auto &n : numbers) {
        if (key != n.key) continue;
        int64_t x = 0;
        ok = Int(k, v, path, n.lo, n.hi, &x);
        *n.value = static_cast<int>(x);
        known = true;
      }
      // The empty branch is meant: the number was stored by the loop above, and without it a known
      // key would run on to the final else and be refused.
      if (known) {
      } else if (key == "Telnet" || key == "Ssh" || key == "Web") {
        std::string *address = key == "Telnet" ? &f.Telnet : key == "Ssh" ? &f.Ssh : &f.Web;
        ok = Text(k, v, path, 0, false, address);
        if (ok && !address->empty()) {
          // Looks for the last colon because an IPv6 address holds colons itself: "[::1]:2323"
          // splits into "[::1]" and port 2323. A colon in first place means that the address is
          // missing. An empty text skips the check and stands for no such port.
          size_t colon = address->rfind(':');
          long port = colon == std::string::npos ? 0 : strtol(address->c_str() + colon + 1, nullptr, 10);
          if (colon == std::string::npos || colon == 0 || port < 1 || port > 65535)
            return Fail(LineOf(k), path, "must be \"ADDRESS:PORT\" (or \"\" for no such port)");
        }
      } else if (key == "SshOldClients") {
        // Not read through Flag(), so 0 and 1 are refused here.
        auto b = v.as_boolean();
        if (!b) return Fail(LineOf(k), path, "must be true or false");
        f.SshOldClients = b->get();
      } else if (key == "WebCertificate") {
        ok = Text(k, v, path, 0, false, &f.WebCertificate);
      } else if (key == "WebKey") {
        ok = Text(k, v, path, 0, false, &f.WebKey);
      } else if (key == "Nodes") {
        ok = NodeList(k, v, path, &f.Nodes);
      } else if (key == "Charset") {
        ok = Text(k, v, path, 0, false, &f.Charset);
        if (ok && f.Charset != "ask" && f.Charset != "cp437" && f.Charset != "utf8")
          return Fail(LineOf(k), path, "must be \"ask\", \"cp437\" or \"utf8\"");
      } else if (key == "BusyFile") {
        ok = Text(k, v, path, 0, false, &f.BusyFile);
      } else {
        return Fail(LineOf(k), path, "is not a key of [frontend]");
      }
      if (!ok) return false;
    }
    // Can be tested only after the loop, when both keys have had their turn. The message gives the
    // line of the table, since either one may be the missing key.
    if (f.WebCertificate.empty() != f.WebKey.empty())
      return Fail(line, "frontend.WebCertificate", "TLS needs both WebCertificate and WebKey (or neither)");
    return true;
  }

  bool Document(const toml::table &doc, SystemDescription *d) {
    // toml++ keeps the keys of a table sorted by name, so "conference" is read before "system"
    // wherever they stand in the file. The readers must not rely on another table being there
    // already; such checks belong in Finish.
    for (const auto &[k, v] : doc) {
      std::string key(k.str());
      bool ok;
      if (key == "system") {
        const toml::table *t = Table(k, v, key);
        // When Table() gave null, the message is already stored and the && skips the reader.
        ok = t && System(*t, d);
      } else if (key == "display") {
        const toml::table *t = Table(k, v, key);
        ok = t && Display(*t, d);
      } else if (key == "frontend") {
        const toml::table *t = Table(k, v, key);
        ok = t && FrontEnd(*t, LineOf(k), d);
      } else if (key == "node") {
        ok = Tables(k, v, key, [&](const toml::table &t) { return Node(t, LineOf(t), d); });
      } else if (key == "level") {
        ok = Tables(k, v, key, [&](const toml::table &t) { return Level(t, LineOf(t), d); });
      } else if (key == "conference") {
        ok = Tables(k, v, key, [&](const toml::table &t) { return Conference(t, LineOf(t), d); });
      } else if (key == "event") {
        ok = Tables(k, v, key, [&](const toml::table &t) { return Event(t, LineOf(t), d); });
      } else if (key == "bbs") {
        ok = Tables(k, v, key, [&](const toml::table &t) { return Bbs(t, LineOf(t), d); });
      } else {
        return Fail(LineOf(k), key,
                    "is not a part of a system description (system, node, level, conference, "
                    "event, bbs, display, frontend)");
      }
      if (!ok) return false;
    }
    return true;
  }

  /* Checks across tables, once everything is read. */
  bool Finish(SystemDescription *d) {
    auto byNumber = [](const auto &a, const auto &b) { return a.Number < b.Number; };
    std::sort(d->conferences.begin(), d->conferences.end(), byNumber);
    // After the sort, conference 0 can only be the first element. When it is missing it is put in
    // front, so that conferences[0] is the main board from here on: 5 and 2 become 0, 2, 5. Its
    // Number is not set here and relies on the default of ConferenceDescription being 0.
    if (d->conferences.empty() || d->conferences[0].Number != 0) {
      ConferenceDescription main;
      main.Name = "Main Board";
      d->conferences.insert(d->conferences.begin(), main);
    }
    std::sort(d->events.begin(), d->events.end(), byNumber);
    std::sort(d->nodes.begin(), d->nodes.end(),
              [](const NodeDescription &a, const NodeDescription &b) { return a.NodeNumber < b.NodeNumber; });
    // The defaults are added before the checks below, so these see them too: without any [[node]]
    // table, 'Nodes = "1"' in [frontend] is right, because node 1 exists by then.
    if (d->nodes.empty()) {
      NodeDescription n;
      n.NodeNumber = 1;
      d->nodes.push_back(n);
    }
    if (d->levels.empty()) {
      // Pairs of security level and minutes per day: level 10 gets 30 minutes, level 110 gets 480.
      // They are used only when no [[level]] is described; a single described level replaces all
      // four.
      const int16_t levels[][2] = {{10, 30}, {20, 60}, {100, 120}, {110, 480}};
      for (const auto &l : levels) {
        LevelDescription ld;
        ld.limits.SecurityLevel = l[0];
        ld.limits.MinutesPerDay = l[1];
        d->levels.push_back(ld);
      }
    }
    // The conferences are complete here, the one added above included, so 0 is accepted even when
    // the sysop did not describe it.
    for (int conf : d->defaultConferences) {
      bool found = false;
      for (const ConferenceDescription &c : d->conferences) found = found || c.Number == conf;
      if (!found)
        return Fail(d->defaultConferencesLine, "system.DefaultConferenceFlags",
                    "conference " + std::to_string(conf) + " is not described");
    }
    for (int n : d->frontEnd.Nodes) {
      bool found = false;
      for (const NodeDescription &nd : d->nodes) found = found || nd.NodeNumber == n;
      if (!found) return Fail(d->frontEnd.line, "frontend.Nodes", "node " + std::to_string(n) + " is not described");
    }
    // Door numbers start at 1 and count the doors of conference 0. With two doors, a LogonDoor of
    // 2 passes and 3 is refused; 0 is not checked.
    size_t mainDoors = d->conferences[0].doors.size();
    for (const LevelDescription &l : d->levels)
      if (l.limits.LogonDoor > 0 && static_cast<size_t>(l.limits.LogonDoor) > mainDoors)
        return Fail(l.logonDoorLine, "level.LogonDoor",
                    "door " + std::to_string(l.limits.LogonDoor) + " does not exist in conference 0 (it has " +
                        std::to_string(mainDoors) + ")");
    return true;
  }

 private:
  std::string file_;
  // Both pointers belong to the caller; warnings_ points into the description that is being
  // filled.
  std::string *error_;
  std::vector<std::string> *warnings_;
};

}  // namespace

int ParseDescription(const std::string &text, const std::string &fileName, SystemDescription *out, std::string *error) {
  toml::table doc;
  // toml++ reports broken syntax by an exception, which is turned into an error text here. There
  // is no key to name, so the message holds file, line and problem and does not go through
  // DescriptionError.
  try {
    doc = toml::parse(std::string_view(text), std::string_view(fileName));
  } catch (const toml::parse_error &e) {
    *error = fileName + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return -1;
  }
  // Filled as a local copy and declared before the parser, which keeps a pointer to its warnings.
  // On failure it is dropped together with the warnings collected so far.
  SystemDescription d;
  d.fileName = fileName;
  Parser p(fileName, error, &d.warnings);
  // Finish runs only when the whole document was read without a problem, since it compares tables
  // with each other.
  if (!p.Document(doc, &d) || !p.Finish(&d)) return -1;
  *out = d;
  return 0;
}

/*
** useradd.cpp -- tarnsetup user: a caller's record made or changed from
** the shell.  See useradd.h for the command and its invariants.
**
** The system is read the way the nodes see it: the description's
** TARN.DAT of every node (built in memory, nothing written), or, for a
** system without a description, node1/TARN.DAT (or DIR/TARN.DAT when DIR
** is a node's directory) and the limits file it names.  Paths in TARN.DAT
** are relative to the node's directory.
*/
#include "useradd.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "build.h"
#include "cp437.h"
#include "description.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/bytes.h"
#include "records/config.h"
#include "records/limits_record.h"
#include "records/node_record.h"
#include "records/password.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "ttypassword.h"

namespace {

/* The widest name the name prompt takes: the record's field. */
constexpr size_t NAME_MAX_LENGTH = TextCapacity(UserWidth::FullName);

/* The lines per page a registration starts with (the default answer). */
constexpr uint8_t NEW_USER_PAGE_LENGTH = 24;

// The largest value an int16_t holds, so a level accepted by ParseLevel survives the cast into the
// record's SecurityLevel unchanged.
constexpr int LEVEL_MAX = 32767;

/* What the command needs of a system. */
struct UserSystem {
  // Has no extension: callers append .DAT for the records and hand the bare base to the index
  // functions, FindUser and AppendUserIndex.
  std::string userFileBase; /* as this program opens it */
  std::string nodeInfoPath; /* likewise */
  std::string defaultFlags; /* 200 characters 'X' or blank */
  std::string sysopName;    /* SysopName of the first node, upper case */
  std::string levelSource;  /* where sysopLevel comes from, for the report */
  // A running maximum: the loaders only raise it. If it is still 0 after loading, MakeUser refuses
  // to make an account without --level.
  int sysopLevel = 0;
  bool twoWords = true; /* some node refuses one-word names */
};

// Prints the message and returns 1, so a caller can end with "return Refuse(...)"; a wrong command
// line returns 2 instead.
int Refuse(const std::string &message) {
  fprintf(stderr, "tarnsetup: %s\n", message.c_str());
  return 1;
}

/* A path from TARN.DAT, which the node takes relative to its directory. */
std::string FromNode(const std::string &nodeDir, const std::string &path) {
  // A leading slash or backslash, or a drive such as "C:", counts as absolute. With nodeDir
  // "sys/node1", "../USERS" becomes "sys/node1/../USERS", while "/data/USERS" stays as it is. An
  // empty path yields "sys/node1/", which is not empty.
  bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
  return absolute ? path : nodeDir + "/" + path;
}

/* A path as the sysop reads it in a message. */
std::string Shown(const std::string &path) {
  // The folding works on the text alone and does not look at the disk: "sys/node1/../USERS.DAT" is
  // shown as "sys/USERS.DAT".
  return Cp437ToPrintable(std::filesystem::path(path).lexically_normal().string());
}

std::string Quoted(const std::string &cp437) { return "\"" + Cp437ToPrintable(cp437) + "\""; }

/* --------------------------------------------------- the system */

/* Take what the first node's configuration says, and widen the sysop
** level and the name rule with every node's. */
void TakeNode(const SystemConfiguration &c, const std::string &nodeDir, bool first, UserSystem *s) {
  // Paths, flags and the sysop's name come from one node only. The two rules after this block are
  // gathered over the nodes passed in.
  if (first) {
    s->userFileBase = FromNode(nodeDir, c.UserFileBase);
    s->nodeInfoPath = FromNode(nodeDir, c.NodeInfoPath);
    s->defaultFlags = c.DefaultConferenceFlags;
    // Padded with blanks or cut, so that the index into the text is the conference number whatever
    // length the configuration gave.
    s->defaultFlags.resize(CONFERENCE_COUNT, ' ');
    s->sysopName = c.SysopName;
    // The field starts as true; without this reset the "or" below would stay true even where the
    // nodes allow one-word names.
    s->twoWords = false;
  }
  // One strict node is enough: a name that it refuses could not be used there, so the strictest
  // rule holds for the whole system.
  s->twoWords = s->twoWords || !c.OneWordNamesAllowed;
  if (c.ExitCommandLevel > s->sysopLevel) s->sysopLevel = c.ExitCommandLevel;
  if (c.SysopMenuLevel > s->sysopLevel) s->sysopLevel = c.SysopMenuLevel;
}

// Builds the system's files in memory, picks each node's TARN.DAT out of them and loads it as a
// node's configuration would be loaded. The description's own levels are added last. Returns 0, or
// -1 with *error set.
int FromDescription(const std::string &root, const std::string &file, UserSystem *s, std::string *error) {
  std::string text;
  if (!ReadWholeFile(file, &text)) {
    *error = "cannot read " + file;
    return -1;
  }
  SystemDescription d;
  SystemBuild b;
  if (ParseDescription(text, file, &d, error) != 0 || BuildSystem(d, root, &b, error) != 0) return -1;
  for (const NodeDescription &n : d.nodes) {
    std::string name = NodeDirectoryName(n.NodeNumber) + "/TARN.DAT";
    for (const SystemFile &f : b.files) {
      // The build's files are matched by their path relative to root, for example a node
      // directory's name followed by "/TARN.DAT". A node without such a file is passed over.
      if (f.path != name) continue;
      SystemConfiguration c;
      std::string problem;
      if (LoadConfigurationText(f.bytes, &c, &problem) != 0) {
        *error = file + ": " + name + ": " + problem;
        return -1;
      }
      // The addresses can be compared because n is a reference to the element itself; a loop over
      // copies would never find the first node.
      TakeNode(c, root + "/" + NodeDirectoryName(n.NodeNumber), &n == &d.nodes.front(), s);
    }
  }
  // Only the first node fills this field, and FromNode never returns an empty text, so empty here
  // means that the first node was not taken.
  if (s->userFileBase.empty()) {
    *error = file + " makes no node's TARN.DAT";
    return -1;
  }
  // The description's levels play the part that the limits file's records play in FromTarnDat.
  for (const LevelDescription &l : d.levels)
    if (l.limits.SecurityLevel > s->sysopLevel) s->sysopLevel = l.limits.SecurityLevel;
  s->levelSource = "the sysop level of " + Shown(file);
  return 0;
}

/* The levels of a limits file; a missing or short file adds none. */
void TakeLimitsLevels(const std::string &path, UserSystem *s) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return;
  // The condition asks for a whole record, so a cut-off tail is ignored: a file of two and a half
  // records gives two levels.
  for (size_t off = 0; off + LIMITS_RECORD_SIZE <= bytes.size(); off += LIMITS_RECORD_SIZE) {
    LimitsRecord r;
    DecodeLimitsRecord(reinterpret_cast<const uint8_t *>(bytes.data() + off), &r);
    if (r.SecurityLevel > s->sysopLevel) s->sysopLevel = r.SecurityLevel;
  }
}

// Reads this one node only, so the name rule and the two command levels are its own; other nodes
// of the system are not consulted.
int FromTarnDat(const std::string &nodeDir, UserSystem *s, std::string *error) {
  std::string file = nodeDir + "/TARN.DAT";
  std::string text;
  if (!ReadWholeFile(file, &text)) {
    *error = "cannot read " + file;
    return -1;
  }
  SystemConfiguration c;
  std::string problem;
  if (LoadConfigurationText(text, &c, &problem) != 0) {
    *error = file + ": " + problem;
    return -1;
  }
  TakeNode(c, nodeDir, true, s);
  // LimitsPath is relative to the node's directory like the other paths, so it goes through
  // FromNode before it is opened.
  TakeLimitsLevels(FromNode(nodeDir, c.LimitsPath), s);
  s->levelSource = "the sysop level of " + Shown(file);
  return 0;
}

/* DIR (or the description FILE) to the system's user file and rules. */
int LoadUserSystem(const std::string &arg, UserSystem *s, std::string *error) {
  std::string root = arg, file = arg + "/" + DESCRIPTION_NAME;
  // Anything that is not a directory is taken as the description file, and its directory becomes
  // the root: "a/b/x" gives "a/b", "/x" gives "/" and a bare "x" gives ".".
  if (!IsDirectory(arg)) {
    file = arg;
    size_t slash = arg.find_last_of('/');
    root = slash == std::string::npos ? "." : slash == 0 ? "/" : arg.substr(0, slash);
  }
  // The order decides when several are present: a description wins over node1/TARN.DAT, and that
  // wins over a TARN.DAT in the directory itself.
  if (FileExists(file)) return FromDescription(root, file, s, error);
  if (IsDirectory(arg) && FileExists(arg + "/node1/TARN.DAT")) return FromTarnDat(arg + "/node1", s, error);
  if (IsDirectory(arg) && FileExists(arg + "/TARN.DAT")) return FromTarnDat(arg, s, error);
  *error = arg + " holds no system: no " + DESCRIPTION_NAME + ", node1/TARN.DAT or TARN.DAT";
  return -1;
}

/* ------------------------------------------------------ the name */

int NameFromCp437(std::string name, bool twoWords, std::string *out, std::string *problem) {
  /* The prompt takes no leading blank and drops trailing ones. */
  size_t first = name.find_first_not_of(' ');
  // A name of blanks only has no first non-blank, so the whole text is erased and the empty test
  // below refuses it.
  name.erase(0, first == std::string::npos ? name.size() : first);
  name = WithoutTrailingBlanks(name);
  if (name.empty()) {
    *problem = "the name is empty";
    return -1;
  }
  // Checks and converts in one pass over single bytes. The length does not change, so the later
  // length test counts the same characters.
  for (char &c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      *problem = "the name holds a control character";
      return -1;
    }
    if (c == '~') {
      *problem = "the name holds '~', which the name prompt takes as the start of stacked answers";
      return -1;
    }
    c = Cp437Upper(c);
    // This happens after the blanks were trimmed. "john;doe" becomes "JOHN DOE" and passes as two
    // words, while ";john" becomes " JOHN" and is caught by the test for outer blanks.
    if (c == ';') c = ' ';
  }
  if (name.size() > NAME_MAX_LENGTH) {
    *problem = "the name is " + std::to_string(name.size()) + " characters long; the name prompt takes " +
               std::to_string(NAME_MAX_LENGTH);
    return -1;
  }
  // Compared after the change to upper case, so "all" and "All" are refused too.
  if (name == "ALL") {
    *problem = "the name ALL is refused, as the name prompt refuses it";
    return -1;
  }
  if (name.front() == ' ' || name.back() == ' ') {
    *problem = "the name begins or ends with a blank";
    return -1;
  }
  size_t blanks = 0;
  // Each comparison adds 0 or 1. "JOHN DOE" counts 1 and passes the two-word rule; "JOHN" counts
  // 0, and "JOHN VAN DOE" or a doubled blank counts 2, so these are refused.
  for (char c : name) blanks += c == ' ';
  if (twoWords && blanks != 1) {
    *problem = "this system requires a two-word (first and last) name, with one blank between the words";
    return -1;
  }
  *out = name;
  return 0;
}

/* -------------------------------------------------- on line check */

/* The running node whose record shows name (logged on, in a door, or at
** the registration of that name), or 0. */
int NodeShowingName(const std::string &nodeInfoPath, const std::string &name) {
  // A missing or unreadable node file also gives 0, so the callers then go on as if nobody were on
  // line.
  DosFile f;
  if (!FileExists(nodeInfoPath) ||
      FileOpen(&f, nodeInfoPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return 0;
  int found = 0;
  // Nodes are numbered from 1 and records from 0, hence n - 1 for the offset; the loop stops at
  // the first match.
  for (int n = 1; n <= NODE_FILE_RECORDS && !found; n++) {
    uint8_t raw[NODE_RECORD_SIZE];
    // A short read means the file ends here, so there are no further node records to look at.
    if (FileReadAt(&f, NodeRecordOffset(n - 1), raw, sizeof raw) != static_cast<long>(sizeof raw)) break;
    NodeRecord r;
    DecodeNodeRecord(raw, &r);
    /* A record left by a killed node (no running lock) names nobody. */
    if (r.Status != 0 && r.UserName == name && NodeRunningLockHeld(&f, n)) found = n;
  }
  FileClose(&f);
  return found;
}

int RefuseOnLine(int node, const std::string &name) {
  return Refuse(Cp437ToPrintable(name) + " is on line on node " + std::to_string(node) +
                ", which writes his record back when the call ends: try again after it (nothing was written)");
}

/* -------------------------------------------------- the password */

/* The password as a caller types it: code page 437, at most 20
** characters, nothing the password prompt cannot take.  The messages
** never quote the password. */
int PasswordFromTyped(const std::string &typed, std::string *out, std::string *problem) {
  uint32_t bad = 0;
  // Settled first because front() and back() below need at least one character.
  if (typed.empty()) {
    *problem = "the password is empty";
    return -1;
  }
  if (Utf8ToCp437(typed, out, &bad) != 0) {
    *problem = "the password holds a character that has no code page 437 byte, which a caller could not type";
    return -1;
  }
  std::string why;
  // The length is taken after the conversion: an accented letter of two UTF-8 bytes is one code
  // page 437 byte, so twenty of them count as 20 characters, not 40.
  if (out->size() > PASSWORD_MAX_LENGTH)
    why = "the password is longer than " + std::to_string(PASSWORD_MAX_LENGTH) +
          " characters, the most the password prompt takes";
  else if (out->front() == ' ' || out->back() == ' ')
    why = "the password begins or ends with a blank, which the password prompt drops";
  else if (out->find('~') != std::string::npos)
    why = "the password holds '~', which the password prompt takes as the start of stacked answers";
  // An earlier reason is kept, since why is set only while empty. The cast matters where char is
  // signed: bytes from 128 up would otherwise be negative and pass for control characters.
  for (char c : *out)
    if (why.empty() && (static_cast<unsigned char>(c) < 32 || c == 127)) why = "the password holds a control character";
  if (why.empty()) return 0;
  // A refused password is not left in *out, so a caller that gets -1 has nothing of it to use or
  // wipe.
  WipeText(out);
  *problem = why;
  return -1;
}

std::string ReadProblem(int r, bool fromStdin) {
  switch (r) {
    case PASSWORD_READ_NO_TERMINAL:
      return "there is no terminal to ask the password on: give it on standard input with --password-stdin";
    case PASSWORD_READ_EOF: return fromStdin ? "no password on standard input" : "no password was typed";
    case PASSWORD_READ_TOO_LONG:
      return "the password line is longer than " + std::to_string(PASSWORD_LINE_MAX) + " bytes";
    default: return std::string("cannot read the password: ") + strerror(errno);
  }
}

/* Ask (twice on the terminal, once on stdin) and check the password:
** *clear gets it as a caller types it.  The caller wipes *clear. */
int AskNewPassword(const std::string &name, bool fromStdin, std::string *clear, std::string *problem) {
  std::string typed, again;
  int r;
  if (fromStdin) {
    r = ReadStdinLine(&typed);
  } else {
    r = ReadTerminalLine("New password for " + Cp437ToPrintable(name) + ": ", &typed);
    // The second prompt comes only after a good first read, and r then holds the second result. A
    // failure of either read thus reaches the same test below.
    if (r == PASSWORD_READ_OK) {
      r = ReadTerminalLine("The same password again: ", &again);
      if (r == PASSWORD_READ_OK && !ClearPasswordsEqual(typed, again)) {
        WipeText(&typed);
        WipeText(&again);
        *problem = "the two passwords differ (nothing was written)";
        return -1;
      }
    }
  }
  WipeText(&again);
  if (r != PASSWORD_READ_OK) {
    *problem = ReadProblem(r, fromStdin) + " (nothing was written)";
    return -1;
  }
  // The comparison above was on the bytes as typed; only here are they converted and checked, and
  // the converted text goes to *clear.
  int ok = PasswordFromTyped(typed, clear, problem);
  WipeText(&typed);
  if (ok != 0) *problem += " (nothing was written)";
  return ok;
}

/* Hash clear into *u and wipe it. */
int StorePassword(UserRecord *u, std::string *clear) {
  int ok = SetUserPassword(u, *clear);
  // Wiped before the result is looked at, so the clear text is gone whether or not the hash could
  // be made.
  WipeText(clear);
  if (ok != 0) return Refuse("no password hash could be made (nothing was written)");
  return 0;
}

/* ------------------------------------------------- the record */

struct UserRequest {
  std::string dir, typedName;
  // ParseLevel yields 0 to LEVEL_MAX, so -1 cannot be mistaken for a level that was given, and
  // --level 0 remains distinct from no --level.
  int level = -1;        /* -1: not given */
  // Matters only when an existing user is changed together with --level: a new user is asked for a
  // password in any case, and --password-stdin wins if both are given.
  bool password = false; /* --password: ask on the terminal */
  bool passwordStdin = false;
};

// Turns the flag text into conference numbers: "X X" gives "0 2", and a text without an X gives
// "none".
std::string ConferenceList(const std::string &flags) {
  std::string list;
  for (size_t c = 0; c < flags.size(); c++)
    if (flags[c] == 'X') list += (list.empty() ? "" : " ") + std::to_string(c);
  return list.empty() ? "none" : list;
}

/* The record a registration makes, before its password. */
UserRecord NewUserRecord(const std::string &name, int level, const std::string &flags) {
  UserRecord u;
  u.FullName = name;
  u.SecurityLevel = static_cast<int16_t>(level);
  u.ExpireDate = "00/00/00";
  // Copied from the field set just above, so the two levels start equal and the order of these
  // lines matters.
  u.ExpiredSecurity = u.SecurityLevel;
  u.PageLength = NEW_USER_PAGE_LENGTH;
  u.FullScreenEditor = 0;   /* "(A)sk", the question's default */
  u.ClearBeforeMessage = 1; /* "Y", the question's default */
  // The three maps are packed from the same flags, so a new user scans exactly the conferences he
  // is registered in.
  PackFlags(flags, &u.RegisteredMap);
  PackFlags(flags, &u.ScanMap);
  PackFlags(flags, &u.ExpiredRegisteredMap);
  u.AutoPage = 'N';
  u.LastFileScan = DateText();
  u.LastDateOn = "00/00/00";
  u.LastTimeOn = "00:00";
  u.SpareWord = 0;
  return u;
}

// On 0 the caller owns the open file and must close it. On 1 the message has already been printed,
// so callers return without another. Only an existing file is opened, and other programs may keep
// it open meanwhile.
int OpenUserFile(const UserSystem &s, DosFile *f) {
  std::string path = s.userFileBase + ".DAT";
  if (!FileExists(path))
    return Refuse("there is no user file " + Shown(path) + ": build the system first (tarnsetup build)");
  if (FileOpen(f, path, FileAccess::ReadWrite, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return Refuse("cannot open the user file " + Shown(path) + ": " + strerror(errno));
  return 0;
}

// Collects everything that can fail without a trace first: level, password, hash and the second
// look for the name. Only then is a record claimed and the index extended.
int MakeUser(const UserRequest &q, const UserSystem &s, const std::string &name) {
  int level = q.level >= 0 ? q.level : s.sysopLevel;
  std::string why = q.level >= 0 ? "" : " (" + s.levelSource + ")";
  // Reached with --level 0, or with no --level on a system whose levels gave nothing above 0; the
  // two cases get different messages.
  if (level < 1)
    return Refuse(q.level >= 0 ? std::string("a new account at level 0 would be locked out (nothing was written)")
                               : "the system's sysop level is " + std::to_string(level) + ": give --level");
  std::string clear, problem;
  if (AskNewPassword(name, q.passwordStdin, &clear, &problem) != 0) return Refuse(problem);
  UserRecord u = NewUserRecord(name, level, s.defaultFlags);
  if (StorePassword(&u, &clear) != 0) return 1;
  /* The password took a while: look again for the same name. */
  if (int node = NodeShowingName(s.nodeInfoPath, name)) return RefuseOnLine(node, name);
  if (FindUser(s.userFileBase, name) >= 0)
    return Refuse(Cp437ToPrintable(name) + " registered meanwhile (nothing was written)");
  DosFile f;
  if (OpenUserFile(s, &f) != 0) return 1;
  // The record goes in before the index entry, so that the index never points at a record that is
  // not there. If the index step fails the record stays, which is why that message does not say
  // that nothing was written.
  int32_t n = ClaimNewUserRecord(&f, u);
  FileClose(&f);
  std::string userFile = Shown(s.userFileBase + ".DAT");
  // The full file has its own result and is tested before the general test for a negative number,
  // which would give a less exact reason.
  if (n == USER_FILE_FULL) return Refuse("the user file " + userFile + " is full (nothing was written)");
  if (n < 0) return Refuse("cannot add a record to " + userFile + " (busy or full disk; nothing was written)");
  if (AppendUserIndex(s.userFileBase, name, n) != 0)
    return Refuse("record " + std::to_string(n) + " of " + userFile + " was written, but the index " +
                  Shown(UserIndexFileName(s.userFileBase, name[0])) + " could not be: " + Cp437ToPrintable(name) +
                  " cannot log on until it holds him");
  printf("tarnsetup: made %s, user %d of %s: level %d%s, password set, conferences %s\n",
         Cp437ToPrintable(name).c_str(), n, userFile.c_str(), level, why.c_str(),
         ConferenceList(s.defaultFlags).c_str());
  return 0;
}

/* Record n, which the index gives name; 0, or -1 with the file closed. */
int ReadIndexedUser(DosFile *f, const std::string &name, int32_t n, const std::string &userFile, UserRecord *u) {
  // The name in the record is compared as well, since a wrong index entry could otherwise lead to
  // changing another user's record.
  if (ReadUser(f, n, u) == 0 && u->FullName == name) return 0;
  // Closing here is part of the contract: after a failure the caller must not close f again.
  FileClose(f);
  return Refuse("the index gives " + Cp437ToPrintable(name) + " record " + std::to_string(n) + ", which " + userFile +
                " does not hold for him: the index is damaged (nothing was written)");
}

// Reads the record twice: once before the prompt, so that a damaged index is reported before
// anything is typed, and once after it, to have the newest contents to change and write back.
int ChangeUser(const UserRequest &q, const UserSystem &s, const std::string &name, int32_t n) {
  DosFile f;
  if (OpenUserFile(s, &f) != 0) return 1;
  std::string userFile = Shown(s.userFileBase + ".DAT");
  UserRecord u;
  if (ReadIndexedUser(&f, name, n, userFile, &u) != 0) return 1;
  // Without options the command changes the password. "--level 50" alone leaves it as it is, and
  // "--level 50 --password" changes both.
  bool askPassword = q.password || q.passwordStdin || q.level < 0;
  std::string clear, problem;
  if (askPassword && AskNewPassword(name, q.passwordStdin, &clear, &problem) != 0) {
    FileClose(&f);
    return Refuse(problem);
  }
  /* Read again after the password was typed, so that only the level and
  ** the password change, whatever a node wrote meanwhile. */
  if (int node = NodeShowingName(s.nodeInfoPath, name)) {
    WipeText(&clear);
    FileClose(&f);
    return RefuseOnLine(node, name);
  }
  if (ReadIndexedUser(&f, name, n, userFile, &u) != 0) {
    WipeText(&clear);
    return 1;
  }
  // Must follow the second read, which refills u and would overwrite a hash stored earlier.
  if (askPassword && StorePassword(&u, &clear) != 0) {
    FileClose(&f);
    return 1;
  }
  // Kept before the change for the report, which tells three cases apart: no --level, the same
  // level again, and a real change such as "level 10 -> 50".
  int oldLevel = u.SecurityLevel;
  if (q.level >= 0) u.SecurityLevel = static_cast<int16_t>(q.level);
  int written = WriteUser(&f, n, u);
  FileClose(&f);
  if (written != 0) return Refuse("cannot write record " + std::to_string(n) + " of " + userFile);
  std::string level = q.level < 0           ? "level " + std::to_string(oldLevel) + " unchanged"
                      : oldLevel == q.level ? "level " + std::to_string(oldLevel) + " (as it was)"
                                            : "level " + std::to_string(oldLevel) + " -> " + std::to_string(q.level);
  printf("tarnsetup: changed %s, user %d of %s: %s, password %s\n", Cp437ToPrintable(name).c_str(), n, userFile.c_str(),
         level.c_str(), askPassword ? "changed" : "unchanged");
  return 0;
}

int UserUsage() {
  fprintf(stderr, "usage: tarnsetup user DIR NAME [--level N] [--password] [--password-stdin]\n");
  return 2;
}

// Five digits at most keep atoi far from overflow: 99999 is the largest number it can see. "32767"
// passes, "32768" is too large, and a sign or an empty text is refused. *level is set only on
// success.
int ParseLevel(const std::string &text, int *level) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  int v = atoi(text.c_str());
  if (v > LEVEL_MAX) return -1;
  *level = v;
  return 0;
}

}  // namespace

// Converts the typed UTF-8 to code page 437 and leaves the naming rules to NameFromCp437, which
// SysopAccountHint calls directly because its name is already in that code page.
int UserNameFromTyped(const std::string &typed, bool twoWords, std::string *name, std::string *problem) {
  std::string cp437;
  uint32_t bad = 0;
  if (Utf8ToCp437(typed, &cp437, &bad) != 0) {
    *problem = bad == 0xFFFFFFFF ? "the name is not UTF-8 text"
                                 : "the name holds a character that has no code page 437 byte";
    return -1;
  }
  return NameFromCp437(cp437, twoWords, name, problem);
}

// Repeats the question until UserCommand succeeds, so a refused name or two differing passwords
// lead back to the name. Returns 0 once the account is made or changed, or 1 on a blank line or a
// failed read.
int AskSysopAccount(const std::string &dir) {
  printf(
      "\nThe sysop's own account: type your first and last name, then a password\n"
      "twice (Enter alone makes it later).\n");
  for (;;) {
    printf("Your name: ");
    // The prompt has no line end and the answer is read straight from the descriptor, not through
    // stdio, so without the flush the prompt could stay in the buffer.
    fflush(stdout);
    std::string typed;
    if (ReadStdinLine(&typed) != PASSWORD_READ_OK) return 1;
    size_t first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) return 1;
    // The count runs from the first to the last non-blank: in " JOHN DOE " these are at 1 and 8,
    // and 8 + 1 - 1 gives the 8 characters of the name.
    typed = typed.substr(first, typed.find_last_not_of(" \t") + 1 - first);
    // The same form as the command line after "user": DIR, then NAME. The cast only drops const;
    // UserCommand copies the words and does not write to them.
    const char *args[] = {dir.c_str(), typed.c_str()};
    if (UserCommand(2, const_cast<char **>(args)) == 0) return 0;
  }
}

int UserCommand(int argc, char **argv) {
  UserRequest q;
  std::vector<std::string> words;
  for (int i = 0; i < argc; i++) {
    std::string a = argv[i];
    std::string value;
    // A "--level" that is the last word has no value to take, so it falls through to the test for
    // a leading '-' and gives the usage text.
    if (a == "--level" && i + 1 < argc) {
      value = argv[++i];
    } else if (a.rfind("--level=", 0) == 0) {
      value = a.substr(8);
    } else if (a == "--password") {
      q.password = true;
      continue;
    } else if (a == "--password-stdin") {
      q.passwordStdin = true;
      continue;
    } else if (!a.empty() && a[0] == '-') {
      return UserUsage();
    } else {
      words.push_back(a);
      continue;
    }
    // Only the two forms of --level get this far, as the other branches continue or return. If the
    // option is repeated, the last one counts.
    if (ParseLevel(value, &q.level) != 0) {
      fprintf(stderr, "tarnsetup: --level takes a security level 0 to %d\n", LEVEL_MAX);
      return 2;
    }
  }
  if (words.size() != 2) return UserUsage();
  q.dir = words[0];
  q.typedName = words[1];

  UserSystem s;
  std::string error;
  if (LoadUserSystem(q.dir, &s, &error) != 0) return Refuse(error + " (nothing was written)");
  std::string name, problem;
  if (UserNameFromTyped(q.typedName, s.twoWords, &name, &problem) != 0)
    return Refuse(problem + " (nothing was written)");
  if (!FileExists(s.userFileBase + ".DAT"))
    return Refuse("there is no user file " + Shown(s.userFileBase + ".DAT") +
                  ": build the system first (tarnsetup build " + q.dir + ")");
  // Checked before any password is asked for; MakeUser and ChangeUser check again afterwards,
  // since a call may begin while it is being typed.
  if (int node = NodeShowingName(s.nodeInfoPath, name)) return RefuseOnLine(node, name);
  // A negative number means that the index does not have the name, so the command makes a new
  // user; otherwise it changes record n.
  int32_t n = FindUser(s.userFileBase, name);
  return n < 0 ? MakeUser(q, s, name) : ChangeUser(q, s, name, n);
}

// Only composes a text and changes nothing. A system that cannot be loaded gives "", so there is
// no hint rather than an error.
std::string SysopAccountHint(const std::string &dir, const std::string &setup) {
  UserSystem s;
  std::string error, name, problem;
  if (LoadUserSystem(dir, &s, &error) != 0) return "";
  std::string command = setup + " user " + dir + " ";
  // Puts SysopName through the same rules as a typed name. If it passes, the hint holds a complete
  // command; if not, problem supplies the reason and the command shows a placeholder name.
  if (NameFromCp437(s.sysopName, s.twoWords, &name, &problem) == 0)
    return "Make the sysop's account with: " + command + Quoted(name);
  return "Make the sysop's account with: " + command + "\"FIRST LAST\"\n  (SysopName " + Quoted(s.sysopName) +
         " cannot log on: " + problem + ";\n   put your own name in " + dir + "/" + DESCRIPTION_NAME + ")";
}

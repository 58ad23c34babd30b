/*
** description.h -- the system description: one TOML file (system.toml)
** from which tarnsetup builds every file of a system.
**
** The description has these tables (every key optional unless said):
**
**   [system]        BbsName, SysopName and any other TARN.DAT value that
**                   applies to every node; DataDir (the shared data
**                   directory: relative to the system's directory, or
**                   absolute); Aliases (names nobody may register);
**                   [system.CommandLevels] (levels of the commands).
**   [[node]]        NodeNumber (required, 1-99) and the TARN.DAT values of
**                   this node only (SerialPort, LocalConsole, ...);
**                   [node.CommandLevels].
**   [[level]]       SecurityLevel (required) and its limits: MinutesPerDay,
**                   DownloadKRatio, DownloadFileRatio, LogonDoor,
**                   DailyDownloadK; LogonText (the level's logon file).
**   [[conference]]  Number (required, 0-199), Name, News (the text of the
**                   news file), AllowEscInMessages, EchoMail, Entries, the sysop's
**                   own display files (MenuFile, SysopMenuFile, NewsFile,
**                   DoorMenuFile, BulletinMenuFile), MessageBasePrefix;
**                   [[conference.bulletin]] Title, Text or File, Security,
**                   Password; [[conference.door]] Name, Description,
**                   Script or CommandLine, Security, Password,
**                   ConverterArgument, Watchdog; [[conference.filedir]]
**                   DirId (required), Title, Path, DownloadLevel, Uploads,
**                   and its [[conference.filedir.file]] Name, Text,
**                   Description, Free.
**   [[event]]       Number (1-3), Time "HH:MM", Command (the script the
**                   node loop runs when the event falls due), Enabled.
**   [[bbs]]         Name, Phone, Software, MaxBps: the first entries of a
**                   new BBS listing.
**   [frontend]      the front end (tarnd) that answers every caller on
**                   one port: Telnet ("ADDRESS:PORT", "" for none), Nodes
**                   (the nodes it runs, "1-8,10"; all when not given),
**                   ConnectSpeed, Charset ("ask", "cp437", "utf8"),
**                   BusyFile, and the limits against abuse
**                   (ConnectsPerMinute, ConnectionsPerAddress,
**                   BanAfterConnects, BanAfterFailedLogons, BanMinutes,
**                   LogonSeconds).
**   [display]       Welcome, Goodbye, NewUser, NoNewUsers, Refused,
**                   Expired, LimitedAccess, Birthday: texts that replace
**                   the standard ones.
**
** Invariants of a parsed description:
**   1. Every value has been checked: a key that is not known, a value of
**      the wrong kind or out of range, a text too long for the field it
**      goes into, is refused with "FILE:LINE: KEY: problem".  TARN.DAT
**      values are checked by the node's own configuration reader.
**   2. Texts are code page 437 (converted from the description's UTF-8;
**      a character without a code page 437 byte is refused).
**   3. Conferences, nodes, levels and events are unique by number;
**      conference 0 always exists (added as "Main Board" when the
**      description has none); there is at least one node and one level.
*/
#ifndef TARN_TOOLS_TARNSETUP_DESCRIPTION_H
#define TARN_TOOLS_TARNSETUP_DESCRIPTION_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/limits_record.h"

/* A TARN.DAT value as given: its key, its value written as TOML, and the
** line of the description it came from. */
struct DescribedValue {
  std::string key;
  std::string toml;
  int line = 0;
};

/* A text or path given in the description, with the line it came from
** (line 0: not given). */
struct DescribedText {
  std::string value;
  int line = 0;
};

struct LevelDescription {
  int line = 0;
  LimitsRecord limits;
  int logonDoorLine = 0;
  DescribedText LogonText;
};

struct BulletinDescription {
  int line = 0;
  std::string Title;
  DescribedText Text; /* the bulletin written by tarnsetup */
  DescribedText File; /* or the sysop's own display file */
  std::string Password;
  int16_t Security = 0;
};

struct DoorDescription {
  int line = 0;
  std::string Name;
  std::string Description;
  DescribedText Script;      /* a script written by tarnsetup */
  DescribedText CommandLine; /* or the sysop's own command */
  std::string Password;
  std::string ConverterArgument;
  int16_t Security = 0;
  int16_t Watchdog = 0;
};

/* A file written into a file directory and listed in the file base. */
struct FileDescription {
  int line = 0;
  std::string Name;        /* DOS form, upper case */
  DescribedText Text;      /* the file's text, written when missing */
  std::string Description; /* up to five lines of 45 */
  int16_t Free = 0;
};

/* A file directory of a conference. */
struct FileDirDescription {
  int line = 0;
  std::string DirId;
  std::string Title;
  DescribedText Path; /* on disk, relative to the system directory; made when not given */
  int16_t DownloadLevel = 0;
  int16_t Uploads = 0;
  std::vector<FileDescription> files;
};

struct ConferenceDescription {
  int line = 0;
  int Number = 0;
  std::string Name;
  DescribedText News;
  int16_t AllowEscInMessages = 0;
  int16_t EchoMail = 0; /* an echo area: messages may be marked for FidoNet */
  DescribedText MenuFile, SysopMenuFile, NewsFile, DoorMenuFile, BulletinMenuFile, MessageBasePrefix;
  std::vector<std::string> Entries;
  int entriesLine = 0; /* 0: no Entries key, the file's own table is kept */
  std::vector<BulletinDescription> bulletins;
  std::vector<DoorDescription> doors;
  std::vector<FileDirDescription> filedirs;
};

struct EventDescription {
  int line = 0;
  int Number = 0;
  std::string Time;
  std::string Command;
  bool Enabled = true;
};

struct NodeDescription {
  int line = 0;
  int NodeNumber = 0;
  std::vector<DescribedValue> values;
  std::vector<DescribedValue> commandLevels;
};

struct BbsDescription {
  int line = 0;
  std::string Name, Phone, Software, MaxBps;
};

/* The front end's settings, with their defaults. */
struct FrontEndDescription {
  int line = 0; /* 0: no [frontend] table */
  std::string Telnet = "127.0.0.1:2323";
  std::string Ssh;            /* "ADDRESS:PORT" of the SSH port; "": none */
  bool SshOldClients = false; /* also the key exchanges and ciphers of old clients */
  std::string Web;            /* "ADDRESS:PORT" of the web terminal; "": none */
  std::string WebCertificate; /* PEM files for TLS, relative to the system directory; */
  std::string WebKey;         /*   "": plain HTTP */
  std::vector<int> Nodes;     /* empty: every node described */
  int ConnectSpeed = 38400;   /* what the nodes are told */
  std::string Charset = "ask";
  std::string BusyFile;          /* relative to the system directory; "": a standard line */
  int ConnectsPerMinute = 20;    /* from one address, before refusal */
  int ConnectionsPerAddress = 4; /* open at once from one address */
  int BanAfterConnects = 60;     /* in one minute: a flood, banned */
  int BanAfterFailedLogons = 6;  /* wrong passwords within a ban's time */
  int BanMinutes = 15;
  int LogonSeconds = 300; /* a caller idle this long before logon (or not logged on
                          ** three times as long after his connect) is let go */
};

struct SystemDescription {
  std::string fileName; /* for messages */
  DescribedText DataDir{"data", 0};
  std::vector<std::string> Aliases;
  std::vector<DescribedValue> values;        /* [system] TARN.DAT values */
  std::vector<DescribedValue> commandLevels; /* [system.CommandLevels] */
  std::vector<int> defaultConferences;       /* DefaultConferenceFlags, if given */
  int defaultConferencesLine = 0;
  std::vector<NodeDescription> nodes;             /* by NodeNumber */
  std::vector<LevelDescription> levels;           /* in the order given */
  std::vector<ConferenceDescription> conferences; /* by Number */
  std::vector<EventDescription> events;           /* by Number */
  std::vector<BbsDescription> bbsList;
  std::map<std::string, DescribedText> display; /* [display] texts by key */
  FrontEndDescription frontEnd;                 /* [frontend] */
  std::vector<std::string> warnings;            /* accepted, but worth a word */
};

/* The TARN.DAT paths of the system's files that tarnsetup makes from
** DataDir (the display screens' paths come with the screens,
** SYSTEM_SCREENS): the name of each file, or the start of the names of a
** group of files, in the data directory.  A node's caller log is the name
** with the node number. */
struct MadePath {
  const char *configKey;
  const char *name;
  bool perNode; /* the node number follows the name */
};
extern const MadePath MADE_PATHS[];
extern const int MADE_PATH_COUNT;

/* Parse and check a description.  fileName names it in messages.  0 and
** *out filled, or -1 with the message in *error (nothing else changed). */
int ParseDescription(const std::string &text, const std::string &fileName, SystemDescription *out, std::string *error);

/* "FILE:LINE: KEY: problem" -- the form of every description error. */
std::string DescriptionError(const std::string &fileName, int line, const std::string &key, const std::string &problem);

/* The lines of a multi-line text, without the line ends and a last empty
** line. */
std::vector<std::string> DescriptionLines(const std::string &text);

/* A text as a TOML basic string, quoted and escaped. */
std::string TomlString(const std::string &s);

/* A key as TOML: bare when it is a word beginning with a letter, else
** quoted (the command levels "1" ... "11"). */
std::string TomlKey(const std::string &k);

#endif

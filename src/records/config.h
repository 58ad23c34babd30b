/*
** config.h -- SystemConfig: every configuration value of the node, loaded
** once from TARN.DAT in the node's directory and read-only afterwards.
**
** TARN.DAT is a TOML text file whose keys are the names of the values
** below exactly; config/TARN.DAT.sample in the source tree documents every
** key with its default.  The version mark is the key Version, which must be
** "2.09".  Missing keys take the defaults written here (and in the sample);
** a malformed or out-of-range value stops the node with a message naming
** the key.
*/
#ifndef TARN_RECORDS_CONFIG_H
#define TARN_RECORDS_CONFIG_H

#include <cstdint>
#include <map>
#include <string>

/* The version of the system and of TARN.DAT. */
extern const char *const TARN_VERSION; /* "2.09" */

struct SystemConfiguration {
  /* ---- Identity of the system and the node ---------------------------- */
  std::string BbsName = "Tarnwick BBS";
  std::string SysopName = "SYSOP";
  std::string SysopNameMixed; /* made at start-up (OpenDataFiles) */
  int NodeNumber = 1;
  std::string NodeNumberText = "1"; /* made from NodeNumber at load */
  int NodeCount = 1;

  /* ---- Shared files --------------------------------------------------- */
  std::string CallerLogPath = "CALLER1";
  std::string UserFileBase = "USERS";
  std::string NodeInfoPath = "NODEINFO.DAT";
  std::string NodeChatPath = "NODECHAT.DAT";
  std::string FileBasePrefix = "FILES";
  std::string CallerNumberPath = "CALLERS.NUM";
  std::string LimitsPath = "LIMITS.DAT";
  std::string AliasesPath = "ALIASES.TXT";
  std::string SecurityFilesDir = "SEC";
  std::string ConferenceDataPath = "CNAMES.DAT";
  std::string ConferenceListFile = "CNFLIST";
  std::string CallerLogBase = "CALLER";
  std::string BbsListPath = "BBSLIST.DAT";
  std::string HelpPathPrefix = "HELP/HLP";
  std::string PageTunePath = "PAGE.TUN";

  /* ---- Display files -------------------------------------------------- */
  std::string WelcomeFile = "WELCOME";
  std::string GoodbyeFile = "GOODBYE";
  std::string NewUserInfoFile = "NEWUSER";
  std::string NoNewUsersFile = "NONEWUSR";
  std::string RefusedRegistrationFile = "REFUSED";
  std::string NewUserQuestionnaire = "NEWASK";
  std::string NewUserAnswerFile = "NEWASK.ANS"; /* the questionnaire's second file */
  std::string ExpiredFile = "EXPIRED";
  std::string LimitedAccessFile = "LIMITED";
  std::string BirthdayFile = "BIRTHDAY";

  /* ---- Modem and port ------------------------------------------------- */
  int NoModem = 0;
  int32_t ModemPortSpeed = 38400;
  int32_t LockPortSpeed = 1;
  int32_t MinimumBps = 300;
  std::string InitString = "ATZ";
  std::string AnswerString = "ATA";
  std::string OffHookString = "ATH1";
  int RingsToIgnore = 0;
  int IgnoreInitFailure = 0;
  int NodeCheckInterval = 5;
  int FossilPort = 0;
  int CtsRtsFlow = 1;
  int SendStallSeconds = 20; /* a caller taking no output: the call ends */

  /* ---- Logon and new users -------------------------------------------- */
  int NewUsersAllowed = 1;
  int NewUserSecurity = 10;
  int NewUserSeconds = 900;
  std::string DefaultConferenceFlags = std::string("X") + std::string(199, ' ');
  int OneWordNamesAllowed = 0;
  int LimitedAccessLevel = 0;
  std::string NodePassword;
  int DeleteUserLogonFile = 1;
  int WelcomeAbortable = 1;
  int SysopMenuLevel = 100;
  int ExitCommandLevel = 110;

  /* Security level per command word, and the extra entries. */
  std::map<std::string, int> CommandLevels;

  /* ---- Time and events ------------------------------------------------ */
  int MaxTimeBankMinutes = 60;
  int Event1On = 0, Event2On = 0, Event3On = 0;
  std::string Event1Time = "04:00", Event2Time = "04:30", Event3Time = "05:00";
  std::string SysopStart = "08:00", SysopEnd = "22:00";
  int IdleLimit = 240;

  /* ---- Caller log, console and the rest ------------------------------- */
  int BriefCallerLog = 0;
  int Allow7E1 = 0;
  int BiosVideo = 0;
  int ShellToDoors = 1;
  std::string RemoteDosCommand; /* empty: remote DOS is off */
  int ShellToRemoteDos = 1;
  int RemoteDosWatchdog = 0;

  /* ---- Offline mail --------------------------------------------------- */
  std::string QwkPacketId;  /* the packets' name; empty: from BbsName */
  int QwkMaxMessages = 500; /* messages in one packet at most */

  /* ---- The node's platform -------------------------------------------- */
  /* "none"; a serial device path; "tcp:ADDRESS:PORT" for the virtual
  ** modem; "stdio" or "fd:N" for a caller already connected. */
  std::string SerialPort = "none";
  /* A serial device's carrier: "auto" (the modem-control signals when the
  ** device has them, else the modem's result codes), "dcd" or
  ** "result-codes". */
  std::string SerialCarrier = "auto";
  std::string CallerCharset = "cp437"; /* or "utf8" */
  std::string LocalConsole = "auto";   /* "terminal", "none" or "auto" */
};

extern SystemConfiguration SystemConfig;

/* The command words and extra entries that CommandLevels carries, with
** their default levels.  A key of another spelling of a shared command
** (CHAT for CH, WHO for WH, ...) sets the same level. */
struct CommandLevelDefault {
  const char *key;
  int level;
};
extern const CommandLevelDefault COMMAND_LEVEL_DEFAULTS[];
extern const int COMMAND_LEVEL_DEFAULT_COUNT;

/* The level of a command word or entry; the word is looked up through the
** spellings of its row (A and J share the join level, W the M level). */
int CommandLevel(const std::string &word);

/* The same in configuration c (CommandLevel asks SystemConfig). */
int CommandLevelIn(const SystemConfiguration &c, const std::string &word);

/* The CommandLevels key of a word: the key of its row (CH for CHAT, J for
** A, M for W), else the word itself. */
std::string CommandLevelKey(const std::string &word);

/* Load TARN.DAT from the current directory.  Returns 0 and fills
** SystemConfig, or returns -1 with the message to show in *error:
** "TARN.DAT Missing", "Wrong Version of TARN.DAT", or one naming the key. */
int LoadConfiguration(std::string *error);

/* The same from a text, for tests and the setup tool's checks. */
int LoadConfigurationText(const std::string &text, SystemConfiguration *out, std::string *error);

/* Put every value back to its default (tests). */
void ResetSystemConfig();

#endif

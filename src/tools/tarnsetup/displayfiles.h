/*
** displayfiles.h -- the texts callers see: the system's display files,
** conference menus and lists, the help file of every command word.
**
** Every file comes in two variants made from one description of its
** content: the plain file, ASCII only, for callers without ANSI, and the
** graphics variant (the same name with "G"), in colour with code page 437
** frames.  Lines end in LF; no line is wider than 79 columns before macro
** substitution.  The node fills in the macros ($BBSNAME$, $USERNAMEM$,
** ...) as it shows a file, so the files stay right when the sysop renames
** the system or a caller's record changes.
*/
#ifndef TARN_TOOLS_TARNSETUP_DISPLAYFILES_H
#define TARN_TOOLS_TARNSETUP_DISPLAYFILES_H

#include <string>
#include <vector>

#include "description.h"

struct SystemConfiguration;

struct DisplayVariants {
  std::string plain;
  std::string graphics;
};

/* The screens named by TARN.DAT, one row each: the [display] key whose
** text replaces the standard one, the TARN.DAT key that names the file,
** the file's name in TXT/, and the standard heading and text. */
struct SystemScreenRow {
  const char *key;       /* Welcome, Goodbye, NewUser, ... */
  const char *configKey; /* WelcomeFile, GoodbyeFile, NewUserInfoFile, ... */
  const char *fileName;  /* WELCOME, GOODBYE, NEWUSER, ... */
  const char *title;
  const char *text;
};
extern const SystemScreenRow SYSTEM_SCREENS[];
extern const int SYSTEM_SCREEN_COUNT;

/* The row of a [display] key, or null. */
const SystemScreenRow *FindSystemScreen(const std::string &key);

/* The [display] keys for a message: "Welcome, Goodbye, ...". */
std::string SystemScreenKeyList();

/* A screen; custom, when not null, replaces the standard text. */
DisplayVariants SystemScreen(const SystemScreenRow &screen, const std::string *custom);

/* Whether the node has a command yet.  A command it does not have is on
** no menu and has no help file, so that no caller is promised it; the
** feature that brings it marks its rows WORKS. */
enum CommandState { WORKS, NOT_BUILT };

/* A command word of the main menu with what it does.  Its level is the
** one CommandLevels gives its row (CommandLevelKey). */
struct CommandWord {
  const char *word;  /* as typed */
  bool open;         /* open to all: no level is checked (C, T, ?) */
  const char *title; /* a few words, for menus */
  const char *help;  /* the help file's text, lines separated by '\n' */
  bool sysop;        /* shown on the sysop menu instead of the menu */
  CommandState state = WORKS;
};
extern const CommandWord COMMAND_WORDS[];
extern const int COMMAND_WORD_COUNT;

/* The help file of one command word. */
DisplayVariants CommandHelp(const CommandWord &w);

/* The full-screen editor's help (Ctrl-Z there): its keys. */
DisplayVariants EditorHelp();

/* A conference's command menu for callers of securityLevel (-1: every
** command), with the command levels of the configuration levels. */
DisplayVariants ConferenceMenu(const ConferenceDescription &c, int securityLevel, const SystemConfiguration &levels);

/* The sysop menu (the numbered commands), with remote DOS only when the
** configuration names its program. */
DisplayVariants SysopMenu(const ConferenceDescription &c, const SystemConfiguration &config);

/* News, door list, bulletin list and one bulletin of a conference. */
DisplayVariants ConferenceNews(const ConferenceDescription &c);
DisplayVariants DoorMenu(const ConferenceDescription &c);
DisplayVariants BulletinMenu(const ConferenceDescription &c);
DisplayVariants BulletinText(const BulletinDescription &b, int number);

/* The list shown by the join command. */
DisplayVariants ConferenceList(const std::vector<ConferenceDescription> &conferences);

/* A level's logon file (its LogonText). */
DisplayVariants LevelLogon(const LevelDescription &l);

#endif

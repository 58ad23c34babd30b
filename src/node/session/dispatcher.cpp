/*
** dispatcher.cpp -- CommandDispatcher and the command table.  See
** dispatcher.h.
**
** The table is data: the words of a row, the key of its level in
** CommandLevels (none for C, T and ?), and its action.  An action returns
** PAUSE when the end-of-command pause follows and NO_PAUSE when it does
** not.  The actions of other features are in commands.h and, for the file
** area, files/filecommands.h; the features that no part of this system
** provides (questionnaires, offline mail and the rest)
** answer as an unknown word does, after the security check.
*/
#include "session/dispatcher.h"

#include <string>

#include "call/state.h"
#include "conference/conference.h"
#include "display/prompts.h"
#include "files/filecommands.h"
#include "files/protocols.h"
#include "info/questionnaire.h"
#include "info/voting.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "messages/comment.h"
#include "messages/entry.h"
#include "messages/maintenance.h"
#include "messages/reader.h"
#include "multinode/nodelist.h"
#include "multinode/noderecord.h"
#include "platform/text.h"
#include "records/config.h"
#include "session/commands.h"
#include "sysop/useredit.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/settings.h"

enum CommandEnd { NO_PAUSE = 0, PAUSE = 1 };

/* Red "Invalid Command Selection!" and two line ends: the answer to a
** word that is no command (and to commands not installed). */
static void ShowInvalidCommand() {
  SetColor(COLOR_RED);
  Print(2, "Invalid Command Selection!");
}

/* -------------------------------------------------- the commands here */

static int NotProvided() {
  ShowInvalidCommand();
  return NO_PAUSE;
}

static int Join() {
  JoinConference(0);
  return PAUSE;
}

/* A: back to the main board; further words are ignored. */
static int MainBoard() {
  JoinConference(1);
  return PAUSE;
}

static int TerminalType() {
  PrintNewlines(1);
  AskTerminalType(1);
  PrintNewlines(1);
  return PAUSE;
}

static int WhoIsOnLine() {
  PrintNewlines(1);
  ShowNodeList(false);
  PrintNewlines(1);
  return PAUSE;
}

/* T: the protocol letter from the line, or asked for. */
static int DefaultProtocol() {
  PrintNewlines(1);
  uint8_t &protocol = Caller.User.DefaultProtocol;
  if (Term.WordCount > 1 && !Term.InputWords[1].empty()) {
    protocol = static_cast<uint8_t>(AsciiUpper(Term.InputWords[1][0]));
  } else {
    char chosen = ChooseTransferProtocol("Default Transfer Protocol, (Enter)=no change");
    if (chosen) protocol = static_cast<uint8_t>(chosen); /* Enter keeps the letter */
  }
  SetColor(COLOR_RED);
  Print(2, DefaultProtocolText(protocol));
  return PAUSE;
}

static int ExpertToggle() {
  int16_t &expert = Caller.User.ExpertMode;
  expert = expert ? 0 : 1;
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  Print(2, expert ? "Expert Mode On ..." : "Expert Mode Off ...");
  return PAUSE;
}

/* 5: the node's page bell, kept in the own node record across runs. */
static int PageBellToggle() {
  Node.PageBell = Node.PageBell ? 0 : 1;
  PrintNewlines(1);
  SetColor(COLOR_WHITE);
  Print(2, Node.PageBell ? "Page Bell On ..." : "Page Bell Off ...");
  Node.NodeBuffer.PageBell = static_cast<uint8_t>(Node.PageBell);
  Node.NodeBuffer.BeepsOn = static_cast<uint8_t>(Node.BeepsOn);
  WriteOwnNodeRecordKeepingRequests();
  DrawStatusLines();
  return PAUSE;
}

static int GoodbyeCommand() { Goodbye(); }

static int Help() { return HelpPrompt() == 1 ? NO_PAUSE : PAUSE; }

static int TimeBank() {
  TimeBankCommand();
  return PAUSE;
}

/* P and 7 serve remote callers only, whatever the level. */
static int PageForRemoteCallers() {
  if (!Connection.LocalLogon) return CommandPageSysop();
  SetColor(COLOR_RED);
  Print(2, "Page is for Remote Users Only!");
  return PAUSE;
}

static int RemoteDosForRemoteCallers() {
  if (!Connection.LocalLogon) return CommandRemoteDos();
  SetColor(COLOR_RED);
  Print(2, "Remote DOS is for Remote Users Only!");
  return PAUSE;
}

/* The message commands; E shows the node as entering a message. */
static int Read() {
  ReadCommand();
  return PAUSE;
}

static int Scan() {
  ScanCommand();
  return PAUSE;
}

static int YourMail() {
  YourMailCommand(0);
  return PAUSE;
}

static int Enter() {
  WriteOwnStatus('f');
  EnterCommand();
  WriteOwnStatus(IdleStatus());
  return PAUSE;
}

static int Questionnaires() {
  QuestionnaireCommand();
  return PAUSE;
}

static int Voting() {
  VotingBooth();
  return PAUSE;
}

static int Comment() {
  WriteOwnStatus('f');
  CommentCommand();
  WriteOwnStatus(IdleStatus());
  return PAUSE;
}

static int Reply() {
  ReplyCommand();
  return PAUSE;
}

static int Kill() {
  KillCommand();
  return PAUSE;
}

static int Maintenance() {
  MessageBaseMaintenance();
  return PAUSE;
}

/* L, N and Z end with one line end. */
static int LocateFiles() {
  int pause = CommandLocateFiles();
  PrintNewlines(1);
  return pause;
}

static int NewFiles() {
  int pause = CommandNewFiles();
  PrintNewlines(1);
  return pause;
}

static int SearchFiles() {
  int pause = CommandSearchFiles();
  PrintNewlines(1);
  return pause;
}

/* ------------------------------------------------------------ the table */

struct Command {
  const char *words[4]; /* the spellings of the row; unused ones null */
  const char *levelKey; /* key in CommandLevels; null: open to all */
  int (*action)();
  int quietRefusal; /* a caller below the level sees only the pause */
};

/* In the order the words are compared. */
static const Command COMMAND_TABLE[] = {
    {{"A"}, "J", MainBoard, 0},
    {{"BI"}, "BI", CommandBidirectional, 0},
    {{"BB"}, "BB", CommandBbsList, 0},
    {{"B"}, "B", CommandBulletins, 0},
    {{"CH", "NO", "CHAT", "NODE"}, "CH", CommandNodeChat, 0},
    {{"C"}, nullptr, TerminalType, 0},
    {{"DO", "OP", "DOOR", "OPEN"}, "DO", CommandDoors, 0},
    {{"D"}, "D", CommandDownload, 0},
    {{"ED"}, "ED", CommandEditFile, 0},
    {{"E"}, "E", Enter, 0},
    {{"FL"}, "FL", CommandFlagFiles, 0},
    {{"F"}, "F", CommandListFiles, 0},
    {{"G"}, "G", GoodbyeCommand, 0},
    {{"I"}, "I", CommandWelcomeNews, 0},
    {{"J"}, "J", Join, 0},
    {{"K"}, "K", Kill, 0},
    {{"L"}, "L", LocateFiles, 0},
    {{"M"}, "M", CommandScanSelection, 0},
    {{"?"}, nullptr, Help, 0},
    {{"N"}, "N", NewFiles, 0},
    {{"O"}, "O", Comment, 0},
    {{"P"}, "P", PageForRemoteCallers, 0},
    {{"Q"}, "Q", Questionnaires, 0},
    {{"RE"}, "RE", Reply, 0},
    {{"R"}, "R", Read, 0},
    {{"S"}, "S", Scan, 0},
    {{"TI"}, "TI", TimeBank, 0},
    {{"T"}, nullptr, DefaultProtocol, 0},
    {{"US"}, "US", CommandUserList, 0},
    {{"U"}, "U", CommandUpload, 0},
    {{"VI"}, "VI", CommandViewFile, 0},
    {{"V"}, "V", Voting, 0},
    {{"WH", "WHO"}, "WH", WhoIsOnLine, 0},
    {{"W"}, "M", CommandUserSettings, 0},
    {{"X"}, "X", ExpertToggle, 0},
    {{"Y"}, "Y", YourMail, 0},
    {{"Z"}, "Z", SearchFiles, 0},
    {{"11"}, "11", CommandDropNode, 0},
    {{"10"}, "10", CommandSearchCallerLog, 0},
    {{"1"}, "1", CommandViewCallerLog, 0},
    {{"2"}, "2", CommandDos, 0},
    {{"3"}, "3", Maintenance, 0},
    {{"4"}, "4", CommandViewTextFile, 0},
    {{"5"}, "5", PageBellToggle, 0},
    {{"6"}, "6", NotProvided, 1},
    {{"7"}, "7", RemoteDosForRemoteCallers, 1},
    {{"8"}, "8", CommandLogOffNode, 0},
    {{"9"}, "9", QuickUserEditor, 0},
};

static const Command *FindCommand(const std::string &word) {
  for (const Command &c : COMMAND_TABLE)
    for (const char *w : c.words)
      if (w && word == w) return &c;
  return nullptr;
}

/* ------------------------------------------------------------- the loop */

static void EndOfCommandPause() {
  if (!Caller.User.ExpertMode) PressAnyKey();
}

/* Run a found command: its security check, its action, its pause. */
static void RunCommand(const Command &c) {
  if (c.levelKey && Caller.User.SecurityLevel < CommandLevel(c.levelKey)) {
    if (c.quietRefusal) {
      EndOfCommandPause();
      return;
    }
    PrintNewlines(1);
    SetColor(COLOR_RED);
    Print(2, "Insufficient Security for Command!");
    return;
  }
  if (c.action() == PAUSE) EndOfCommandPause();
}

void DispatchOneCommand() {
  CommandPrompt();
  const Command *c = FindCommand(UpperText(Term.InputWords[0]));
  if (c) {
    RunCommand(*c);
    return;
  }
  if (CommandDoorByName(Term.InputBuffer)) return;
  ShowInvalidCommand();
}

void CommandDispatcher() {
  Caller.FullyLoggedOn = 1; /* the sysop's lock-out and user edit need it */
  for (;;) DispatchOneCommand();
}

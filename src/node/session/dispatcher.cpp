/*
** dispatcher.cpp -- CommandDispatcher and the command table.  See
** dispatcher.h.
**
** The table is data: the words of a row, the key of its level in
** CommandLevels (none for C, T and ?), and its action.  An action returns
** PAUSE when the end-of-command pause follows and NO_PAUSE when it does
** not.  Every action is its feature's own operation, in the feature's
** folder: the ones that decide the pause return it (the file area's in
** files/filecommands.h, the sysop's editors in sysop/), the others are
** followed by it (ThenPause).
*/
#include "session/dispatcher.h"

#include <string>

#include "call/state.h"
#include "conference/conference.h"
#include "display/prompts.h"
#include "doors/doors.h"
#include "doors/dosshell.h"
#include "files/filecommands.h"
#include "files/protocols.h"
#include "info/bbslist.h"
#include "info/bulletins.h"
#include "info/callerlogview.h"
#include "info/questionnaire.h"
#include "info/viewers.h"
#include "info/voting.h"
#include "lifecycle/logoff.h"
#include "lifecycle/timelimits.h"
#include "messages/comment.h"
#include "messages/entry.h"
#include "messages/maintenance.h"
#include "messages/reader.h"
#include "multinode/chat.h"
#include "multinode/nodecommands.h"
#include "multinode/nodelist.h"
#include "offline/offline.h"
#include "platform/text.h"
#include "records/config.h"
#include "sysop/page.h"
#include "sysop/quickfile.h"
#include "sysop/useredit.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/settings.h"
#include "users/usercommands.h"

enum CommandEnd { NO_PAUSE = 0, PAUSE = 1 };

/* Red "Invalid Command Selection!" and two line ends: the answer to a
** word that is no command. */
static void ShowInvalidCommand() {
  SetColor(COLOR_RED);
  Print(2, "Invalid Command Selection!");
}

/* -------------------------------------------------- the commands here */

/* A feature's operation that is its whole command, the end-of-command
** pause after it. */
template <void (*Operation)()>
static int ThenPause() {
  Operation();
  return PAUSE;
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
    {{"A"}, "J", ThenPause<MainBoardCommand>, 0},
    {{"BI"}, "BI", CommandBidirectional, 0},
    {{"BB"}, "BB", ThenPause<BbsListCommand>, 0},
    {{"B"}, "B", ThenPause<ViewBulletins>, 0},
    {{"CH", "NO", "CHAT", "NODE"}, "CH", ThenPause<EnterNodeChat>, 0},
    {{"C"}, nullptr, ThenPause<TerminalTypeCommand>, 0},
    {{"DO", "OP", "DOOR", "OPEN"}, "DO", CommandDoors, 0},
    {{"D"}, "D", CommandDownload, 0},
    {{"ED"}, "ED", CommandEditFile, 0},
    {{"E"}, "E", ThenPause<EnterCommand>, 0},
    {{"FL"}, "FL", CommandFlagFiles, 0},
    {{"F"}, "F", CommandListFiles, 0},
    {{"G"}, "G", ThenPause<Goodbye>, 0},
    {{"I"}, "I", ThenPause<ViewWelcomeOrNews>, 0},
    {{"J"}, "J", ThenPause<JoinCommand>, 0},
    {{"K"}, "K", ThenPause<KillCommand>, 0},
    {{"L"}, "L", CommandLocateFiles, 0},
    {{"M"}, "M", CommandScanSelection, 0},
    {{"?"}, nullptr, HelpCommand, 0},
    {{"N"}, "N", CommandNewFiles, 0},
    {{"O"}, "O", ThenPause<CommentCommand>, 0},
    {{"P"}, "P", ThenPause<PageSysopCommand>, 0},
    {{"QWK"}, "QWK", CommandOfflineMail, 0},
    {{"Q"}, "Q", ThenPause<QuestionnaireCommand>, 0},
    {{"RE"}, "RE", ThenPause<ReplyCommand>, 0},
    {{"R"}, "R", ThenPause<ReadCommand>, 0},
    {{"S"}, "S", ThenPause<ScanCommand>, 0},
    {{"TI"}, "TI", ThenPause<TimeBankCommand>, 0},
    {{"T"}, nullptr, ThenPause<DefaultProtocolCommand>, 0},
    {{"US"}, "US", CommandUserList, 0},
    {{"U"}, "U", CommandUpload, 0},
    {{"VI"}, "VI", CommandViewFile, 0},
    {{"V"}, "V", ThenPause<VotingBooth>, 0},
    {{"WH", "WHO"}, "WH", ThenPause<WhoIsOnLineCommand>, 0},
    {{"W"}, "M", CommandUserSettings, 0},
    {{"X"}, "X", ThenPause<ExpertModeCommand>, 0},
    {{"Y"}, "Y", ThenPause<YourMailCommand>, 0},
    {{"Z"}, "Z", CommandSearchFiles, 0},
    {{"11"}, "11", ThenPause<DropNodeToDos>, 0},
    {{"10"}, "10", ThenPause<SearchCallerLog>, 0},
    {{"1"}, "1", ThenPause<ViewCallerLog>, 0},
    {{"2"}, "2", CommandDos, 0},
    {{"3"}, "3", ThenPause<MessageBaseMaintenance>, 0},
    {{"4"}, "4", ThenPause<ViewTextFile>, 0},
    {{"5"}, "5", ThenPause<PageBellCommand>, 0},
    {{"6"}, "6", QuickFileEditor, 1},
    {{"7"}, "7", CommandRemoteDos, 1},
    {{"8"}, "8", ThenPause<LogOffNode>, 0},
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

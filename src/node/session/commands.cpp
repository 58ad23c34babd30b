/*
** commands.cpp -- the main-menu commands of commands.h that hand over to
** another feature's operation; each is followed by the end-of-command
** pause.
*/
#include "session/commands.h"

#include "call/state.h"
#include "info/bbslist.h"
#include "info/bulletins.h"
#include "info/callerlogview.h"
#include "info/viewers.h"
#include "messages/comment.h"
#include "multinode/chat.h"
#include "multinode/nodecommands.h"
#include "sysop/page.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
int CommandBulletins() {
  ViewBulletins();
  return 1;
}
int CommandBbsList() {
  BbsListCommand();
  return 1;
}
int CommandNodeChat() {
  EnterNodeChat();
  return 1;
}
int CommandWelcomeNews() {
  ViewWelcomeOrNews();
  return 1;
}
int CommandDropNode() {
  DropNodeToDos();
  return 1;
}
int CommandSearchCallerLog() {
  SearchCallerLog();
  return 1;
}
int CommandViewCallerLog() {
  ViewCallerLog();
  return 1;
}
int CommandViewTextFile() {
  ViewTextFile();
  return 1;
}
int CommandLogOffNode() {
  LogOffNode();
  return 1;
}

/* P: a normal page; one that found no sysop ("Try Leaving a Message")
** offers the message.  The end-of-command pause follows. */
int CommandPageSysop() {
  PageSysop(PAGE_MODE_NORMAL);
  int state = Term.PageState;
  if (state != PAGE_ANSWERED && state != PAGE_ABORTED) {
    SetColor(COLOR_GREEN);
    AskYesNo("Leave a Message for the SysOp", "Y");
    if (!Term.AnsweredNo) CommentToSysop("");
  }
  return 1;
}

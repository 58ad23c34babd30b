/*
** commands.cpp -- the main-menu commands of commands.h that hand over to
** another feature's operation; each is followed by the end-of-command
** pause.
*/
#include "session/commands.h"

#include "info/bbslist.h"
#include "info/bulletins.h"
#include "info/callerlogview.h"
#include "info/viewers.h"
#include "multinode/chat.h"
#include "multinode/nodecommands.h"
#include "terminal/page.h"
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

/* P: a normal page; the end-of-command pause follows. */
int CommandPageSysop() {
  PageSysop(PAGE_MODE_NORMAL);
  return 1;
}

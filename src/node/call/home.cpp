/*
** home.cpp -- the node's home directory.
*/
#include "call/home.h"

#include "platform/dos.h"

std::string HomeDirectory;

void ReturnHome() { ChangeDirectory(HomeDirectory); }

/*
** hooks.cpp -- what the file area hands to lower layers at start-up: the
** More prompt's (F)lag Files and (V)iew File dialogues.
*/
#include "display/more.h"
#include "files/batch.h"
#include "files/filearea.h"
#include "files/view.h"

void InstallFileAreaHooks() { SetMoreFileDialogues(FlagFilesDialogue, ViewFileDialogue); }

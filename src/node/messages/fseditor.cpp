/*
** fseditor.cpp -- the full-screen editor (editor.h).  Until it is built
** here, ANSI callers who ask for it get the line editor.
*/
#include "messages/editor.h"

void RunFullScreenEditor(const EditorContext &ctx) { RunLineEditor(ctx); }

#include "messages/editor.h"
void RunFullScreenEditor(const EditorContext &ctx) { RunLineEditor(ctx); }

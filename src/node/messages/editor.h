/*
** editor.h -- the two editors of a message's text and what they share.
**
** Both edit Editor.MessageLines (lines 1-150, at most 72 characters
** each; slot 0 unused) and return when the writer is done.  The line
** editor (lineeditor.cpp) serves every terminal; the full-screen editor
** (fseditor.cpp) ANSI callers who want it.
*/
#ifndef TARN_NODE_MESSAGES_EDITOR_H
#define TARN_NODE_MESSAGES_EDITOR_H

#include <string>
#include <vector>

#include "messages/msgstore.h"
#include "terminal/termstate.h"

/* What the editors show and may quote. */
struct EditorContext {
  std::string To, Subject;
  int Private = 0;
  bool HasPassword = false;
  const StoredMessage *Original = nullptr; /* quoting allowed when set */
};

/* How the line editor ended. */
enum EditorEnd { EDITOR_ABORT = 0, EDITOR_SAVE = 1 };

/* The line editor: numbered lines with word wrap, then its commands
** (save, abort, continue, list, edit, delete, insert, quote, help). */
int RunLineEditor(const EditorContext &ctx);

/* The full-screen editor; returns when the writer presses Esc, with the
** text in MessageLines. */
void RunFullScreenEditor(const EditorContext &ctx);

/* The caller's cursor back where the editor's text cursor stands (the
** sysop's shell uses the bottom line while the editor runs). */
void PositionEditorCursor();

/* The number of the last non-empty line of MessageLines (0: no text). */
int TextLineCount();

/* Clear MessageLines. */
void ClearMessageLines();

/* MessageLines 1 ... TextLineCount as a message's lines. */
std::vector<std::string> MessageLinesText();

/* Put lines into MessageLines (at most 150, each cut to 72). */
void LoadMessageLines(const std::vector<std::string> &lines);

/* The quoted form of lines first..last (1-based) of the original. */
std::vector<std::string> QuoteLines(const StoredMessage &original, int first, int last);

/* Ask which lines of the original to quote: lists them, asks the first
** and last line.  false when the writer gave none. */
bool AskQuoteRange(const StoredMessage &original, int *first, int *last);

/* Insert lines into MessageLines before line at (lines pushed past 150
** are lost). */
void InsertMessageLines(int at, const std::vector<std::string> &lines);

#endif

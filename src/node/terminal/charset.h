/*
** charset.h -- the caller's character set.  The node keeps every text in
** code page 437; a node whose callers use UTF-8 terminals (CallerCharset
** "utf8") translates what it sends them to UTF-8 and what they type back
** to code page 437.  The local console always works in code page 437.
**
** Invariants:
**   1. Only the call is translated: while the node waits for calls (modem
**      commands and result lines) bytes pass unchanged.
**   2. Bytes below 80h pass unchanged both ways, so ANSI sequences and
**      control keys are never touched.
**   3. A UTF-8 character cut between two reads is held until it is whole.
**   4. Nothing a caller types is kept as other letters than he typed: a
**      byte that is not UTF-8, and a character code page 437 has no form
**      for, each come in as one '?' (counted), never as the code page 437
**      letters its bytes would be.  The 7E1 terminal's CR passes.
*/
#ifndef TARN_NODE_TERMINAL_CHARSET_H
#define TARN_NODE_TERMINAL_CHARSET_H

#include <cstdint>
#include <string>

/* True while the call's text is translated. */
bool CallerUsesUtf8();

/* A code page 437 text in the form the caller's terminal takes. */
std::string TextForCaller(const std::string &text);

/* A byte from the caller's line: the keys it completes are queued. */
void FeedCallerByte(uint8_t b);
bool CallerKeyQueued();
int TakeCallerKey(); /* the oldest queued key, or -1 */

/* The '?' put for what a caller typed that has no code page 437 form, so
** far in the run (a prompt that must refuse them compares the counts). */
unsigned CallerCharactersReplaced();

/* Forget queued keys and any character under way (purge, tests). */
void ResetCallerInput();

#endif

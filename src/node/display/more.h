/*
** more.h -- the More prompt: after each line of long output, stop when
** the caller's page is full and ask whether to go on.
**
** The prompt reads "More: (Y)es" followed by ", (N)o" while breaks are
** allowed, ", (C)ontinuous", and ", (R)edisplay" while the display file
** offers it (OfferRedisplay), then "? ".  The file-area options (F)lag
** Files and (V)iew File join the prompt (before (R)edisplay) when the file
** area has installed its dialogues (SetMoreFileDialogues) and the caller's
** level reaches that of FL or VI; otherwise F and V count as Yes.
**
** Invariants:
**   1. A page of PageLength lines holds PageLength - 2 counted lines and
**      the prompt; PageLength 0 (continuous) or MoreOff never prompts and
**      keeps LineCount at 0.
**   2. ForceMore is one-shot: it prompts at the next call whatever the
**      count, and is cleared there.
**   3. Every answer wipes the prompt line (ClearLine 75) and leaves the
**      colour white.
*/
#ifndef TARN_NODE_DISPLAY_MORE_H
#define TARN_NODE_DISPLAY_MORE_H

/* Called after a line was shown and counted: 1 when the caller answered
** No (stop the output), 0 to go on.  (C)ontinuous sets MoreOff;
** (R)edisplay sets RedisplayRequested. */
int MorePrompt();

/* The file area's dialogues behind (F)lag Files (called with 1: from a More
** prompt) and (V)iew File; null leaves the option out.  Start-up installs
** them. */
void SetMoreFileDialogues(void (*flag)(int fromMore), void (*view)());

#endif

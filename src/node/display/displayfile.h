/*
** displayfile.h -- showing a display file line by line through Print,
** with its variants, More prompts and breaks; the one-display options
** and the colour filter for black-and-white ANSI callers.
**
** Every line goes through Print, so it gets the macros and control codes
** ("$CLS$", "$MORE$", "$MOREOFF$", "$MOREON$", "$BREAKOFF$", "$BREAKON$",
** "$ANYKEY$") on its way.  Files are read as DOS text: CR LF or LF line
** ends, a Ctrl-Z ends the text (what follows it, such as an art tool's
** record, is never shown), lines are read 255 characters at a time.
**
** Invariants:
**   1. However DisplayFile ends, except to start the same file again for a
**      redisplay, it ends through ResetDisplayFlags: the one-display
**      options (NoGraphicsVariant, NoSecurityVariant, MoreOff, a cleared
**      BreakAllowed, TimeCheckSuspended) last one display.
**   2. LineCount restarts at 0 with each file (and each redisplay).
**   3. The file is closed on every way out, including a call that ends in
**      the middle of the display.
*/
#ifndef TARN_NODE_DISPLAY_DISPLAYFILE_H
#define TARN_NODE_DISPLAY_DISPLAYFILE_H

#include <string>

/* The longest piece of a line shown at once. */
constexpr int DISPLAY_LINE_MAX = 255;

/* Show the file name (without variant suffixes): 0 when shown to its end
** (or found but not readable: nothing shown), 1 when no file exists or the
** caller stopped it (Ctrl-X or No at the More prompt while breaks are
** allowed). */
int DisplayFile(const std::string &name);

/* End the one-display options: NoGraphicsVariant, NoSecurityVariant,
** MoreOff and TimeCheckSuspended cleared, BreakAllowed set. */
void ResetDisplayFlags();

/* Remove every ANSI colour sequence (ESC '[' digits and ';' 'm') from
** *line; other ESC sequences stay. */
void StripColor(std::string *line);

#endif

/*
** output.h -- the output channel: everything the node shows goes to the
** caller's line and to the local console at once through these.
**
** Print is also the heartbeat while the node talks: each call runs the
** time check, looks at the node notices at the configured interval,
** watches the carrier, performs a sysop key pressed meanwhile, keeps the
** sysop's ordinary keys for the next input, and refreshes the status
** lines every 5 seconds.  It may therefore not return: the call can end
** inside it.
**
** During a local log-on nothing reaches the serial line.  Colours go only
** to colour ANSI callers (and then to the console too).
*/
#ifndef TARN_NODE_TERMINAL_OUTPUT_H
#define TARN_NODE_TERMINAL_OUTPUT_H

#include <string>

/* The colours of SetColor: all but NORMAL the bright form. */
enum TextColor {
  COLOR_RED,     /* "\x1b[31;1m" errors, warnings */
  COLOR_GREEN,   /* "\x1b[32;1m" questions */
  COLOR_YELLOW,  /* "\x1b[33;1m" headings, the More prompt */
  COLOR_BLUE,    /* "\x1b[34;1m" */
  COLOR_MAGENTA, /* "\x1b[35;1m" "(Wait)" */
  COLOR_CYAN,    /* "\x1b[36;1m" input brackets, page messages */
  COLOR_WHITE,   /* "\x1b[37;1m" what the caller types, defaults */
  COLOR_NORMAL,  /* "\x1b[0m" after a display file */
};

/* Show text (substitutions made) to both sinks, then newlines CR LF pairs
** (a negative count is 0).  See the file comment for what else it does. */
void Print(int newlines, const std::string &text);

/* Print without any substitution, control characters passed on as they
** are: for text that callers or other tools wrote (names, cities, file
** names), which must never act as a macro. */
void PrintPassingControls(int newlines, const std::string &text);

/* Print without any substitution and each control character (below 32,
** and DEL) shown as a blank (ControlsAsBlanks): for text from a data file
** or a caller that may hold anything (a BBS listing entry, a caller log
** line, a message line). */
void PrintBlankingControls(int newlines, const std::string &text);

/* n times CR LF to both sinks; nothing for n < 1. */
void PrintNewlines(int n);

/* The colour's sequence to both sinks, only for colour ANSI callers. */
void SetColor(TextColor colour);

/* The colour SetColor was last given (for every terminal type). */
TextColor CurrentColor();

/* Form feed to the caller, "\x1b[2J" to the console. */
void ClearScreen();

/* Blank the cursor's line and go to its start; width is what was printed
** there (for non-ANSI callers, who get that many blanks). */
void ClearLine(int width);

/* n times backspace, blank, backspace to both sinks. */
void EraseChars(int n);

/* n copies of ch into *dest; a negative n is fatal. */
void MakeFill(std::string *dest, int n, char ch);

/* A text to both sinks as it is: the caller (unless a local log-on) and the
** console.  No substitution and none of Print's checks. */
void SendBoth(const std::string &text);

/* The columns of the caller's window: what his terminal reported (40 to
** 255), else 80; 80 in a local log-on.  Lines the caller types keep on a
** narrower window the margin they have on 80 columns. */
int CallerScreenWidth();

/* The bell: to the caller, and on the local console when the beeps are
** on (the banner, a wrong password, the idle warning). */
void RingBell();

/* The sequence SetColor sends for a colour. */
const char *ColorSequence(TextColor colour);

/* True for a caller with an ANSI terminal, colour or black-and-white
** (cursor moves and line clearing work; colours only for colour). */
bool AnsiCaller();

#endif

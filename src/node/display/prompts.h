/*
** prompts.h -- the command prompt with the conference's menus, and the
** help prompt with the help files of the commands.
**
** The menus are the conference's MenuFile and, for callers at or above
** SysopMenuLevel, its SysopMenuFile first; both are shown without More
** prompts.  A sysop menu that is missing or stopped by the caller also
** skips the regular menu.
**
** Help files are named HelpPathPrefix followed by the command's name.  The
** name comes from what the caller types, so only letters and digits are
** taken into the path: a name with anything else ("../x", "\x", "G.")
** names no help file and shows nothing, so a caller can never reach a file
** outside the help files.
*/
#ifndef TARN_NODE_DISPLAY_PROMPTS_H
#define TARN_NODE_DISPLAY_PROMPTS_H

#include <string>

/* Show the menus (unless ExpertMode), then "(%d mins left) %s (%d)
** Conference Command? " until a non-empty line is typed.  InputWords and
** WordCount hold its words as typed, CommandLine the line as typed, and
** InputBuffer the line in capitals. */
void CommandPrompt();

/* Show the menus and ask for the command to explain: 1 when the sysop
** menu was not shown whole (nothing is asked then), else 0. */
int HelpPrompt();

/* ?: the help prompt; 1 when the end-of-command pause follows (the menus
** were shown whole), else 0. */
int HelpCommand();

/* Show the help file of one command (its variants apply).  "OE" is the
** full-screen editor's own help, shown without a line end before it. */
void ShowCommandHelp(const std::string &name);

/* True when a command name may be taken into a help file's name: letters
** and digits only, and at least one. */
bool HelpNameAllowed(const std::string &name);

#endif

/*
** useradd.h -- tarnsetup user: the sysop's own account (or any caller's)
** made or changed from the shell, on a system whose nodes may be running.
**
**   tarnsetup user DIR NAME [--level N] [--password] [--password-stdin]
**
** A name that is not in the user file gets the record a registration at a
** node would give it: the same start values, the conferences of
** DefaultConferenceFlags, the level of --level or the system's sysop
** level, and a password asked twice on the terminal (or one line of
** standard input with --password-stdin).  A name that is there gets the
** new level and/or a new password, and the change is reported.
**
** The system's sysop level is the highest of the description's security
** levels ([[level]]) and every node's SysopMenuLevel and ExitCommandLevel
** (for a system without a description: those of node1/TARN.DAT and the
** levels of its limits file), so the sysop has limits of his own, the
** sysop menu and G X.  Command levels are left out: a sysop who shuts a
** command with a level nobody has does not mean the sysop to have it.
**
** Invariants:
**   1. A name is taken as the node's name prompt takes it: code page 437,
**      upper case, ';' a blank, "ALL" refused, two words unless every node
**      allows one-word names, at most 25 characters.  A name the prompt
**      could not produce is refused, so every record made here is one a
**      caller can log on to.
**   2. The password is stored only hashed (SetUserPassword), and it is
**      never printed, logged or put in a message.
**   3. Safe beside running nodes: a new record is claimed under the user
**      file's claim lock (ClaimNewUserRecord) and indexed under the index
**      lock (AppendUserIndex); a name that a node shows on line (logged
**      on, in a door, or typed at the name prompt and registering) is
**      refused, because that node writes its own copy of the record back
**      at the end of the call.
**   4. Every refusal leaves the user file and the index as they were.
*/
#ifndef TARN_TOOLS_TARNSETUP_USERADD_H
#define TARN_TOOLS_TARNSETUP_USERADD_H

#include <string>

/* The arguments after "user".  Exit status: 0 done, 1 refused (nothing
** written), 2 the command line was wrong. */
int UserCommand(int argc, char **argv);

/* The line init prints after building dir: how to make the sysop's
** account with setup (this program as the sysop runs it), with the
** description's SysopName when callers can log on with it.  Empty when
** the system cannot be read. */
std::string SysopAccountHint(const std::string &dir, const std::string &setup);

/* init on a terminal: ask the sysop's name and make his account as the
** user command does, asking again after a refusal.  0 when it was made,
** 1 when the sysop left it for later (an empty line or end of input). */
int AskSysopAccount(const std::string &dir);

/* Name rules (invariant 1): the name as the user file holds it, from a
** name typed in UTF-8.  0 and *name, or -1 with *problem. */
int UserNameFromTyped(const std::string &typed, bool twoWords, std::string *name, std::string *problem);

#endif

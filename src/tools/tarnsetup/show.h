/*
** show.h -- tarnsetup show: any binary file of a system as readable text.
**
** The kind of a file is told by its name (USERS.DAT, NODEINFO.DAT,
** CNAMES.DAT, ...) and, failing that, by its size; the sysop can name it.
** Every record is decoded field by field with the system's own decoders.
** What is shown is safe for a terminal whatever the bytes: texts are
** code page 437 turned into UTF-8 with control bytes written as \xNN, and
** no password is ever shown: a password field reads "(set)" or "(none)".
*/
#ifndef TARN_TOOLS_TARNSETUP_SHOW_H
#define TARN_TOOLS_TARNSETUP_SHOW_H

#include <cstdint>
#include <string>

/* The kinds, as named on the command line (--kind KIND), separated by
** blanks. */
std::string ShowKindNames();

/* The kind of the file at path of the given size, from its name or its
** size; "" when it cannot be told (*why then says what it could be). */
std::string GuessFileKind(const std::string &path, int64_t size, std::string *why);

/* The text of bytes read as a file of kind.  Never fails: a record that is
** short or strange is shown as what it holds. */
std::string ShowBytes(const std::string &kind, const std::string &name, const std::string &bytes);

/* Read path and show it (kind "" = guess).  0, or -1 with *error. */
int ShowFile(const std::string &path, const std::string &kind, std::string *out, std::string *error);

#endif

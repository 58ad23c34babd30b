/*
** addfile.h -- tarnsetup addfile: one file joins a file directory of a
** running system, with its description, as a caller's upload would.
**
**   tarnsetup addfile DIR DIRID FILE [--free] [LINE...]
**
** FILE is a file already in the directory's folder, named as the file
** base names files (NAME.EXT, upper case, at most 8 and 3 characters), or
** the path of a file elsewhere, which is copied into the folder under the
** name the node would give an upload of it.  The LINEs (at most five, 45
** characters each) are its description.
**
** Invariants:
**   1. The record and its index entry are written by AddFileBaseRecord,
**      under the file base's lock the nodes' uploads take, so it is safe
**      while nodes run: a file of the same name that a node received
**      meanwhile (or a second addfile) is seen and refused.
**   2. Every refusal leaves the folder, the file base and the index as
**      they were: a copy is made under a private name and linked into
**      place only when nothing of that name is there, and taken back out
**      when the file base refuses the name.
*/
#ifndef TARN_TOOLS_TARNSETUP_ADDFILE_H
#define TARN_TOOLS_TARNSETUP_ADDFILE_H

/* The addfile command, argv after "addfile": 0 added, 1 refused (with the
** reason on standard error), 2 the command line was wrong. */
int AddFileCommand(int argc, char **argv);

#endif

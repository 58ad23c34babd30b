/*
** setaside.h -- files that must leave a directory at once, and whose
** space may be given back after the program is done.
**
** Deleting a file hands its blocks back to the file system.  On some
** disks (a virtual disk whose file system gives freed blocks back to the
** host as they are freed) that costs a hundred times more than taking
** the file's name away.  A program that clears thousands of files out of
** a directory while others wait on it sets them aside instead: each is
** renamed into a hidden folder of its own directory (SET_ASIDE_FOLDER;
** the same file system, so the rename is one step), and once the program
** is done one background process at low priority deletes what that
** folder holds, and the folder.
**
** Invariants:
**   1. A file set aside is gone from its directory as soon as the call
**      returns: no later search of the directory finds it.
**   2. Whatever lies in a set-aside folder is only ever deleted, by any
**      remover (a later run takes what an earlier one left).  Nothing is
**      ever read back out of it.
**   3. The remover holds no descriptor of the program that started it, so
**      no lock that program held outlives it.
*/
#ifndef TARN_PLATFORM_SETASIDE_H
#define TARN_PLATFORM_SETASIDE_H

#include <string>

/* The hidden folder, in the directory of the files set aside. */
constexpr const char *SET_ASIDE_FOLDER = ".set-aside";

/* Take the file at realPath (a path on this disk) out of its directory:
** into the set-aside folder, or deleted at once where that folder cannot
** be made or the rename fails.  0 once the file is gone from its place,
** -1 when it is still there. */
int FileSetAside(const std::string &realPath);

/* Start the background deletion of what the set-aside folder of
** realDirectory holds (nothing when there is no such folder).  The caller
** does not wait for it. */
void DeleteSetAsideFiles(const std::string &realDirectory);

#endif

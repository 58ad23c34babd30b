/*
** viewers.h -- the two small viewers: the system welcome file or the
** conference news again (command I), and any text file by its path
** (command 4, the sysop's file viewer).
**
** Invariant: ViewTextFile shows nothing to a caller below the level of
** command 4, whoever calls it; the path a caller types is only ever
** shown through PrintBlankingControls, never read for macros or control
** codes.
*/
#ifndef TARN_NODE_INFO_VIEWERS_H
#define TARN_NODE_INFO_VIEWERS_H

/* View: (W)elcome or (N)ews, from the command line ("I W") or the
** question. */
void ViewWelcomeOrNews();

/* Show a text file named by its full path, from the command line ("4
** /home/bbs/notes.txt") or the question, exactly as named: no graphics or
** level variants.  The path is taken in upper case; the disk's names are
** matched without regard to case. */
void ViewTextFile();

#endif

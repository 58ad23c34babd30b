/*
** checklocks.h -- tarnsetup check-locks DIR: whether the file system under
** the system's data directory keeps every lock the board relies on, run
** on two machines at once against the one shared directory.
*/
#ifndef TARN_TOOLS_TARNSETUP_CHECKLOCKS_H
#define TARN_TOOLS_TARNSETUP_CHECKLOCKS_H

/* tarnsetup check-locks DIR [--wait SECONDS]: argv without the command
** word.  0 when every lock held, 1 when one failed (each is named), 2 for
** a usage mistake. */
int CheckLocksCommand(int argc, char **argv);

#endif

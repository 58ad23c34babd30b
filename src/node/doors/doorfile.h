/*
** doorfile.h -- TARN.SYS: the state of a call written before a door or
** remote DOS, and the restore when the node comes back.
*/
#ifndef TARN_NODE_DOORS_DOORFILE_H
#define TARN_NODE_DOORS_DOORFILE_H

/* The door information file, in the node's directory. */
extern const char *const DOOR_FILE_NAME; /* "TARN.SYS" */

/* Restore the call from TARN.SYS at start-up; the caller then goes
** straight to the command dispatcher. */
void RestoreFromDoorFile();

#endif

/*
** doorfile.h -- TARN.SYS: the state of a call written before a door or
** remote DOS, taken back when the program ends (shell mode), and the
** restore when the node comes back from it (exit mode).
**
** The layout is records/door_info.h.  Invariants:
**   1. TARN.SYS exists from the moment an external program is about to
**      start until the node has taken the call back: in shell mode it is
**      deleted when the program ends, in exit mode by the restarted node
**      after reading it.  Its presence at start-up is what says that a
**      caller is coming back.
**   2. The file is written whole or not at all: everything is gathered
**      first (the time check included, which may end the call), then the
**      2,855 bytes are written in one go.
**   3. What the restore takes from the file is checked before it counts:
**      a file too short to hold the restore part, or one that names a user
**      record the user file does not hold (or holds for another name),
**      restores nothing.
**   4. The caller's password never leaves the user file: the copy of the
**      record in the information part has its password field blank.
*/
#ifndef TARN_NODE_DOORS_DOORFILE_H
#define TARN_NODE_DOORS_DOORFILE_H

/* The door information file, in the node's directory. */
extern const char *const DOOR_FILE_NAME; /* "TARN.SYS" */

/* Write TARN.SYS for the call as it stands.  0, or -1 when the file
** cannot be created or written (nothing usable is left behind then). */
int WriteDoorInfoFile();

/* Start-up with TARN.SYS present: restore the call from it and delete it.
** 0 when the call is restored (the caller goes straight to the command
** dispatcher); -1 when the file restores nothing (it is deleted, the
** reason logged, and the node starts as without it).  A caller whose
** record cannot be read is told so and the call ends inside. */
int RestoreFromDoorInfoFile();

/* Shell mode, after the program: take over what external programs may
** change while the caller is away (the ratios, the daily download
** allowance and the seconds used before this call in TARN.SYS; the
** caller's record in the user file), then delete TARN.SYS. */
void TakeBackDoorInfoFile();

#endif

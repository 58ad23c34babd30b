/*
** doors.h -- the doors of the current conference: the list, the choice of
** a door by number or name, its security level and password, and opening
** it (TARN.SYS, RUNDOOR.BAT, then shell mode or exit mode).
**
** The door data file is the current conference's DoorDataFile, a flat
** file of DoorRecords (records/door_record.h) that only the sysop's tools
** write; the node reads it deny-none.
**
** Invariants:
**   1. Unless the checks are skipped (the logon door of a level), a door
**      opens only for a caller whose level reaches its Security and who
**      gave its password; a refusal is logged.
**   2. A door's command line is the sysop's, taken from the door data file
**      and written into RUNDOOR.BAT as it stands; the caller only chooses
**      which door.
**   3. A door that cannot be prepared (TARN.SYS or RUNDOOR.BAT cannot be
**      written) is not started: the caller is told, the node record and
**      the door count are as before.
**   4. Finding a door by name reaches no further than the door command's
**      level: a caller below it cannot open doors by typing their names.
*/
#ifndef TARN_NODE_DOORS_DOORS_H
#define TARN_NODE_DOORS_DOORS_H

#include <cstdint>
#include <string>

#include "platform/files.h"

/* The door being opened, and what TARN.SYS carried. */
struct DoorState {
  int32_t DoorNumber = 0;  /* number of the door being opened */
  std::string DoorCarried; /* TARN.SYS bytes no feature uses (marks,
                           ** session block and byte), as the file
                           ** the call was restored from held them */
};

extern DoorState Doors;

/* Open a door.  number 0: the caller chooses (from the command line or the
** question).  skipChecks: no level or password check and no message for a
** number out of range (the logon door). */
void OpenDoor(int32_t number, bool skipChecks);

/* The 1-based number of the first door in the open door data file whose
** name holds text, in any letter case; 0 when none does.  Reads the file
** from its start. */
int32_t FindDoorByName(DosFile *doorFile, const std::string &text);

/* The door of the caller's level at logon (Caller.LogonDoorNumber):
** opened as OpenDoor does with skipChecks. */
void RunLogonDoor(int door);

/* The main-menu command DO (OP, DOOR, OPEN) with no door chosen; 1 when
** the end-of-command pause follows. */
int CommandDoors();

/* A word that is no command: run the door of the current conference
** whose name is the whole line.  1 when a door ran, 0 when there is none
** of that name (the dispatcher then answers "Invalid Command Selection!"). */
int CommandDoorByName(const std::string &line);

#endif

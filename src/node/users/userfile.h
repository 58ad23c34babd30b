/*
** userfile.h -- the caller's record in the open user file: find, load,
** save, and a new user's record number.
**
** The node keeps the user file open for the whole run (DataFiles.UserFile)
** and the caller's record in Caller.User, with its three conference
** bit maps expanded to RegisteredFlags, ScanFlags and
** ExpiredRegisteredFlags.  Invariants:
**   1. Caller.RecordNumber >= 0 only while Caller.User holds
**      that record as LoadUser read it (or as registration made it).
**   2. SaveUser writes nothing while RecordNumber is negative, so a caller
**      who failed his password, or whose record could not be read, leaves
**      the user file as it was.
*/
#ifndef TARN_NODE_USERS_USERFILE_H
#define TARN_NODE_USERS_USERFILE_H

#include <cstdint>
#include <string>

#include "records/user_record.h"

/* The record number of name in the index of UserFileBase, -1 unknown. */
int32_t FindUser(const std::string &name);

/* Record n of the open user file into *u; 0, or -1 (then *u unchanged). */
int ReadUser(int32_t n, UserRecord *u);

/* *u as record n of the open user file; 0 or -1. */
int WriteUser(int32_t n, const UserRecord &u);

/* Read the caller's record (RecordNumber) and take it (TakeUserRecord).
** 0, or -1 when the record cannot be read: RecordNumber is then set to -1
** so that nothing of the call is written to a record it never read. */
int LoadUser();

/* Take u, read from record RecordNumber, as the caller's record: the
** name from FullName, the three bit maps expanded, the node's idle status
** set.  For a caller whose record was read already. */
void TakeUserRecord(const UserRecord &u);

/* FullName = the session's name, pack the flags and write the record at
** RecordNumber, under its record lock, as a read-modify-write: only the
** fields the call changed since the record was read or last saved
** replace the stored ones, so that a writer in between (the sysop's
** quick user edit on another node) keeps its changes, which the session
** takes on.  Nothing when RecordNumber is negative. */
void SaveUser();

/* Read the caller's record again and take it as the session's, right
** after a SaveUser, when another operation of this node has changed the
** stored record (the sysop's quick user edit of his own).  0, or -1 when
** it cannot be read or holds another name (nothing taken). */
int TakeStoredRecord();

/* The session's record as SaveUser would write it (name and packed flags
** taken into Caller.User). */
void PrepareUserForSave();

/* Claim a new user's record number and write the session's record there
** at once (one step no other node can interleave).  Returns the number,
** USER_FILE_FULL when the file holds 1,000,000 records, or -1 when the
** user file could not be locked or written.  RecordNumber is not changed:
** the registration sets it. */
int32_t ClaimNewUserRecord();

/* Register name in its index file for record n; 0 or -1. */
int AppendUserIndex(const std::string &name, int32_t n);

/* The call's three forms of an accepted name (upper case): UserName,
** UserNameMixed and FirstNameMixed. */
void TakeName(const std::string &name);

#endif

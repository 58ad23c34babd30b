/*
** useredit.h -- 9, the sysop's quick user editor: a caller found by name
** or record number, his main fields shown (name, city, level, expiration,
** time and bank, up- and downloads, registrations, the sysop's comment)
** and asked again with their values as defaults, a new password given if
** wanted, and the changes saved.
**
** Invariants:
**   1. Only the fields the sysop changed reach the user file, carried into
**      the record as it is at the moment of the save, under its record
**      lock: an edit is safe while that caller is on line on another node,
**      whose own saves keep the sysop's fields in turn (SaveUser).
**   2. A record that holds another name by the time of the save (or none)
**      is not written.
*/
#ifndef TARN_NODE_SYSOP_USEREDIT_H
#define TARN_NODE_SYSOP_USEREDIT_H

/* The 9 command; the name or number may follow on the command line.
** Returns 1: the end-of-command pause follows. */
int QuickUserEditor();

#endif

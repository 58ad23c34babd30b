/*
** fileedit.h -- the steps of the sysop's edits of the file base that ED
** and the quick file editor (6) share: every directory of the system,
** a record shown, its file moved to another directory, and an edit saved.
*/
#ifndef TARN_NODE_FILES_FILEEDIT_H
#define TARN_NODE_FILES_FILEEDIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "records/filebase_record.h"
#include "records/filedir_record.h"

/* All directories of the system, every conference's. */
std::vector<FileDirRecord> AllFileDirs();

/* The record: name, size, date, directory, uploader, flags, the five
** description lines. */
void ShowFileRecord(const FileBaseRecord &r);

/* Move the record's file on disk to the directory of DirId `to` (never
** over a file of that name there) and set r->DirId: 0, or -1 with the
** reason told.  A record whose file is not on disk just changes DirId. */
int MoveFileToDir(FileBaseRecord *r, const std::vector<FileDirRecord> &all, const std::string &to);

/* Save the edit of record n (read as before) under the file base's lock,
** only the changed fields carried in, and bring its index entry up to
** date; "NAME Saved." or the reason it was not.  0 or -1. */
int SaveFileEdit(int32_t n, const FileBaseRecord &before, FileBaseRecord *r);

#endif

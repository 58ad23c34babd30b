/*
** fileareas.h -- the file areas of a system: the file directory list,
** the directories on disk with the files the description writes, and the
** file base with its name index.
**
** Invariants:
**   1. The file base keeps every record it already holds, in place (the
**      nodes' uploads and the sysop's edits survive a rebuild); a file of
**      a directory that no record names yet (a described file, or one put
**      there by the sysop, described in the directory's FILES.BBS) gets a
**      new record at the end.
**   2. A new file base and its name index are made whole.  A file base
**      that exists is never written anew: its new files are added to it
**      and its index under their locks when the build is written
**      (SystemBuild.newFiles), as a node's upload adds one, after the
**      index files that are missing or damaged are remade from its
**      records (RemakeFileIndex).
**   3. A described file's text is written only when the file is missing.
*/
#ifndef TARN_TOOLS_TARNSETUP_FILEAREAS_H
#define TARN_TOOLS_TARNSETUP_FILEAREAS_H

#include <ctime>
#include <string>
#include <vector>

#include "build.h"
#include "description.h"

/* Where the data directory is: from the system directory (disk) and from
** a node directory (node). */
struct FileAreaPlaces {
  std::string root;  /* the system directory */
  std::string disk;  /* the data directory, relative to root or absolute */
  std::string node;  /* the data directory as the nodes name it */
  std::string today; /* "MM/DD/YY" for new records */
};

/* Add the directories and files of the file areas to out.  0, or -1 with
** "FILE:LINE: KEY: problem" in *error. */
int BuildFileAreas(const SystemDescription &d, const FileAreaPlaces &where, SystemBuild *out, std::string *error);

/* Where file directory f of conference c lies, as the sysop names it
** (relative to the system directory, or absolute); dataDisk is the data
** directory so named. */
std::string FileDirDiskPath(const ConferenceDescription &c, const FileDirDescription &f, const std::string &dataDisk);

/* The sysop's name for the records tarnsetup makes: SysopName, or SYSOP. */
std::string DescribedSysopName(const SystemDescription &d);

/* A description text (lines) as a record's 225 bytes: five lines of 45,
** each cut to 45 and padded with blanks; lines beyond five dropped. */
std::string DescriptionField(const std::string &text);

/* "MM/DD/YY" of a time, as a record's UploadDate. */
std::string FileDateText(time_t t);

/* The description list of a directory: the file FILES.BBS, lines of a
** name and its description; a line that begins with a blank or '|'
** continues the description of the name before it.  Names upper case. */
constexpr const char *FILE_LIST_NAME = "FILES.BBS";
std::vector<std::pair<std::string, std::string>> ParseFileList(const std::string &text);

#endif

/*
** build.h -- from a checked description to the files of a system, and
** putting them on disk.
**
** A system is a directory holding system.toml, one directory per node
** (node1, node2, ...) with its TARN.DAT, and the shared data directory
** (DataDir, "data" unless the description says otherwise).  Every path
** the nodes use is relative to a node directory ("../data/CNAMES.DAT"),
** so a system can be moved as a whole.
**
** Invariants:
**   1. BuildSystem works in memory only: when it fails, nothing on disk
**      has changed.  It fails with "FILE:LINE: KEY: problem" naming the
**      description's line that made a path too long for its field.
**   2. Files made from the description (TARN.DAT, display files, menus,
**      help, the conference, limits, aliases, bulletin and door data) are
**      rebuilt by every run.  Files the system's callers change (the user
**      file, the node information file, the caller number, the BBS
**      listing) are written only when missing; message bases, caller logs,
**      user index files and anything else are never touched.
**   3. Each file is written to a temporary name in its directory and
**      renamed into place, so a node never reads half a file.  A file
**      whose bytes are already right is left alone.
**   4. A file base that exists is never written anew: the nodes hold it
**      open and append to it.  New files join it as a node's upload does
**      (AddFileBaseRecord, under the file base's lock), so an upload that
**      lands while tarnsetup runs keeps its record.  Its name index is
**      remade first where it is missing or damaged (RemakeFileIndex, in
**      place under the same locks), so that no new file doubles a name the
**      index lost.
*/
#ifndef TARN_TOOLS_TARNSETUP_BUILD_H
#define TARN_TOOLS_TARNSETUP_BUILD_H

#include <string>
#include <vector>

#include "description.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/filebase_record.h"

/* Permissions of the files, whatever the sysop's umask: nothing is for
** users outside the board's group (door and bulletin data hold passwords
** in the clear, the logs and message bases callers' words).  What every
** node only reads is the group's to read, scripts run, files the nodes
** write are the group's to write; directories are the group's
** (BOARD_DIRECTORY_MODE). */
constexpr unsigned FILE_MODE_READ = 0640, FILE_MODE_SCRIPT = 0750, FILE_MODE_NODES_WRITE = BOARD_FILE_MODE;

struct SystemFile {
  std::string path; /* absolute, or relative to the system directory */
  std::string bytes;
  bool seed = false; /* written only when the file does not exist */
  unsigned mode = FILE_MODE_READ;
};

/* A node's TARN.DAT as the node reads it. */
struct BuiltNode {
  int NodeNumber = 0;
  SystemConfiguration config;
};

/* Files that join a file base the nodes already write: added under its
** lock, never by writing the base anew. */
struct FileBaseAdditions {
  std::string stem;                    /* "data/FILES.", relative to the system directory */
  std::vector<FileBaseRecord> records; /* in the order they join */
};

struct SystemBuild {
  std::vector<std::string> directories; /* made first, in order */
  std::vector<SystemFile> files;
  FileBaseAdditions newFiles;
  std::vector<BuiltNode> nodes;      /* by NodeNumber, as the description has them */
  std::vector<std::string> warnings; /* things the sysop should know */
};

/* The name of the description in a system directory. */
extern const char *const DESCRIPTION_NAME; /* "system.toml" */

/* Make every file of the system described by d, whose directory is root
** (read only to keep bytes of the conference data file that other tools
** own).  0, or -1 with the problem in *error. */
int BuildSystem(const SystemDescription &d, const std::string &root, SystemBuild *out, std::string *error);

/* Write a build under root.  Returns 0, or -1 with *error naming the
** file that could not be written.  *report gets one line per file
** written or kept, one per index file of the file base remade
** ("remade  FILES.X"), and one per new file added to the file base
** ("added   NAME", or "kept    NAME (...)" when it was not). */
int WriteSystem(const std::string &root, const SystemBuild &b, std::vector<std::string> *report, std::string *error);

/* The node directory of node n, relative to the system directory. */
std::string NodeDirectoryName(int n);

/* The system directory and the description's path from a command's DIR
** (DIR/system.toml) or FILE (its directory). */
void LocateSystem(const std::string &arg, std::string *root, std::string *file);

#endif

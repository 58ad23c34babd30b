/*
** netxchg.h -- the state of one netxchg run and the two directions of the
** converter.  netxchg moves messages between one conference message base
** and a directory of FidoNet stored messages (n.MSG files): /I imports
** every n.MSG from the lowest number above 1 (2 as a rule) up to the first
** missing number and deletes what it imported; /E writes every echo message not yet exported into new files.
** It takes part in the message base lock protocol like a node and holds
** the lock for its whole import or export.
**
** Invariants of a run:
**   1. The base is changed only while the lock is held, one committed
**      message at a time (AppendMessage), so a run that stops anywhere
**      leaves a sound base.
**   2. An n.MSG file is deleted only after its message is committed, or
**      when it is one of our own exports coming back (attribute 0x0020);
**      a file that was not imported stays where it is.
**   3. Export never overwrites an existing n.MSG; LastExported is written
**      after every file put in place, so a run that stops exports at most
**      the one message it was writing again.
*/
#ifndef TARN_NETXCHG_NETXCHG_H
#define TARN_NETXCHG_NETXCHG_H

#include <string>
#include <unordered_map>

#include "records/msgbase.h"

struct NetxchgRun {
  MessageBase Base;                                   /* the base header lives in Base.Header */
  DosFile NoteFile;                                   /* the import note (import.cpp), open during an import */
  std::string Prefix;                                 /* message base prefix as given */
  std::string Directory;                              /* FidoNet directory, ends in '\' or '/' */
  std::string RealDirectory;                          /* the same on this disk, ends in '/' */
  std::unordered_map<std::string, std::string> Names; /* upper case -> on disk */
  bool Import = false;                                /* /I, else /E */
  bool KeepSeenBy = false;                            /* /S */
  bool KeepHighBytes = false;                         /* /N */
  bool OriginFound = false;                           /* an ORIGIN file was read */
  std::string Origin;                                 /* its first line, at most 68 characters */
  std::string SysopBaseName;                          /* SYSOP line 1, at most 25 characters */
  std::string SysopFidoName;                          /* SYSOP line 2, at most 25 characters */
};

/* Exit codes. */
constexpr int NETXCHG_DONE = 0;
constexpr int NETXCHG_FAILED = 1;

int RunImport(NetxchgRun *run);
int RunExport(NetxchgRun *run);

/* Search the FidoNet directory once; the names below come from that
** search.  A directory that is missing or cannot be read is an error in
** either direction (an import would find nothing and an export write
** nowhere, both saying they were done): false, with the message
** "Cannot Read FIDO Message Directory DIR!". */
bool ListMessageDirectory(NetxchgRun *run);

/* The path of the file "%ld.MSG" of the directory, found in any case, or
** empty when there is none. */
std::string FindMessageFile(const NetxchgRun *run, long n);

/* The lowest number above 1 of an n.MSG file in the directory, or 2 when
** there is none. */
long FirstMessageNumber(const NetxchgRun *run);

/* The case a new file takes: that of the highest-numbered n.MSG file of
** the directory, lower case when it has none. */
std::string NewFileSuffix(const NetxchgRun *run);

/* Record a file the run created. */
void AddMessageFile(NetxchgRun *run, const std::string &name);

/* A note about one file or message, on a line of its own. */
void Note(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* "Tarnwick Message Base is Damaged!" and, on the next line, what the
** check found wrong: the run changes nothing in a base that fails it. */
void ShowBaseDamaged(const NetxchgRun *run);

/* The waiting line of the lock protocol. */
void ShowBaseLocked(void *context);

#endif

/*
** bulletins.h -- the bulletins of the current conference (command B): the
** list, and bulletins by number, several at a time, from the command line
** ("B 1 2") or the question.
**
** The conference names a bulletin list display file (BulletinMenuFile)
** and a bulletin data file (BulletinDataFile), a flat file of
** BulletinRecords (records/bulletin_record.h): bulletin n is record n - 1.
**
** Invariants:
**   1. Which file a bulletin shows comes only from the sysop's data file;
**      the caller chooses a number, never a path.
**   2. A bulletin is shown only to a caller whose SecurityLevel reaches
**      its BulletinSecurity and, when it has a password, who gives it
**      (one try, without regard to case).  The password is never shown or
**      logged, and the answer that held it is forgotten once compared.
**   3. Every bulletin shown is logged ("Viewed Bulletin # %ld") before it
**      is shown; every refusal is logged with the text the caller sees.
*/
#ifndef TARN_NODE_INFO_BULLETINS_H
#define TARN_NODE_INFO_BULLETINS_H

#include <string>

/* The bulletins command. */
void ViewBulletins();

/* The number of whole bulletin records in the data file; 0 when it does
** not exist. */
long BulletinCount(const std::string &dataFile);

#endif

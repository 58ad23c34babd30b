/*
** datafiles.h -- opening the shared files at start-up.
**
** OpenDataFiles opens them in a fixed order, so that a missing disk or a
** wrong path is found before any caller is served; each failure is fatal
** with its own text.  The set itself is call/datafiles.h.
*/
#ifndef TARN_NODE_STARTUP_DATAFILES_H
#define TARN_NODE_STARTUP_DATAFILES_H

/* Open the five files and prepare the own node record (Status 'm'). */
void OpenDataFiles();

#endif

/*
** filecommands.h -- the main-menu commands of the file area, as the
** dispatcher's command table calls them.  Each is the whole action of its
** command, run after the dispatcher's security check, and returns 1 when
** the end-of-command pause follows, 0 when it does not.
*/
#ifndef TARN_NODE_FILES_FILECOMMANDS_H
#define TARN_NODE_FILES_FILECOMMANDS_H

int CommandListFiles(); /* F: directories by number, or A for all */
/* N, Z and L end with one line end, however they end. */
int CommandNewFiles();      /* N: files since LastFileScan or a date */
int CommandSearchFiles();   /* Z: descriptions by a boolean search */
int CommandLocateFiles();   /* L: names by a wildcard, through the index */
int CommandFlagFiles();     /* FL: flag files for download */
int CommandViewFile();      /* VI: an archive's contents, or a text file */
int CommandDownload();      /* D */
int CommandUpload();        /* U */
int CommandBidirectional(); /* BI */
int CommandEditFile();      /* ED: the sysop's edit of a file record */

#endif

/*
** batch.h -- flagging files for download: the FL command, the More
** prompt's (F)lag Files, and the batch list with its sizes and the
** estimated transfer time.
*/
#ifndef TARN_NODE_FILES_BATCH_H
#define TARN_NODE_FILES_BATCH_H

#include <string>
#include <vector>

/* Flag the files named by words (names or wildcards); each is told. */
void FlagNamedFiles(const std::vector<std::string> &words);

/* The flagging dialogue: the names from the command line (fromMore 0) or
** asked for, flagged, then the batch shown. */
void FlagFilesDialogue(int fromMore);

/* The batch: each file with its size, the total and the estimated time. */
void ShowBatch();

#endif

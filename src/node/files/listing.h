/*
** listing.h -- how files are shown to the caller: one entry per file
** (name, size, date, the five description lines), counted for the More
** prompt, and the walk over the current conference's files.
*/
#ifndef TARN_NODE_FILES_LISTING_H
#define TARN_NODE_FILES_LISTING_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/filebase_record.h"
#include "records/filedir_record.h"

/* Show one file: 1 when the caller stopped the listing (No at the More
** prompt, Ctrl-X). */
int ShowFileEntry(const FileBaseRecord &r);

/* The column heading of a listing, counted. */
void ShowListingHeading();

/* Visit every listed file (sound, not marked for deletion) of the
** directories dirs, in file base order; visit returns 1 to stop.  1 when
** stopped. */
int ForEachListedFile(const std::vector<FileDirRecord> &dirs,
                      const std::function<int(int32_t n, const FileBaseRecord &r)> &visit);

/* A date "MM/DD/YY" as a number that orders dates (years before 80 are
** 20YY); -1 when it is not such a date. */
int32_t DateOrder(const std::string &date);

/* True when name matches the DOS wildcard pattern ('*' any run, '?' one
** character), both upper case. */
bool WildcardMatches(const std::string &pattern, const std::string &name);

/* Find the files whose names match pattern in the name index (all index
** files when the pattern starts with a wildcard); visit gets each record
** found and returns 1 to stop.  The count of names matched. */
int32_t LocateInIndex(const std::string &pattern, const std::function<int(int32_t n, const FileBaseRecord &r)> &visit);

#endif

/*
** download.h -- the rules a download obeys before anything is sent: the
** directory's security level, the caller's byte and file ratios, the
** daily kilobyte allowance and the minutes left.  Free files are not
** charged and pass the ratio and allowance rules.
*/
#ifndef TARN_NODE_FILES_DOWNLOAD_H
#define TARN_NODE_FILES_DOWNLOAD_H

#include <cstdint>
#include <string>

/* What a download of files, bytes (of which chargedFiles and chargedBytes
** are not free) is refused for; "" when it may go ahead. */
std::string DownloadRefusal(int files, int64_t bytes, int chargedFiles, int64_t chargedBytes);

/* Kilobytes charged for bytes: whole K, rounded up. */
int32_t ChargedK(int64_t bytes);

#endif

/*
** upload.h -- what an upload must pass before it joins the file area: a
** safe DOS name, no duplicate, a size limit, an archive that tests whole.
*/
#ifndef TARN_NODE_FILES_UPLOAD_H
#define TARN_NODE_FILES_UPLOAD_H

#include <cstdint>
#include <string>

/* The largest file an upload may bring. */
constexpr int64_t UPLOAD_MAX_BYTES = INT64_C(256) << 20;

/* Bytes that must stay free on the upload directory's disk beyond the
** caller's time's worth of transfer. */
constexpr int64_t UPLOAD_DISK_RESERVE = INT64_C(8) << 20;

/* The name a file sent as `sent` is kept under: the last part of any path
** ('/' or '\'), upper case, each character a DOS name cannot hold made
** '_', leading points dropped, the part before the last point cut to 8
** and the part after it to 3.  "" when nothing is left (".", "..", a
** name of points or separators only). */
std::string SafeUploadName(const std::string &sent);

#endif

/*
** notices.h -- the requests other nodes leave in this node's record (log
** the caller off, lock him out, stop after the call), checked from Print
** at the configured interval.
*/
#ifndef TARN_NODE_MULTINODE_NOTICES_H
#define TARN_NODE_MULTINODE_NOTICES_H

/* Read the own record and act on its requests; sets LastNodeCheck.
** True when a notice was shown to the caller. */
bool CheckNodeNotices();

#endif

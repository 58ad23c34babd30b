/*
** callernumber.h -- the system's caller number: 4 bytes, int32
** little-endian, in one file shared by all nodes.
**
** An update reads, adds and writes back while it holds a region lock on
** the 4 bytes, so that two nodes counting a call at the same moment never
** lose one of them.
*/
#ifndef TARN_NODE_CALL_CALLERNUMBER_H
#define TARN_NODE_CALL_CALLERNUMBER_H

#include <cstdint>

/* The last value read from the caller number file. */
extern int32_t CallerNumber;

/* Read the caller number and, when n (0 or 1) is not 0, add n and write it
** back; past 2,147,483,647, or from a number below 1, the count starts
** again at 1.  A file that cannot be opened or created is fatal ("Cannot
** Open Caller Number File"). */
void BumpCallerNumber(int n);

/* The caller number the file holds now, read without a lock (a moment's
** view, for showing); 0 when the file is missing or short.  The file is
** never created and CallerNumber is left as it is. */
int32_t ReadCallerNumber();

#endif

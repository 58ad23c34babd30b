/*
** nodebytes.h -- the NodeRecord of the node information file, encoded and
** decoded for tarnsetup, which does not link the node program.
**
** The layout, its offsets and the record struct are the node program's
** (multinode/noderecord.h); these two functions walk the same offsets,
** so the tool and the node can never disagree on where a field lies.
*/
#ifndef TARN_TOOLS_TARNSETUP_NODEBYTES_H
#define TARN_TOOLS_TARNSETUP_NODEBYTES_H

#include "multinode/noderecord.h"

void EncodeNodeBytes(const NodeRecord &r, uint8_t out[NODE_RECORD_SIZE]);
void DecodeNodeBytes(const uint8_t in[NODE_RECORD_SIZE], NodeRecord *r);

#endif

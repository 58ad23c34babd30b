/*
** killmessage.h -- killing a message of a base the way the node does it
** (header and index entry marked, under the lock), for the tests of the
** message base library, which cannot reach the node's KillMessage.
*/
#ifndef TARN_TESTS_SUPPORT_KILLMESSAGE_H
#define TARN_TESTS_SUPPORT_KILLMESSAGE_H

#include "records/msgbase.h"

/* Mark message m killed; false when the base or the message cannot be had. */
inline bool KillStoredMessage(MessageBase *b, int32_t m) {
  if (AcquireMessageBase(b, nullptr, nullptr) != MSGBASE_OK) return false;
  MessageIndexEntry e;
  MessageHeader h;
  bool found = ReadIndexedHeader(b, m, &e, &h) == MSGBASE_OK;
  if (found) {
    h.Active = e.Active = 0;
    found = WriteMessageHeader(b, e.HeaderBlock, h) == MSGBASE_OK && WriteIndexEntry(b, m, e) == MSGBASE_OK;
  }
  UnlockMessageBase(b);
  return found;
}

#endif

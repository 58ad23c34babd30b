/*
** draft.h -- the message a caller was writing when his call ended.
**
** A call that ends (carrier lost, idle, time up) while a message is being
** written would lose the text; instead it is kept in the caller's draft
** file beside the user file (USERS.D<record>), one per caller, and
** offered at his next E.  The file is plain text: a line per header
** value, then TEXT and the message's lines.
*/
#ifndef TARN_NODE_MESSAGES_DRAFT_H
#define TARN_NODE_MESSAGES_DRAFT_H

#include <cstdint>
#include <string>
#include <vector>

struct MessageDraft {
  int Conference = 0;
  std::string To, Subject;
  int Private = 0, Echo = 0;
  int32_t ReferTo = 0;
  std::vector<std::string> Lines;
};

/* The draft file of user record n. */
std::string DraftPathOf(int32_t record);

/* Write, read and remove the caller's draft.  Write and read return
** false when nothing could be written or no whole draft is there. */
bool WriteDraft(const std::string &path, const MessageDraft &d);
bool ReadDraft(const std::string &path, MessageDraft *d);
void RemoveDraft(const std::string &path);

#endif

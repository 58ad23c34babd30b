/*
** comment.cpp -- the comment to the sysop.  See comment.h.
*/
#include "messages/comment.h"

#include "call/state.h"
#include "messages/entry.h"
#include "messages/msgplace.h"
#include "multinode/noderecord.h"
#include "records/config.h"

static const int MAIN_CONFERENCE = 0;

void CommentToSysop(const std::string &subject) {
  MessageBase other;
  MessagePlace place;
  if (!PlaceOfConference(MAIN_CONFERENCE, &other, &place)) return;
  EntryStart start;
  start.To = SystemConfig.SysopName;
  start.Subject = subject;
  start.Private = 1;
  start.StaysHere = true;
  /* A caller without a record (after password failures) has no draft. */
  start.KeepDraft = Caller.RecordNumber >= 0;
  EnterMessage(place, start);
  LeavePlace(place, &other);
}

void CommentCommand() {
  WriteOwnStatus('f');
  CommentToSysop("");
  WriteOwnStatus(IdleStatus());
}

void LeavePasswordFailureMessage() { CommentToSysop("Password Failure"); }

/*
** msgplace.cpp -- the conference a message command works in, the waiting
** line of the lock protocol, the caller as a reader, and the text a reader
** may be shown.  See msgplace.h.
*/
#include "messages/msgplace.h"

#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

MessagePlace CurrentMessagePlace() {
  /* A pack by the sysop meanwhile put new files in place of the open ones. */
  RefreshMessageBase(&Conference.ConferenceBase);
  MessagePlace p;
  p.Base = &Conference.ConferenceBase;
  p.Conference = Caller.CurrentConference;
  p.Record = Conference.CurrentConferenceRecord;
  return p;
}

bool OpenMessagePlace(int c, MessageBase *base, MessagePlace *place) {
  if (ReadConferenceRecord(SystemConfig.ConferenceDataPath, c, &place->Record) != CONFERENCE_READ) return false;
  if (OpenMessageBase(base, place->Record.MessageBasePrefix, 1) != MSGBASE_OK) {
    SetColor(COLOR_RED);
    Print(1, "Cannot Open Message File (Conf # " + std::to_string(c) + ")");
    return false;
  }
  place->Base = base;
  place->Conference = c;
  return true;
}

bool PlaceOfConference(int c, MessageBase *other, MessagePlace *place) {
  if (c != Caller.CurrentConference) return OpenMessagePlace(c, other, place);
  *place = CurrentMessagePlace();
  return true;
}

void LeavePlace(const MessagePlace &place, MessageBase *other) {
  if (place.Base == other) CloseMessageBase(other);
}

std::string CommandArgument(const std::string &prompt, int maxlen, const std::string &dflt) {
  if (Term.WordCount > 1) return Term.InputWords[1];
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(maxlen, maxlen, 0, prompt, dflt);
  return Term.WordCount > 0 ? Term.InputWords[0] : std::string();
}

void ShowMessageBaseLocked(void *) {
  SetColor(COLOR_RED);
  Print(0, "SysOp: Message File is Locked by other Node.  Waiting ...\r");
}

MessageReader CallerAsReader() {
  MessageReader r;
  r.Name = Caller.UserName;
  r.Level = Caller.User.SecurityLevel;
  r.SysopLevel = SystemConfig.SysopMenuLevel;
  return r;
}

const char *const MESSAGE_BASE_DAMAGED = "Tarnwick Message Base is Damaged!  Please Tell the SysOp.";

void ReportDamagedBase(const MessagePlace &place) {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(2, MESSAGE_BASE_DAMAGED);
  /* The caller log's line is too narrow for the reason: msgview /C
  ** tells it in full. */
  LogCaller(0, "Tarnwick Message Base is Damaged! (Conf # " + std::to_string(place.Conference) + ")");
}

bool IsEchoConference(const ConferenceRecord &c) { return c.EchoMail != 0; }

std::string ShownMessageText(const std::string &text, bool allowEsc) {
  std::string out = text;
  for (char &ch : out) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u == 27 && allowEsc) continue;
    if (u < 32 || u == 127) ch = ' ';
  }
  return out;
}

/*
** conference.cpp -- OpenConference, the name search and the entry lookup
** over the conference data file.  See conference.h for the invariants.
**
** The conference data file is written by the sysop's configuration tool
** and only read here: it is opened read-only, deny none, and closed again
** at once, so any number of nodes read it while the sysop edits it.
*/
#include "conference/conference.h"

#include <climits>
#include <memory>
#include <new>

#include "call/fatal.h"
#include "call/state.h"
#include "display/activeconference.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/bytes.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/msgbase.h"
#include "terminal/termstate.h"

ConferenceState Conference;

/* ------------------------------------------------------ OpenConference */

/* Open the message base of the record just made current, creating the
** .DAT with an empty base header and the .NDX when they are missing. */
static void OpenCurrentMessageBase(int n) {
  if (Conference.ConferenceOpened)
    CloseMessageBase(&Conference.ConferenceBase);
  else
    Conference.ConferenceOpened = 1;
  int r = OpenMessageBase(&Conference.ConferenceBase, Conference.CurrentConferenceRecord.MessageBasePrefix, 1);
  if (r == MSGBASE_DAT_FAILED) FatalError("Cannot Open Message File (Conf # " + std::to_string(n) + ")");
  if (r == MSGBASE_NDX_FAILED) FatalError("Cannot Open Message Index File");
}

int OpenConference(int n) {
  ConferenceRecord record;
  int r = ReadConferenceRecord(SystemConfig.ConferenceDataPath, n, &record);
  if (r == CONFERENCE_NO_FILE) FatalError("Cannot Open Conference Data File");
  if (r != CONFERENCE_READ) return 1;
  Conference.CurrentConferenceRecord = record;
  Caller.CurrentConference = n;
  Conference.MessagePosition = 0;
  Editor.AllowEscInMessages = record.AllowEscInMessages != 0;
  OpenCurrentMessageBase(n);
  return 0;
}

/* Blank until the first conference is opened: no name, no menus. */
const ConferenceRecord &ActiveConference() { return Conference.CurrentConferenceRecord; }

void CloseConference() {
  if (!Conference.ConferenceOpened) return;
  CloseMessageBase(&Conference.ConferenceBase);
  Conference.ConferenceOpened = 0;
}

void MarkConferenceNewsShown() {
  if (Caller.NewsShownFlags.size() < CONFERENCE_COUNT) Caller.NewsShownFlags.resize(CONFERENCE_COUNT, ' ');
  if (Caller.CurrentConference > 0 && Caller.CurrentConference <= MAX_CONFERENCE)
    Caller.NewsShownFlags[Caller.CurrentConference] = 'X';
}

/* ------------------------------------------------------- name search */

int64_t FindRecordByName(DosFile *f, size_t recordSize, size_t nameOffset, size_t nameWidth, uint8_t *buffer,
                         size_t bufferRecords, const std::string &text) {
  const std::string wanted = UpperText(text);
  /* A short read ends the file; a torn last record is no record. */
  return ForEachRecord(f, recordSize, buffer, bufferRecords, 0, [&](int64_t, const uint8_t *record) {
    return UpperText(GetText(record, nameOffset, nameWidth)).find(wanted) == std::string::npos;
  });
}

int FindConferenceByName(const std::string &text) {
  DosFile f;
  if (FileOpen(&f, SystemConfig.ConferenceDataPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return -1;
  const size_t chunkBytes = NAME_SEARCH_RECORDS * CONFERENCE_RECORD_SIZE;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunkBytes]);
  if (!buffer) {
    FileClose(&f);
    FatalError("Unable to Allocate Search Buffer");
  }
  int64_t found = FindRecordByName(&f, CONFERENCE_RECORD_SIZE, ConferenceOffset::Name, ConferenceOffset::NameWidth,
                                   buffer.get(), NAME_SEARCH_RECORDS, text);
  FileClose(&f);
  return found > INT_MAX ? INT_MAX : static_cast<int>(found);
}

/* ------------------------------------------------------- entry lookup */

int FindConferenceEntry(const std::string &text) {
  const ConferenceRecord &c = Conference.CurrentConferenceRecord;
  int count = ConferenceEntryCount(c);
  for (int i = 0; i < count; i++)
    if (c.EntryTable[static_cast<size_t>(i)] == text) return i + 1;
  return 0;
}

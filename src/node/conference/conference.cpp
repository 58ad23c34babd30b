/*
** conference.cpp -- OpenConference, the name search and the entry lookup
** over the conference data file.  See conference.h for the invariants.
**
** The conference data file is written by the sysop's configuration tool
** and only read here: it is opened read-only, deny none, and closed again
** at once, so any number of nodes read it while the sysop edits it.
*/
#include "conference/conference.h"

#include <memory>
#include <new>

#include "display/activeconference.h"
#include "platform/files.h"
#include "records/conference_record.h"
#include "records/msgbase.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/fatal.h"

/* ------------------------------------------------------ OpenConference */

/* Open the message base of the record just made current, creating the
** .DAT with an empty base header and the .NDX when they are missing. */
static void OpenCurrentMessageBase(int n) {
  SessionValues &s = SessionState;
  if (s.ConferenceOpened)
    CloseMessageBase(&s.ConferenceBase);
  else
    s.ConferenceOpened = 1;
  int r = OpenMessageBase(&s.ConferenceBase, s.CurrentConferenceRecord.MessageBasePrefix, 1);
  if (r == MSGBASE_DAT_FAILED) FatalError("Cannot Open Message File (Conf # " + std::to_string(n) + ")");
  if (r == MSGBASE_NDX_FAILED) FatalError("Cannot Open Message Index File");
}

int OpenConference(int n) {
  ConferenceRecord record;
  int r = ReadConferenceRecord(SystemConfig.ConferenceDataPath, n, &record);
  if (r == CONFERENCE_NO_FILE) FatalError("Cannot Open Conference Data File");
  if (r != CONFERENCE_READ) return 1;
  SessionValues &s = SessionState;
  s.CurrentConferenceRecord = record;
  s.CurrentConference = n;
  s.MessagePosition = 0;
  s.AllowEscInMessages = record.AllowEscInMessages != 0;
  OpenCurrentMessageBase(n);
  return 0;
}

/* Blank until the first conference is opened: no name, no menus. */
const ConferenceRecord &ActiveConference() { return SessionState.CurrentConferenceRecord; }

void CloseConference() {
  SessionValues &s = SessionState;
  if (!s.ConferenceOpened) return;
  CloseMessageBase(&s.ConferenceBase);
  s.ConferenceOpened = 0;
}

void MarkConferenceNewsShown() {
  SessionValues &s = SessionState;
  if (s.NewsShownFlags.size() < CONFERENCE_COUNT) s.NewsShownFlags.resize(CONFERENCE_COUNT, ' ');
  if (s.CurrentConference > 0 && s.CurrentConference <= MAX_CONFERENCE) s.NewsShownFlags[s.CurrentConference] = 'X';
}

/* ------------------------------------------------------- name search */

static void UpperCaseAscii(std::string *s) {
  for (char &c : *s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

/* The Name field of a raw record, up to its NUL (at most its width). */
static std::string RawRecordName(const uint8_t *record) {
  size_t len = 0;
  while (len < ConferenceOffset::NameWidth && record[ConferenceOffset::Name + len] != 0) len++;
  return std::string(reinterpret_cast<const char *>(record + ConferenceOffset::Name), len);
}

int FindConferenceByName(const std::string &text) {
  std::string wanted = text;
  UpperCaseAscii(&wanted);
  DosFile f;
  if (FileOpen(&f, SystemConfig.ConferenceDataPath, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return -1;
  const size_t chunkBytes = NAME_SEARCH_RECORDS * CONFERENCE_RECORD_SIZE;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunkBytes]);
  if (!buffer) {
    FileClose(&f);
    FatalError("Unable to Allocate Search Buffer");
  }
  int found = -1;
  int64_t offset = 0;
  for (int base = 0; found < 0; base += NAME_SEARCH_RECORDS) {
    long got = FileReadAt(&f, offset, buffer.get(), chunkBytes);
    if (got <= 0) break;
    size_t whole = static_cast<size_t>(got) / CONFERENCE_RECORD_SIZE;
    for (size_t i = 0; i < whole; i++) {
      std::string name = RawRecordName(buffer.get() + i * CONFERENCE_RECORD_SIZE);
      UpperCaseAscii(&name);
      if (name.find(wanted) != std::string::npos) {
        found = base + static_cast<int>(i);
        break;
      }
    }
    /* A short read ends the file; a torn last record is no conference. */
    if (static_cast<size_t>(got) < chunkBytes) break;
    offset += static_cast<int64_t>(chunkBytes);
  }
  FileClose(&f);
  return found;
}

/* ------------------------------------------------------- entry lookup */

int FindConferenceEntry(const std::string &text) {
  const ConferenceRecord &c = SessionState.CurrentConferenceRecord;
  int count = ConferenceEntryCount(c);
  for (int i = 0; i < count; i++)
    if (c.EntryTable[static_cast<size_t>(i)] == text) return i + 1;
  return 0;
}

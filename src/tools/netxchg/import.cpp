/*
** import.cpp -- netxchg /I: every n.MSG from 2 up to the first missing
** number becomes a new message of the base, and the file is deleted once
** its message is committed.
**
** When 2.MSG is missing, the run begins at the lowest number above 1 that
** the directory holds: files left behind by a run that stopped early, or
** after messages a mail processor removed, would otherwise never be
** reached again, nor the new mail numbered after them.
**
** What the stored-message format leaves to this side:
**   - a file shorter than its 190-byte header, one that cannot be read,
**     one larger than IMPORT_MAX_BYTES, and one whose text needs more than
**     the 255 blocks a message can hold, are skipped with a note and kept;
**   - a text without its closing NUL is taken up to the end of the file;
**   - a date in neither FTS-0001 form is stored as "00/00/00" "00:00"
**     ("no date"), with a note;
**   - a reply-to that points before the first message of the base is
**     stored as no reference (0).
** Messages go in by groups of IMPORT_GROUP files: each message of a group
** is committed in turn (AppendMessage writes the base header), and the
** group's files are taken out of the directory once the last is in, so an
** import that stops early leaves a sound base and every file that was not
** committed in place.  A committed group's files are set aside (moved
** into the directory's hidden set-aside folder, platform/setaside.h) by a
** second thread while the next group is read and committed, and deleted
** in the background once the run is over: on disks where deleting a file
** costs far more than its import, the base lock the nodes wait for is
** held only as long as the messages take.
**
** Exactly once across kills: before a group is committed, the import
** note (prefix.IMP, written under the lock) names every file of it with
** the number and block its message is to get, and every file of the
** group before it that may not be set aside yet; the note goes once the
** last group's files are gone.  A run killed in between leaves the note,
** and the next import settles it under the lock before anything else,
** file by file: when the base holds that message at that block, made
** from what the file still holds, only the deletion was lost and the file
** is set aside now; otherwise the commit never happened (its leftovers
** were cut by the next writer) and the file stays to be imported.  Either
** way nothing is lost and nothing comes in twice.
*/
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "convert.h"
#include "netxchg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/setaside.h"
#include "records/fidomsg.h"

/* Sixteen times the buffer the text was once read into: far more than any
** message the base can hold once control and SEEN-BY lines are gone. */
static const int64_t IMPORT_MAX_BYTES = INT64_C(16) * 65536;

enum ImportResult { IMPORTED, SKIPPED, STOP_WRITE, STOP_MEMORY };

/* The whole file, or false with a note. */
static bool ReadMessageFile(const std::string &path, std::string *bytes) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_AS_NAMED) != 0) {
    Note("%s cannot be opened; kept", path.c_str());
    return false;
  }
  int64_t len = FileLength(&f);
  if (len < static_cast<int64_t>(FIDO_HEADER_SIZE)) {
    Note("%s is shorter than a message header; kept", path.c_str());
    FileClose(&f);
    return false;
  }
  if (len > IMPORT_MAX_BYTES) {
    Note("%s is larger than %ld bytes; kept", path.c_str(), static_cast<long>(IMPORT_MAX_BYTES));
    FileClose(&f);
    return false;
  }
  bytes->assign(static_cast<size_t>(len), '\0');
  long got = FileRead(&f, &(*bytes)[0], bytes->size());
  FileClose(&f);
  if (got != static_cast<long>(len)) {
    Note("%s cannot be read; kept", path.c_str());
    return false;
  }
  return true;
}

/* The base's header of an imported message. */
static void BuildHeader(const NetxchgRun *run, const FidoMessage &fido, long n, int64_t number, const std::string &path,
                        MessageHeader *h) {
  *h = MessageHeader();
  h->To = ImportedName(fido.ToUserName);
  if (!run->SysopFidoName.empty() && SameName(h->To, run->SysopFidoName)) h->To = run->SysopBaseName;
  h->From = ImportedName(fido.FromUserName);
  h->Subject = fido.Subject.substr(0, 25);
  if (fido.ReplyTo != 0) {
    int64_t refer = number + (static_cast<int64_t>(fido.ReplyTo) - n);
    h->ReferTo = refer >= 1 && refer <= INT32_MAX ? static_cast<int32_t>(refer) : 0;
  }
  if (!ImportedDate(fido.DateTime, &h->Date, &h->Time))
    Note("%s has a date in neither FidoNet form; stored as %s", path.c_str(), h->Date.c_str());

  h->Private = (fido.Attribute & FIDO_ATTR_PRIVATE) ? 1 : 0;
  if (fido.Attribute & FIDO_ATTR_RECEIVED) {
    h->ReceivedDate = DateText();
    h->ReceivedTime = TimeTextShort();
  }
  h->Echo = 0; /* never exported again */
}

/* What file n would become as message `number`: the header and the
** stored lines.  False (with a note) when it cannot be read; *ownExport
** for one of our own exports come back through the directory. */
static bool ImportedMessage(const NetxchgRun *run, long n, int64_t number, const std::string &path, MessageHeader *h,
                            std::vector<std::string> *segments, bool *ownExport) {
  std::string bytes;
  if (!ReadMessageFile(path, &bytes)) return false;
  FidoMessage fido;
  DecodeFidoMessage(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &fido);
  *ownExport = (fido.Attribute & FIDO_ATTR_IN_TRANSIT) != 0;
  if (*ownExport) return true;
  BuildHeader(run, fido, n, number, path, h);
  segments->clear();
  for (const std::string &line : ImportedLines(fido.Text, run->KeepSeenBy)) WrapImportedLine(line, segments);
  return true;
}

/* ------------------------------------------------------- the import note */

struct ImportNote {
  int32_t Number = 0; /* the number the message was to get */
  int32_t Block = 0;  /* the block its header was to go to */
  std::string Path;   /* the file it was made from */
};

static std::string NotePath(const NetxchgRun *run) { return run->Prefix + ".IMP"; }

/* The note is one file kept open for the whole run and written over in
** place, in one write for each group: "number block" and the path, on two
** lines for every message noted, ended by a NUL (so that a shorter note
** over a longer one ends where it should).  Creating and deleting a file
** for every group would cost more than the group itself. */
static bool WriteImportNote(NetxchgRun *run, const std::vector<ImportNote> &notes) {
  if (!FileIsOpen(&run->NoteFile) &&
      FileOpen(&run->NoteFile, NotePath(run), FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0)
    return false;
  std::string text;
  for (const ImportNote &note : notes)
    text += std::to_string(note.Number) + " " + std::to_string(note.Block) + "\n" + note.Path + "\n";
  text.push_back('\0');
  return FileWriteAt(&run->NoteFile, 0, text.data(), text.size()) == static_cast<long>(text.size());
}

/* The note left by a run that was stopped; false when there is none, it
** was dropped, or it was not written whole (the run was stopped before
** the group's first commit). */
static bool ReadImportNote(const NetxchgRun *run, std::vector<ImportNote> *notes) {
  std::string text;
  notes->clear();
  if (!ReadWholeFile(NotePath(run), &text)) return false;
  text = text.substr(0, text.find('\0'));
  size_t at = 0;
  while (at < text.size()) {
    size_t line = text.find('\n', at);
    size_t end = line == std::string::npos ? line : text.find('\n', line + 1);
    if (end == std::string::npos) return false;
    long long number = 0, block = 0;
    int used = 0;
    std::string first = text.substr(at, line - at);
    if (sscanf(first.c_str(), "%lld %lld%n", &number, &block, &used) != 2 ||
        static_cast<size_t>(used) != first.size() || number < 1 || number > INT32_MAX || block < 1 ||
        block > INT32_MAX || end == line + 1)
      return false;
    ImportNote note;
    note.Number = static_cast<int32_t>(number);
    note.Block = static_cast<int32_t>(block);
    note.Path = text.substr(line + 1, end - line - 1);
    notes->push_back(note);
    at = end + 1;
  }
  return !notes->empty();
}

/* The note file goes once the run is over (or settled). */
static void RemoveImportNote(NetxchgRun *run) {
  FileClose(&run->NoteFile);
  if (FileExists(NotePath(run))) FileDelete(NotePath(run));
}

/* Whether the base holds the noted message, made from what the file holds. */
static bool NotedMessageCommitted(NetxchgRun *run, const ImportNote &note) {
  MessageHeader want, have;
  std::vector<std::string> segments, lines;
  bool ownExport = false;
  if (!ImportedMessage(run, 0, note.Number, note.Path, &want, &segments, &ownExport) || ownExport) return false;
  MessageIndexEntry e;
  if (ReadIndexedHeader(&run->Base, note.Number, &e, &have) != MSGBASE_OK || e.HeaderBlock != note.Block) return false;
  if (ReadMessageText(&run->Base, e.HeaderBlock, have, &lines) != MSGBASE_OK) return false;
  return have.From == want.From && have.To == want.To && have.Subject == want.Subject && have.Date == want.Date &&
         have.Time == want.Time && have.Private == want.Private &&
         EncodeMessageText(lines) == EncodeMessageText(segments);
}

/* Each file of the noted group whose message the base holds lost only its
** deletion; the others were never committed and stay to be imported. */
static void SettleImportNote(NetxchgRun *run) {
  std::vector<ImportNote> notes;
  if (ReadImportNote(run, &notes)) {
    for (const ImportNote &note : notes) {
      if (!FileExists(note.Path) || !NotedMessageCommitted(run, note)) continue;
      if (FileSetAside(note.Path) == 0)
        Note("%s was imported as message %ld by a run that was stopped; deleted now", note.Path.c_str(),
             static_cast<long>(note.Number));
    }
  }
  RemoveImportNote(run);
}

/* ---------------------------------------------------------- a group */

/* Messages noted and committed together before their files go: one note
** write and one run of deletions for this many messages. */
static const size_t IMPORT_GROUP = 256;

struct PendingMessage {
  long N = 0;
  std::string Path;
  MessageHeader Header;
  std::vector<std::string> Segments;
  size_t TextBytes = 0; /* of the stored text */
};

/* Read file n for the group, as its message `number`: true (with
** *pending filled) when it joins it; false when it stays (with a note) or
** was one of our own exports and is gone. */
static bool ReadIntoGroup(NetxchgRun *run, long n, int64_t number, const std::string &path, PendingMessage *pending) {
  bool ownExport = false;
  if (!ImportedMessage(run, n, number, path, &pending->Header, &pending->Segments, &ownExport)) return false;
  if (ownExport) {
    if (FileSetAside(path) != 0) Note("%s cannot be deleted", path.c_str());
    return false;
  }
  pending->TextBytes = EncodedTextSize(pending->Segments);
  if (pending->TextBytes > MSG_MAX_TEXT_BYTES) {
    Note("%s holds more text than a message can; kept", path.c_str());
    return false;
  }
  pending->N = n;
  pending->Path = path;
  return true;
}

/* The note of the group: the numbers and blocks its messages get when
** every one is committed in turn.  A message the base has no number or
** blocks left for ends the noted part; AppendMessage refuses it before
** it writes anything. */
static std::vector<ImportNote> GroupNote(const NetxchgRun *run, const std::vector<PendingMessage> &group) {
  std::vector<ImportNote> notes;
  int64_t number = static_cast<int64_t>(run->Base.Header.HighMessage) + 1;
  int64_t block = run->Base.Header.NextFreeBlock;
  for (const PendingMessage &p : group) {
    int64_t next = block + TextBlocksFor(p.TextBytes) + 1;
    if (number >= INT32_MAX || next > INT32_MAX) break;
    ImportNote note;
    note.Number = static_cast<int32_t>(number);
    note.Block = static_cast<int32_t>(block);
    note.Path = p.Path;
    notes.push_back(note);
    number++;
    block = next;
  }
  return notes;
}

/* -------------------------------------------- setting the files aside */

/* The files of the group committed last, being set aside by a thread of
** their own while the main thread reads and commits the next group.  Its
** notes stay in the import note until the thread is done. */
struct SetAsideWork {
  std::thread Thread;
  std::vector<ImportNote> Notes;
  std::vector<std::string> Failed; /* files still in place, noted after the join */
};

static void SetAsideFiles(SetAsideWork *work) {
  for (const ImportNote &note : work->Notes)
    if (FileSetAside(note.Path) != 0) work->Failed.push_back(note.Path);
}

/* Wait for the files of the last group to be gone, and say which stay. */
static void FinishSettingAside(SetAsideWork *work) {
  if (work->Thread.joinable()) work->Thread.join();
  for (const std::string &path : work->Failed) Note("%s was imported but cannot be deleted", path.c_str());
  work->Notes.clear();
  work->Failed.clear();
}

/* Set aside the files of a committed group: on the thread, or here where
** no thread can be had. */
static void StartSettingAside(SetAsideWork *work, std::vector<ImportNote> notes) {
  FinishSettingAside(work);
  work->Notes = std::move(notes);
  try {
    work->Thread = std::thread(SetAsideFiles, work);
  } catch (const std::system_error &) {
    SetAsideFiles(work);
  }
}

/* ------------------------------------------------- committing a group */

/* Commit the group's messages in turn, then start setting their files
** aside.  *done is how many of the group were settled (committed, or
** skipped with a note); the rest are read again for the next group. */
static ImportResult CommitGroup(NetxchgRun *run, std::vector<PendingMessage> &group, bool advanceExported,
                                SetAsideWork *aside, size_t *done) {
  *done = 0;
  std::vector<ImportNote> notes = GroupNote(run, group);
  if (!notes.empty()) {
    std::vector<ImportNote> written = aside->Notes;
    written.insert(written.end(), notes.begin(), notes.end());
    if (!WriteImportNote(run, written)) return STOP_WRITE;
  }
  ImportResult result = IMPORTED;
  size_t committed = 0;
  for (; committed < group.size(); committed++) {
    PendingMessage &p = group[committed];
    MessageBaseHeader before = run->Base.Header;
    if (advanceExported && committed < notes.size()) run->Base.Header.LastExported = notes[committed].Number;
    int r = AppendMessage(&run->Base, &p.Header, p.Segments);
    if (r == MSGBASE_OK) continue;
    run->Base.Header = before;
    if (r == MSGBASE_FULL) {
      Note("%s: the message base is full; kept", p.Path.c_str());
      result = SKIPPED;
      *done = committed + 1;
    } else {
      result = STOP_WRITE;
    }
    break;
  }
  if (result == IMPORTED) *done = committed;
  if (committed < notes.size()) notes.resize(committed); /* every committed message was noted */
  StartSettingAside(aside, std::move(notes));
  return result;
}

int RunImport(NetxchgRun *run) {
  fputs("Importing FIDO Messages ...", stdout);
  fflush(stdout);
  if (AcquireMessageBase(&run->Base, ShowBaseLocked, nullptr) != MSGBASE_OK) {
    fputc('\n', stdout);
    ShowBaseDamaged(run);
    return NETXCHG_FAILED;
  }
  /* LastExported follows the imports only while no message of the base is
  ** waiting for the export, so that echo mail entered on a node since the
  ** last export still goes out. */
  SettleImportNote(run);
  bool advanceExported = run->Base.Header.LastExported == run->Base.Header.HighMessage;
  int code = NETXCHG_DONE;
  if (!ListMessageDirectory(run)) {
    UnlockMessageBase(&run->Base);
    return NETXCHG_FAILED;
  }
  std::vector<PendingMessage> group;
  SetAsideWork aside;
  long n = FirstMessageNumber(run);
  bool last = false;
  while (!last) {
    ImportResult r = IMPORTED;
    try {
      group.clear();
      while (group.size() < IMPORT_GROUP) {
        std::string path = FindMessageFile(run, n);
        if (path.empty()) {
          last = true;
          break;
        }
        PendingMessage pending;
        int64_t number = static_cast<int64_t>(run->Base.Header.HighMessage) + 1 + static_cast<int64_t>(group.size());
        if (ReadIntoGroup(run, n, number, path, &pending)) group.push_back(std::move(pending));
        n++;
      }
      size_t done = 0;
      if (!group.empty()) r = CommitGroup(run, group, advanceExported, &aside, &done);
      if (done < group.size()) {
        n = group[done].N; /* the rest of the group comes again */
        last = false;
      }
    } catch (const std::bad_alloc &) {
      r = STOP_MEMORY;
    }
    if (r == STOP_MEMORY) {
      fputs("Out of memory\n", stdout);
      code = NETXCHG_FAILED;
      break;
    }
    if (r == STOP_WRITE) {
      Note("Cannot Write Tarnwick Message File!\n");
      code = NETXCHG_FAILED;
      break;
    }
  }
  FinishSettingAside(&aside);
  if (advanceExported) run->Base.Header.LastExported = run->Base.Header.HighMessage;
  WriteBaseHeader(&run->Base);
  RemoveImportNote(run);
  UnlockMessageBase(&run->Base);
  if (code == NETXCHG_DONE) {
    std::string first = FindMessageFile(run, 1);
    if (!first.empty()) FileDelete(first);
  }
  return code;
}

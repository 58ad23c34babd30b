/*
** bbslist.cpp -- BbsListCommand and the operations on the listing file.
** See bbslist.h.
**
** The file stays open (read and write, deny none) for the whole command.
** The questions of an edit are asked without any lock held; the lock is
** taken for the few reads and writes of the change itself, which check
** the key again, so a caller who takes his time holds up no other node.
*/
#include "info/bbslist.h"

#include <memory>
#include <new>

#include "call/fatal.h"
#include "call/state.h"
#include "display/more.h"
#include "info/infotext.h"
#include "records/bytes.h"
#include "records/config.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

static const int64_t ENTRY_SIZE = BBSLIST_RECORD_SIZE;

/* How long a change waits for another node's change to finish. */
static const int64_t LOCK_WAIT_MS = 5000;

/* Input limits of the fields. */
static const int NAME_LENGTH = 40, PHONE_LENGTH = 13, SOFTWARE_LENGTH = 10, BPS_LENGTH = 10;

/* Column widths of the listing. */
static const size_t PHONE_COLUMN = 14, SOFTWARE_COLUMN = 11, BPS_COLUMN = 11;

static const char *const DUPLICATE_PHONE = "That phone number already exists in the BBS Listing!";
static const char *const NO_SUCH_BBS = "BBS does not exist in BBS Listing!";

/* ---------------------------------------------------------- the file */

long BbsEntryCount(DosFile *f) { return static_cast<long>(WholeRecords(f, BBSLIST_RECORD_SIZE)); }

int ReadBbsEntry(DosFile *f, long n, BbsListRecord *r) {
  uint8_t raw[BBSLIST_RECORD_SIZE];
  if (ReadRecordAt(f, n, raw, sizeof raw) != 0) return -1;
  DecodeBbsListRecord(raw, r);
  return 0;
}

int WriteBbsEntry(DosFile *f, long n, const BbsListRecord &r) {
  uint8_t raw[BBSLIST_RECORD_SIZE];
  EncodeBbsListRecord(r, raw);
  return FileWriteAt(f, n * ENTRY_SIZE, raw, sizeof raw) == static_cast<long>(sizeof raw) ? 0 : -1;
}

/* The read buffer of the search and the listing, or fatal. */
static std::unique_ptr<uint8_t[]> ReadBuffer() {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[BBS_LIST_CHUNK_ENTRIES * ENTRY_SIZE]);
  if (!buffer) FatalError("Unable to Allocate Read Buffer");
  return buffer;
}

/* Call visit(entry bytes) for each whole entry from the start, a chunk at
** a time, until it returns false; the number of the entry it stopped at,
** or -1. */
template <typename Visit>
static long ForEachEntry(DosFile *f, uint8_t *buffer, Visit visit) {
  return static_cast<long>(ForEachRecord(f, BBSLIST_RECORD_SIZE, buffer, BBS_LIST_CHUNK_ENTRIES, 0,
                                         [&](int64_t, const uint8_t *raw) { return visit(raw); }));
}

long FindBbsByPhone(DosFile *f, const std::string &phone) {
  std::unique_ptr<uint8_t[]> buffer = ReadBuffer();
  return ForEachEntry(f, buffer.get(), [&](const uint8_t *raw) {
    return GetText(raw, BbsListOffset::Phone, BbsListWidth::Phone) != phone;
  });
}

int AppendBbsEntry(DosFile *f, const BbsListRecord &r) { return WriteBbsEntry(f, BbsEntryCount(f), r); }

int DeleteBbsEntry(DosFile *f, long n) {
  long count = BbsEntryCount(f);
  if (n < 0 || n >= count) return -1;
  if (n != count - 1) {
    BbsListRecord last;
    if (ReadBbsEntry(f, count - 1, &last) != 0 || WriteBbsEntry(f, n, last) != 0) return -1;
  }
  return FileSetLength(f, (count - 1) * ENTRY_SIZE);
}

/* The edit lock, held from construction to the end of its scope.  When
** another node keeps it past the wait (or locks do not work here), the
** change goes ahead unguarded, as the listing always did. */
struct EditLock {
  DosFile *file;
  bool held = false;
  explicit EditLock(DosFile *f) : file(f) {
    held = FileLockRegionWaiting(file, BBSLIST_EDIT_LOCK_OFFSET, 1, LOCK_WAIT_MS) == 0;
  }
  ~EditLock() {
    if (held) FileUnlockRegion(file, BBSLIST_EDIT_LOCK_OFFSET, 1);
  }
};

/* The listing file, open for the whole command and closed on every way
** out (the call may end inside any question). */
struct OpenList {
  DosFile file;
  ~OpenList() { FileClose(&file); }
};

/* ---------------------------------------------------------- messages */

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  Print(newlines, text);
}

/* A field question: yellow, with the ruler for non-ANSI callers.  The
** answer as typed (or the default kept). */
static std::string AskField(int length, const char *prompt, const std::string &current) {
  SetColor(COLOR_YELLOW);
  InputLine(length, length, 1, prompt, current);
  return Term.InputBuffer;
}

/* A red question for the key of an entry, and the line end after it. */
static std::string AskPhoneOf(const char *prompt) {
  SetColor(COLOR_RED);
  InputLine(PHONE_LENGTH, PHONE_LENGTH, 0, prompt, nullptr);
  std::string phone = Term.InputBuffer;
  PrintNewlines(1);
  return phone;
}

/* --------------------------------------------------------------- Add */

static void AddBbs(DosFile *f) {
  if (BbsEntryCount(f) >= BBS_LIST_MAX_ENTRIES) {
    Say(COLOR_RED, 2, "BBS List is Full!");
    return;
  }
  BbsListRecord r;
  r.Name = AskField(NAME_LENGTH, "        BBS Name", "");
  if (r.Name.empty()) {
    PrintNewlines(1);
    return;
  }
  r.Phone = AskField(PHONE_LENGTH, "BBS Phone Number", "");
  if (r.Phone.empty()) {
    PrintNewlines(1);
    return;
  }
  if (FindBbsByPhone(f, r.Phone) >= 0) {
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(2, DUPLICATE_PHONE);
    return;
  }
  r.Software = AskField(SOFTWARE_LENGTH, "    BBS Software", "");
  r.MaxBps = AskField(BPS_LENGTH, "    Max BPS Rate", "");

  EditLock lock(f);
  if (BbsEntryCount(f) >= BBS_LIST_MAX_ENTRIES) {
    Say(COLOR_RED, 2, "BBS List is Full!");
    return;
  }
  if (FindBbsByPhone(f, r.Phone) >= 0) { /* another node added it meanwhile */
    Say(COLOR_RED, 2, DUPLICATE_PHONE);
    return;
  }
  AppendBbsEntry(f, r);
  Say(COLOR_RED, 2, "BBS Added to BBS Listing!");
}

/* ------------------------------------------------------------ Delete */

static void DeleteBbs(DosFile *f) {
  std::string phone = AskPhoneOf("Phone Number of BBS to Delete");
  if (phone.empty()) return;
  EditLock lock(f);
  long n = FindBbsByPhone(f, phone);
  if (n < 0) {
    Say(COLOR_RED, 2, NO_SUCH_BBS);
    return;
  }
  DeleteBbsEntry(f, n);
}

/* ------------------------------------------------------------ Modify */

/* The new telephone number: asked until it is no other entry's. */
static std::string AskNewPhone(DosFile *f, long n, const std::string &current) {
  for (;;) {
    std::string phone = AskField(PHONE_LENGTH, "BBS Phone Number", current);
    long other = FindBbsByPhone(f, phone);
    if (other < 0 || other == n) return phone;
    Say(COLOR_RED, 1, DUPLICATE_PHONE);
  }
}

static void ModifyBbs(DosFile *f) {
  std::string phone = AskPhoneOf("Phone Number of BBS to Modify");
  if (phone.empty()) return;
  long n = FindBbsByPhone(f, phone);
  BbsListRecord r;
  if (n < 0 || ReadBbsEntry(f, n, &r) != 0) {
    Say(COLOR_RED, 2, NO_SUCH_BBS);
    return;
  }
  r.Name = AskField(NAME_LENGTH, "        BBS Name", r.Name);
  r.Phone = AskNewPhone(f, n, r.Phone);
  r.Software = AskField(SOFTWARE_LENGTH, "    BBS Software", r.Software);
  r.MaxBps = AskField(BPS_LENGTH, "    Max BPS Rate", r.MaxBps);

  /* Another node may have moved, deleted or taken the entry meanwhile:
  ** find it again by the number it had. */
  EditLock lock(f);
  n = FindBbsByPhone(f, phone);
  if (n < 0) {
    Say(COLOR_RED, 2, NO_SUCH_BBS);
    return;
  }
  long other = FindBbsByPhone(f, r.Phone);
  if (other >= 0 && other != n) {
    Say(COLOR_RED, 2, DUPLICATE_PHONE);
    return;
  }
  WriteBbsEntry(f, n, r);
  PrintNewlines(1);
  Say(COLOR_RED, 2, "BBS updated in BBS Listing!");
}

/* -------------------------------------------------------------- List */

/* The columns are as wide as their fields, so padding never cuts. */
static_assert(PHONE_COLUMN >= BbsListWidth::Phone && SOFTWARE_COLUMN >= BbsListWidth::Software &&
              BPS_COLUMN >= BbsListWidth::MaxBps);

/* One entry's line: 1 when the caller stopped the listing. */
static int ListEntry(const BbsListRecord &r) {
  SetColor(COLOR_RED);
  PrintBlankingControls(0, PaddedTo(r.Phone, PHONE_COLUMN));
  SetColor(COLOR_YELLOW);
  PrintBlankingControls(0, PaddedTo(r.Software, SOFTWARE_COLUMN));
  SetColor(COLOR_GREEN);
  PrintBlankingControls(0, PaddedTo(r.MaxBps, BPS_COLUMN));
  SetColor(COLOR_MAGENTA);
  PrintBlankingControls(1, r.Name);
  Term.LineCount++;
  if (CheckAbort() == 1) return 1;
  return MorePrompt();
}

static void ListBbs(DosFile *f) {
  Say(COLOR_GREEN, 1, "Phone Number  Software   BPS Rate   Name");
  Print(1, "------------- ---------- ---------- ----------------------------------------");
  std::unique_ptr<uint8_t[]> buffer = ReadBuffer();
  Term.LineCount = 2;
  ForEachEntry(f, buffer.get(), [](const uint8_t *raw) {
    BbsListRecord r;
    DecodeBbsListRecord(raw, &r);
    return ListEntry(r) == 0;
  });
  buffer.reset();
  ResetPaging();
  PrintNewlines(1);
}

/* ---------------------------------------------------- BbsListCommand */

void BbsListCommand() {
  PrintNewlines(1);
  OpenList list;
  if (FileOpen(&list.file, SystemConfig.BbsListPath, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0)
    FatalError("Cannot Open BBS Listing Data File");
  for (;;) {
    SetColor(COLOR_GREEN);
    InputLine(1, 1, 0, "BBS List: (A)dd, (D)elete, (M)odify, (L)ist, (Enter)=quit", nullptr);
    PrintNewlines(1);
    if (Term.InputBuffer.empty()) return;
    switch (UpperText(Term.InputBuffer.substr(0, 1))[0]) {
      case 'A': AddBbs(&list.file); break;
      case 'D': DeleteBbs(&list.file); break;
      case 'L': ListBbs(&list.file); break;
      case 'M': ModifyBbs(&list.file); break;
      default: break;
    }
  }
}

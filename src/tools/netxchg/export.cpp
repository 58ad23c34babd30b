/*
** export.cpp -- netxchg /E: every active echo message after LastExported
** is written into a new n.MSG file, numbered on from the first free number
** after 1.
**
** Each file is written under a temporary name and renamed into place, so
** a mail processor never picks up half a message; numbers that already
** exist are passed over, never overwritten.  New files are named in the
** case of the directory's highest-numbered n.MSG file, lower case when it
** has none: mail processors on this system look for "*.msg", and DOS-era
** programs on a shared disk see either case as the same name.  When a file
** cannot be created or written, the export stops there with a note and
** LastExported names the last message handled, so that the next run goes
** on with the message that failed.
*/
#include <cstdio>
#include <new>
#include <vector>

#include "convert.h"
#include "netxchg.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/fidomsg.h"

static const char *const TEAR_LINE = "\r--- Tarnwick v2.09\r";
static const char *const TEMPORARY_NAME = "netxchg.tmp";

/* The FidoNet form of a stored message. */
static FidoMessage BuildFidoMessage(const NetxchgRun *run, const MessageHeader &h,
                                    const std::vector<std::string> &lines) {
  FidoMessage m;
  std::string from = h.From;
  if (!run->SysopBaseName.empty() && SameName(from, run->SysopBaseName)) from = run->SysopFidoName;
  m.FromUserName = TitleCase(from);
  m.ToUserName = TitleCase(h.To);
  m.Subject = h.Subject;
  m.DateTime = ExportedDate(h.Date, h.Time, DateText(), TimeTextShort());
  m.Attribute = static_cast<uint16_t>((h.Private ? FIDO_ATTR_PRIVATE : 0) | FIDO_ATTR_IN_TRANSIT | FIDO_ATTR_LOCAL);
  for (const std::string &line : lines) {
    m.Text += ExportedLine(line, run->KeepHighBytes);
    m.Text += '\r';
  }
  if (run->OriginFound) {
    m.Text += TEAR_LINE;
    m.Text += " * Origin: " + run->Origin + "\r";
  }
  return m;
}

/* Write the file under the temporary name and rename it to path. */
static bool PutMessageFile(const NetxchgRun *run, const std::string &path, const std::string &bytes) {
  std::string temporary = run->RealDirectory + TEMPORARY_NAME;
  DosFile f;
  if (FileOpen(&f, temporary, FileAccess::ReadWrite, FileShare::DenyNone,
               FILE_CREATE | FILE_TRUNCATE | FILE_AS_NAMED) != 0)
    return false;
  bool ok = FileWrite(&f, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
  FileClose(&f);
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) FileDelete(temporary);
  return ok;
}

/* The next number after n - 1 that no file has. */
static long FreeNumber(const NetxchgRun *run, long n) {
  while (!FindMessageFile(run, n).empty()) n++;
  return n;
}

int RunExport(NetxchgRun *run) {
  fputs("Exporting FIDO Messages ...", stdout);
  fflush(stdout);
  if (AcquireMessageBase(&run->Base, ShowBaseLocked, nullptr) != MSGBASE_OK) {
    fputc('\n', stdout);
    ShowBaseDamaged(run);
    return NETXCHG_FAILED;
  }
  MessageBase *b = &run->Base;
  if (!ListMessageDirectory(run)) {
    UnlockMessageBase(&run->Base);
    return NETXCHG_FAILED;
  }
  const std::string suffix = NewFileSuffix(run);
  long n = FreeNumber(run, 2);
  int code = NETXCHG_DONE;
  int32_t last = -1; /* number of the last header read */
  /* Counted in 64 bits: LastExported comes from the file, and the walk
  ** ends past the last 32-bit number when the index goes on that far. */
  int64_t m = static_cast<int64_t>(b->Header.LastExported) + 1;
  if (m < b->Header.LowMessage) m = b->Header.LowMessage; /* older ones were removed */
  try {
    for (; b->Header.LowMessage > 0 && m > 0 && m <= INT32_MAX; m++) {
      MessageIndexEntry e;
      MessageHeader h;
      std::vector<std::string> lines;
      int32_t number = static_cast<int32_t>(m);
      int found = ReadIndexedHeader(b, number, &e, &h);
      if (found == MSGBASE_NOT_FOUND) break;
      if (e.Active == 0) continue;
      if (found != MSGBASE_OK) {
        Note("Message %ld is damaged; not exported", static_cast<long>(m));
        last = number;
        continue;
      }
      last = number;
      if (h.Echo == 0) continue;
      if (ReadMessageText(b, e.HeaderBlock, h, &lines) != MSGBASE_OK) {
        Note("Message %ld has lost its text; not exported", static_cast<long>(m));
        continue;
      }
      n = FreeNumber(run, n);
      std::string name = std::to_string(n) + suffix;
      std::string path = run->RealDirectory + name;
      if (!PutMessageFile(run, path, EncodeFidoMessage(BuildFidoMessage(run, h, lines)))) {
        Note("Cannot Create FIDO Message File %s!\n", path.c_str());
        last = number - 1;
        code = NETXCHG_FAILED;
        break;
      }
      AddMessageFile(run, name);
      n++;
      b->Header.LastExported = number;
      WriteBaseHeader(b);
    }
  } catch (const std::bad_alloc &) {
    fputs("Out of Memory\n", stdout);
    last = static_cast<int32_t>(m - 1);
    code = NETXCHG_FAILED;
  }
  if (last > b->Header.LastExported) b->Header.LastExported = last;
  WriteBaseHeader(b);
  UnlockMessageBase(b);
  return code;
}

/*
** draft.cpp -- the caller's unsent message on disk.  See draft.h.
*/
#include "messages/draft.h"

#include "messages/msgstore.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"

// Keeps one unsent message as a text file and reads it back. The writer puts a mark line, six "KEY
// value" lines in a fixed order and a TEXT line ahead of the message lines; the reader accepts
// only that order, so both must change together. Values are flattened to single lines when written
// and cut to the message limits when read.
static const char *const DRAFT_MARK = "TARN DRAFT 1";

std::string DraftPathOf(int32_t record) { return SystemConfig.UserFileBase + ".D" + std::to_string(record); }

/* A header value kept on one line: line ends inside it become blanks. */
static std::string OneLine(const std::string &text) {
  std::string t = text;
  for (char &c : t)
    if (c == '\n' || c == '\r') c = ' ';
  return t;
}

bool WriteDraft(const std::string &path, const MessageDraft &d) {
  std::string text = std::string(DRAFT_MARK) + "\n";
  text += "CONFERENCE " + std::to_string(d.Conference) + "\n";
  text += "TO " + OneLine(d.To) + "\n";
  text += "SUBJECT " + OneLine(d.Subject) + "\n";
  text += "PRIVATE " + std::to_string(d.Private ? 1 : 0) + "\n";
  text += "ECHO " + std::to_string(d.Echo ? 1 : 0) + "\n";
  text += "REFER " + std::to_string(d.ReferTo) + "\n";
  text += "TEXT\n";
  for (const std::string &l : d.Lines) text += OneLine(l) + "\n";
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Write, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0) return false;
  // A short write counts as failure too; the file is closed either way.
  bool ok = FileWrite(&f, text.data(), text.size()) == static_cast<long>(text.size());
  FileClose(&f);
  return ok;
}

/* The value of a "KEY value" line, false when the line is another's. */
static bool Value(const std::string &line, const char *key, std::string *value) {
  std::string k = std::string(key) + " ";
  // The blank belongs to the match: "TO Bob" gives "Bob", and "TO " or a bare "TO" gives an empty
  // value.
  if (line.compare(0, k.size(), k) != 0 && line != key) return false;
  *value = line.size() > k.size() ? line.substr(k.size()) : "";
  return true;
}

bool ReadDraft(const std::string &path, MessageDraft *d) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    // A last line without a line end still counts, and a final line end adds no empty line:
    // "A\n\nB\n" gives "A", "" and "B".
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Eight is the mark, six headers and TEXT, so a draft without message lines is accepted.
  if (lines.size() < 8 || lines[0] != DRAFT_MARK) return false;
  std::string v;
  if (!Value(lines[1], "CONFERENCE", &v)) return false;
  // Fields are filled as they are read, so after a false return *d may be partly overwritten.
  d->Conference = static_cast<int>(LeadingNumber(v));
  if (!Value(lines[2], "TO", &d->To) || !Value(lines[3], "SUBJECT", &d->Subject)) return false;
  if (!Value(lines[4], "PRIVATE", &v)) return false;
  d->Private = LeadingNumber(v) != 0;
  if (!Value(lines[5], "ECHO", &v)) return false;
  d->Echo = LeadingNumber(v) != 0;
  if (!Value(lines[6], "REFER", &v)) return false;
  d->ReferTo = static_cast<int32_t>(LeadingNumber(v));
  if (lines[7] != "TEXT") return false;
  d->Lines.assign(lines.begin() + 8, lines.end());
  // The size test matters: resize alone would pad a shorter draft with empty lines.
  if (d->Lines.size() > static_cast<size_t>(MESSAGE_LINES_MAX)) d->Lines.resize(MESSAGE_LINES_MAX);
  for (std::string &l : d->Lines) l = l.substr(0, MESSAGE_LINE_MAX);
  d->To = d->To.substr(0, MESSAGE_NAME_MAX);
  d->Subject = d->Subject.substr(0, MESSAGE_SUBJECT_MAX);
  return true;
}

void RemoveDraft(const std::string &path) {
  if (FileExists(path)) FileDelete(path);
}

/*
** displayfile.cpp -- DisplayFile, ResetDisplayFlags, StripColor.  See
** displayfile.h.
*/
#include "display/displayfile.h"

#include <vector>

#include "call/state.h"
#include "display/more.h"
#include "display/variants.h"
#include "platform/files.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* Display files are read through one buffer of this size, so that a slow
** shared disk sees few reads. */
static const size_t DISPLAY_READ_BUFFER = 10000;

static const int CTRL_Z = 26;

void ResetDisplayFlags() {
  Term.NoGraphicsVariant = 0;
  Term.NoSecurityVariant = 0;
  Term.MoreOff = 0;
  CallTime.TimeCheckSuspended = 0;
  Term.BreakAllowed = 1;
}

void StripColor(std::string *line) {
  std::string &s = *line;
  size_t i = 0;
  while (i + 1 < s.size()) {
    if (s[i] == '\x1b' && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) j++;
      if (j < s.size() && s[j] == 'm') {
        s.erase(i, j - i + 1);
        continue; /* a sequence right behind goes too */
      }
    }
    i++;
  }
}

/* ------------------------------------------------------ reading lines */

/* An open display file read as DOS text.  Closed when it goes out of
** scope, so a call that ends inside Print leaves no file open. */
struct DisplayReader {
  DosFile file;
  std::vector<char> buffer = std::vector<char>(DISPLAY_READ_BUFFER);
  size_t at = 0;
  size_t held = 0;
  bool ended = false;
  ~DisplayReader() { FileClose(&file); }
};

/* The next byte without taking it; -1 at the end of the text. */
static int PeekByte(DisplayReader *r) {
  if (r->ended) return -1;
  if (r->at == r->held) {
    long n = FileRead(&r->file, r->buffer.data(), r->buffer.size());
    if (n <= 0) {
      r->ended = true;
      return -1;
    }
    r->at = 0;
    r->held = static_cast<size_t>(n);
  }
  int c = static_cast<unsigned char>(r->buffer[r->at]);
  if (c == CTRL_Z) {
    r->ended = true;
    return -1;
  }
  return c;
}

static int NextByte(DisplayReader *r) {
  int c = PeekByte(r);
  if (c >= 0) r->at++;
  return c;
}

/* The next line, up to and including its LF (CR LF read as LF), at most
** DISPLAY_LINE_MAX characters; false at the end of the text.  NUL bytes
** end no text here and show nothing, so they are dropped. */
static bool ReadDisplayLine(DisplayReader *r, std::string *line) {
  line->clear();
  while (line->size() < static_cast<size_t>(DISPLAY_LINE_MAX)) {
    int c = NextByte(r);
    if (c < 0) break;
    if (c == '\r' && PeekByte(r) == '\n') c = NextByte(r);
    if (c == 0) continue;
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line->empty();
}

/* ------------------------------------------------------- DisplayFile */

enum ShowResult { SHOWN_TO_END = 0, STOPPED = 1, REDISPLAY = 2 };

/* Show the lines of an open file with the breaks and More prompts. */
static ShowResult ShowLines(DisplayReader *r) {
  std::string line;
  while (ReadDisplayLine(r, &line)) {
    if (Caller.TerminalType == TerminalKind::AnsiMono) StripColor(&line);
    if (!line.empty() && line.back() == '\n') {
      Term.LineCount++;
      line.pop_back();
      Print(1, line);
    } else {
      Print(0, line); /* the rest of a long line follows directly */
    }
    if (CheckAbort() == 1 && Term.BreakAllowed) return STOPPED;
    if (Term.MoreOff) continue;
    Term.OfferRedisplay = 1;
    int answer = MorePrompt();
    Term.OfferRedisplay = 0;
    if (answer == 1) return STOPPED;
    if (Term.RedisplayRequested) {
      Term.RedisplayRequested = 0;
      return REDISPLAY;
    }
  }
  return SHOWN_TO_END;
}

int DisplayFile(const std::string &name) {
  for (;;) {
    Term.LineCount = 0;
    std::string path = ResolveDisplayFile(name);
    if (path.empty()) {
      ResetDisplayFlags();
      return 1;
    }
    Term.LastDisplayedFile = path;
    SetColor(COLOR_WHITE);
    ShowResult result;
    {
      DisplayReader reader;
      /* The path is the disk's own already: no second case lookup. */
      if (FileOpen(&reader.file, path, FileAccess::Read, FileShare::DenyNone, FILE_AS_NAMED) != 0) {
        ResetDisplayFlags();
        return 0;
      }
      result = ShowLines(&reader);
    } /* the file is closed here */
    if (result == REDISPLAY) {
      PrintNewlines(1); /* the one-display options still hold */
      continue;
    }
    ResetDisplayFlags();
    SetColor(COLOR_NORMAL);
    return result;
  }
}

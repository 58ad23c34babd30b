/*
** convert.cpp -- see convert.h.
*/
#include "convert.h"

#include <cstdio>

#include "platform/text.h"

// Both directions share this table: import searches it for a month's number, and export indexes it
// by month minus 1. Message text takes two steps on import, ImportedLines splitting it and
// WrapImportedLine cutting each line to stored width, while ExportedLine maps one stored line at a
// time. The functions keep nothing between calls, so they can be called in any order.
static const char *const MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameName(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

/* ---------------------------------------------------------------- import */

std::string ImportedName(const std::string &fidoName) {
  // The cut to 25 comes first, so an '@' further on is never seen. "John Doe @1:2" becomes "JOHN
  // DOE".
  std::string name = UpperText(fidoName.substr(0, 25));
  size_t at = name.find('@');
  if (at != std::string::npos) {
    if (at > 0 && name[at - 1] == ' ') at--;
    name.erase(at);
  }
  return name;
}

/* 1-12 for a month name compared over three characters in any case, 0 for
** none. */
static int MonthNumber(const std::string &d, size_t at) {
  if (at + 3 > d.size()) return 0;
  for (int m = 0; m < 12; m++) {
    if (AsciiUpper(d[at]) == AsciiUpper(MONTH_NAMES[m][0]) && AsciiUpper(d[at + 1]) == AsciiUpper(MONTH_NAMES[m][1]) &&
        AsciiUpper(d[at + 2]) == AsciiUpper(MONTH_NAMES[m][2]))
      return m + 1;
  }
  return 0;
}

static bool TwoDigits(const std::string &s) { return s.size() == 2 && IsDigit(s[0]) && IsDigit(s[1]); }

static bool ClockText(const std::string &s) {
  return s.size() == 5 && IsDigit(s[0]) && IsDigit(s[1]) && s[2] == ':' && IsDigit(s[3]) && IsDigit(s[4]);
}

bool ImportedDate(const std::string &dateTime, std::string *date, std::string *time) {
  std::string d = dateTime;
  // Padding with NULs keeps every fixed position below in range; a short text then fails the digit
  // checks instead of throwing.
  d.resize(20, '\0');
  std::string day, year, clock;
  int month;
  // The colon tells the forms apart: "01 Jan 86  02:34:56" has it at 13, or 12 with one blank,
  // whereas "Mon  1 Jan 86 02:34" has a year digit at 12, a blank at 13 and its colon at 16.
  if (d[13] == ':' || d[12] == ':') {
    /* "DD Mon YY  HH:MM:SS", or with one blank before the time */
    day = d.substr(0, 2);
    month = MonthNumber(d, 3);
    year = d.substr(7, 2);
    clock = d.substr(d[10] == ' ' ? 11 : 10, 5);
  } else {
    /* "Www DD Mon YY HH:MM", the day padded with a blank */
    day = d.substr(4, 2);
    month = MonthNumber(d, 7);
    year = d.substr(11, 2);
    clock = d.substr(14, 5);
  }
  if (day[0] == ' ') day[0] = '0';
  if (!TwoDigits(day) || !TwoDigits(year) || month == 0 || !ClockText(clock)) {
    *date = "00/00/00";
    *time = "00:00";
    return false;
  }
  char buf[16];
  snprintf(buf, sizeof buf, "%02d/%s/%s", month, day.c_str(), year.c_str());
  *date = buf;
  *time = clock;
  return true;
}

// Takes an unsigned char because 0x8D in a signed char is negative and would never match.
static bool Removed(unsigned char c) { return c == 0x0A || c == 0x8D || c == 0x1A; }

std::vector<std::string> ImportedLines(const std::string &text, bool keepSeenBy) {
  std::vector<std::string> lines;
  std::string line;
  auto finish = [&]() {
    bool control = !line.empty() && line[0] == 0x01;
    bool seenBy = line.compare(0, 8, "SEEN-BY:") == 0;
    if (!control && !(seenBy && !keepSeenBy)) lines.push_back(line);
    line.clear();
  };
  /* Runs between the bytes that end or leave a line go in whole. */
  size_t p = 0;
  while (p < text.size()) {
    size_t q = p;
    while (q < text.size() && text[q] != '\r' && !Removed(static_cast<unsigned char>(text[q]))) q++;
    line.append(text, p, q - p);
    if (q < text.size() && text[q] == '\r') finish();
    // A removed byte is stepped over without finish(), so the text on both sides joins: "ab",
    // 0x8D, "cd" gives "abcd".
    p = q + 1;
  }
  finish();
  return lines;
}

void WrapImportedLine(const std::string &line, std::vector<std::string> *segments) {
  size_t p = 0;
  for (;;) {
    if (line.size() - p <= 79) {
      segments->push_back(line.substr(p));
      return;
    }
    size_t q = 0;
    bool found = false;
    // At least 80 characters remain here, so p + 79 is in range. A blank at 79 still leaves a full
    // 79-character segment.
    for (size_t k = 79; k >= 54; k--) {
      if (line[p + k] == ' ') {
        q = p + k;
        found = true;
        break;
      }
    }
    if (found) {
      segments->push_back(line.substr(p, q - p));
      p = q + 1;
    } else {
      // 100 characters without a blank become segments of 53 and 47.
      segments->push_back(line.substr(p, 53));
      p += 53;
    }
  }
}

/* ---------------------------------------------------------------- export */

std::string TitleCase(const std::string &name) {
  std::string out = name;
  for (char &c : out) c = AsciiLower(c);
  // Only a blank starts a new word: "MARY-ANN O'BRIEN" becomes "Mary-ann O'brien".
  for (size_t i = 0; i < out.size(); i++)
    if (i == 0 || out[i - 1] == ' ') out[i] = AsciiUpper(out[i]);
  return out;
}

/* A stored date "MM/DD/YY" with a month 1-12. */
static bool StoredDate(const std::string &d) {
  if (d.size() != 8 || d[2] != '/' || d[5] != '/') return false;
  if (!TwoDigits(d.substr(0, 2)) || !TwoDigits(d.substr(3, 2)) || !TwoDigits(d.substr(6, 2))) return false;
  int month = (d[0] - '0') * 10 + (d[1] - '0');
  return month >= 1 && month <= 12;
}

std::string ExportedDate(const std::string &date, const std::string &time, const std::string &nowDate,
                         const std::string &nowTime) {
  std::string d = date, t = time;
  // Date and time are replaced together, so the result never pairs today's date with an old time.
  // The "00/00/00" that import stores lands here, its month being 0.
  if (!StoredDate(d)) {
    d = nowDate;
    t = nowTime;
  }
  // Guards against an unusable nowDate too, which keeps month - 1 within MONTH_NAMES. "03/07/91"
  // and "14:05" give "07 Mar 91  14:05:00".
  if (!StoredDate(d)) d = "01/01/80";
  if (!ClockText(t)) t = "00:00";
  int month = (d[0] - '0') * 10 + (d[1] - '0');
  return d.substr(3, 2) + " " + MONTH_NAMES[month - 1] + " " + d.substr(6, 2) + "  " + t + ":00";
}

std::string ExportedLine(const std::string &line, bool keepHighBytes) {
  std::string out = line;
  for (char &c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == 0 || (u > 0x7F && !keepHighBytes)) c = ' ';
  }
  return out;
}

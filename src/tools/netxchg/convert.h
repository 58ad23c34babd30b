/*
** convert.h -- the rules by which netxchg turns FidoNet stored messages
** into message base messages and back: names, dates, the text and its
** line wrapping.  Plain functions over strings; no file is touched.
*/
#ifndef TARN_NETXCHG_CONVERT_H
#define TARN_NETXCHG_CONVERT_H

#include <string>
#include <vector>

/* ---------------------------------------------------------------- import */

/* A FidoNet name as the base stores it: the first 25 characters, upper
** case, cut at the first '@' together with a blank directly before it. */
std::string ImportedName(const std::string &fidoName);

/* Date "MM/DD/YY" and time "HH:MM" from the 20-byte FTS-0001 date text, in
** either of its two forms.  Returns false, with "00/00/00" and "00:00",
** when the text is in neither form (a part is not digits, or the month
** name is none of the twelve). */
bool ImportedDate(const std::string &dateTime, std::string *date, std::string *time);

/* The FidoNet text (up to its NUL) as lines: line feeds, soft returns
** (0x8D) and end-of-file marks (0x1A) removed, split at carriage returns
** (an empty line after a final one too), control lines (first byte 0x01)
** dropped, "SEEN-BY:" lines dropped unless keepSeenBy. */
std::vector<std::string> ImportedLines(const std::string &text, bool keepSeenBy);

/* One line cut into stored segments: at most 79 characters kept whole;
** longer lines break at the last blank in positions 54-79 of the rest (the
** blank dropped) or else after 53 characters. */
void WrapImportedLine(const std::string &line, std::vector<std::string> *segments);

/* ---------------------------------------------------------------- export */

/* All letters lower case, then the first character and every character
** after a blank upper case. */
std::string TitleCase(const std::string &name);

/* The FTS-0001 date text "DD Mon YY  HH:MM:00" of a stored Date and Time.
** A Date that is not MM/DD/YY with a month 1-12 is replaced by nowDate
** and nowTime; a Time that is not HH:MM by "00:00". */
std::string ExportedDate(const std::string &date, const std::string &time, const std::string &nowDate,
                         const std::string &nowTime);

/* A stored line as FidoNet text: without keepHighBytes every byte above
** 0x7F becomes a blank; a NUL (which would end the FidoNet text) always
** does. */
std::string ExportedLine(const std::string &line, bool keepHighBytes);

/* Case-insensitive equality of two names (ASCII letters). */
bool SameName(const std::string &a, const std::string &b);

#endif

/*
** fidomsg_fuzz.cpp -- a FidoNet .MSG file as netxchg imports it: any bytes
** decode, and the names, date, lines and their wrapping come out within
** the widths the message base holds.
*/
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/tools/netxchg/convert.h"
#include "records/fidomsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  FidoMessage m;
  if (DecodeFidoMessage(data, n, &m) != 0) return 0;
  if (ImportedName(m.ToUserName).size() > 25 || ImportedName(m.FromUserName).size() > 25) abort();
  std::string date, time;
  ImportedDate(m.DateTime, &date, &time);
  if (date.size() != 8 || time.size() != 5) abort();
  std::vector<std::string> segments;
  for (const std::string &line : ImportedLines(m.Text, data[0] & 1)) WrapImportedLine(line, &segments);
  for (const std::string &s : segments)
    if (s.size() > 79) abort();
  for (const std::string &s : segments) ExportedLine(s, data[0] & 2);
  std::string encoded = EncodeFidoMessage(m);
  FidoMessage again;
  if (DecodeFidoMessage(reinterpret_cast<const uint8_t *>(encoded.data()), encoded.size(), &again) != 0) abort();
  return 0;
}

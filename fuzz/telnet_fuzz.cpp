/*
** telnet_fuzz.cpp -- the telnet input path: any bytes from the network,
** malformed sequences and all, give the node the same data and the
** client the same answers whether they come in one read or two (a
** sequence or a CR pair may be cut anywhere), no 0xFF but a doubled one,
** and no more data than came in.
*/
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  const char *bytes = reinterpret_cast<const char *>(data);
  size_t cut = n == 0 ? 0 : data[0] % (n + 1);
  TelnetLink whole, split;
  TelnetOpen(&whole);
  TelnetOpen(&split);
  TelnetFromNetwork(&whole, bytes, n);
  TelnetFromNetwork(&split, bytes, cut);
  TelnetFromNetwork(&split, bytes + cut, n - cut);
  if (whole.toNode != split.toNode || whole.toNetwork != split.toNetwork) abort();
  if (whole.toNode.size() > n) abort();
  size_t ffIn = 0, ffOut = 0;
  for (size_t i = 0; i < n; i++) ffIn += data[i] == 0xFF;
  for (char c : whole.toNode) ffOut += static_cast<uint8_t>(c) == 0xFF;
  if (ffOut * 2 > ffIn) abort(); /* each 0xFF of data came as IAC IAC */
  TelnetToNetwork(&whole, whole.toNode.data(), whole.toNode.size());
  TelnetClose(&whole);
  TelnetClose(&split);
  return 0;
}

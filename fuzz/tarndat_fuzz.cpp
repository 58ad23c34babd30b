/*
** tarndat_fuzz.cpp -- a node's TARN.DAT, any text: it loads or says why
** not, and nothing it holds crashes the reader.
*/
#include <cstdint>
#include <string>

#include "records/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  SystemConfiguration c;
  std::string error;
  LoadConfigurationText(std::string(reinterpret_cast<const char *>(data), n), &c, &error);
  return 0;
}

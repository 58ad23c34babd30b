/*
** systemtoml_fuzz.cpp -- tarnsetup's system description, any text: it is
** accepted or refused with a message, never a crash.
*/
#include <cstdint>
#include <cstdlib>
#include <string>

#include "description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  SystemDescription d;
  std::string error;
  int r = ParseDescription(std::string(reinterpret_cast<const char *>(data), n), "system.toml", &d, &error);
  if (r != 0 && error.empty()) abort(); /* a refusal always says why */
  return 0;
}

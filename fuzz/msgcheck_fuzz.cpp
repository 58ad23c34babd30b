/*
** msgcheck_fuzz.cpp -- the message base check and the rebuild on any pair
** of files: the input is split into a .DAT and a .NDX.  The checks read
** whatever the files hold without a crash; a base that CheckBaseEnds
** accepts is cut to its counted ends by the next writer without losing a
** counted message; a rebuild that succeeds leaves a base that passes the
** full check.
*/
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "records/msgbase.h"
#include "records/msgcheck.h"
#include "records/msgrepair.h"

static const std::string &Prefix() {
  static std::string prefix;
  if (prefix.empty()) {
    char dir[] = "/tmp/tarn-fuzz-XXXXXX";
    if (!mkdtemp(dir)) abort();
    prefix = std::string(dir) + "/BASE";
  }
  return prefix;
}

static void Put(const std::string &path, const uint8_t *data, size_t n) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (n) fwrite(data, 1, n, f);
  fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
  if (n < 2) return 0;
  /* The first two bytes say where the index begins. */
  size_t cut = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % (n - 1);
  const uint8_t *rest = data + 2;
  size_t restLen = n - 2;
  if (cut > restLen) cut = restLen;
  Put(Prefix() + ".DAT", rest, cut);
  Put(Prefix() + ".NDX", rest + cut, restLen - cut);

  MessageBase b;
  if (OpenMessageBase(&b, Prefix(), 1) != MSGBASE_OK) abort();
  std::string problem;
  if (PeekBaseHeader(&b) == MSGBASE_OK) {
    CheckMessageBase(&b, &problem);
    if (CheckBaseEnds(&b) == MSGBASE_OK) {
      int32_t high = b.Header.HighMessage;
      if (AcquireMessageBase(&b, nullptr, nullptr) != MSGBASE_OK || b.Header.HighMessage != high) abort();
      UnlockMessageBase(&b);
    }
  }
  RebuildReport report;
  if (RebuildMessageBase(&b, &report, nullptr, nullptr) == MSGBASE_OK) {
    if (PeekBaseHeader(&b) != MSGBASE_OK || CheckMessageBase(&b, &problem) != MSGBASE_OK) abort();
  }
  CloseMessageBase(&b);
  return 0;
}

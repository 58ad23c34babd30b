/*
** charset.cpp -- translation of the call to and from UTF-8.  See charset.h.
*/
#include "terminal/charset.h"

#include <deque>

#include "call/state.h"
#include "platform/console_cp437.h"
#include "records/config.h"

/* Strict: what a caller types is his letters, or a '?' he sees. */
static Utf8Decoder StrictDecoder() {
  Utf8Decoder d;
  d.strict = true;
  return d;
}
static Utf8Decoder decoder = StrictDecoder();
static std::deque<uint8_t> queued;

bool CallerUsesUtf8() { return SystemConfig.CallerCharset == "utf8" && !Connection.WaitingForCall; }

std::string TextForCaller(const std::string &text) {
  if (!CallerUsesUtf8()) return text;
  return Cp437TextToUtf8(text);
}

void FeedCallerByte(uint8_t b) {
  std::string keys;
  Utf8DecodeByte(&decoder, b, &keys);
  for (unsigned char k : keys) queued.push_back(k);
}

bool CallerKeyQueued() { return !queued.empty(); }

int TakeCallerKey() {
  if (queued.empty()) return -1;
  int k = queued.front();
  queued.pop_front();
  return k;
}

unsigned CallerCharactersReplaced() { return decoder.replaced; }

void ResetCallerInput() {
  unsigned replaced = decoder.replaced;
  decoder = StrictDecoder();
  decoder.replaced = replaced;
  queued.clear();
}

/*
** console_keys.cpp -- the terminal key decoder.  See console_keys.h.
**
** Escape sequences are collected from their ESC to their end by the shape
** of the sequence (ESC [ ... final, ESC [ [ letter, ESC O letter, ESC and
** one key), put in a plain form (modifier parameters removed, so that
** Ctrl- or Shift- forms of a key count as the key) and looked up in the
** table.
*/
#include "platform/console_keys.h"

#include <cstring>

#include "platform/text.h"

static const char ESC = 0x1B;

struct KeySequence {
  const char *sequence;
  int scan;
};

/* The sequences of the common terminals (xterm and its kin, tmux and
** screen, the Linux console, rxvt, VT220) in their plain form. */
static const KeySequence KNOWN_SEQUENCES[] = {
    {"\x1bOP", SCAN_F1},    {"\x1b[11~", SCAN_F1},  {"\x1b[[A", SCAN_F1},   {"\x1b[P", SCAN_F1},
    {"\x1bOQ", SCAN_F2},    {"\x1b[12~", SCAN_F2},  {"\x1b[[B", SCAN_F2},   {"\x1b[Q", SCAN_F2},
    {"\x1bOR", SCAN_F3},    {"\x1b[13~", SCAN_F3},  {"\x1b[[C", SCAN_F3},   {"\x1b[R", SCAN_F3},
    {"\x1bOS", SCAN_F4},    {"\x1b[14~", SCAN_F4},  {"\x1b[[D", SCAN_F4},   {"\x1b[S", SCAN_F4},
    {"\x1b[15~", SCAN_F5},  {"\x1b[[E", SCAN_F5},   {"\x1b[17~", SCAN_F6},  {"\x1b[18~", SCAN_F7},
    {"\x1b[19~", SCAN_F8},  {"\x1b[20~", SCAN_F9},  {"\x1b[21~", SCAN_F10}, {"\x1b[A", SCAN_UP},
    {"\x1bOA", SCAN_UP},    {"\x1b[B", SCAN_DOWN},  {"\x1bOB", SCAN_DOWN},  {"\x1b[C", SCAN_RIGHT},
    {"\x1bOC", SCAN_RIGHT}, {"\x1b[D", SCAN_LEFT},  {"\x1bOD", SCAN_LEFT},  {"\x1b[H", SCAN_HOME},
    {"\x1bOH", SCAN_HOME},  {"\x1b[1~", SCAN_HOME}, {"\x1b[7~", SCAN_HOME}, {"\x1b[F", SCAN_END},
    {"\x1bOF", SCAN_END},   {"\x1b[4~", SCAN_END},  {"\x1b[8~", SCAN_END},  {"\x1b[2~", SCAN_INS},
    {"\x1b[3~", SCAN_DEL},  {"\x1b[5~", SCAN_PGUP}, {"\x1b[6~", SCAN_PGDN},
};

/* Alt with a letter: the scan code of the letter's key. */
static const uint8_t ALT_LETTER_SCANS[26] = {
    SCAN_ALT_A, SCAN_ALT_B, SCAN_ALT_C, SCAN_ALT_D, SCAN_ALT_E, SCAN_ALT_F, SCAN_ALT_G, SCAN_ALT_H, SCAN_ALT_I,
    SCAN_ALT_J, SCAN_ALT_K, SCAN_ALT_L, SCAN_ALT_M, SCAN_ALT_N, SCAN_ALT_O, SCAN_ALT_P, SCAN_ALT_Q, SCAN_ALT_R,
    SCAN_ALT_S, SCAN_ALT_T, SCAN_ALT_U, SCAN_ALT_V, SCAN_ALT_W, SCAN_ALT_X, SCAN_ALT_Y, SCAN_ALT_Z,
};

/* Sequences longer than this are noise: dropped. */
static const size_t MAX_SEQUENCE = 16;

static void EmitExtended(std::string *keys, int scan) {
  keys->push_back('\0');
  keys->push_back(static_cast<char>(scan));
}

/* An ordinary byte after UTF-8 decoding: Backspace sent as DEL is the
** PC's BS, a NUL is dropped (it would start an extended key). */
static void EmitOrdinary(KeyDecoder *d, uint8_t b, std::string *keys) {
  std::string bytes;
  Utf8DecodeByte(&d->utf8, b, &bytes);
  for (unsigned char c : bytes) {
    if (c == 0) continue;
    keys->push_back(c == 0x7F ? '\b' : static_cast<char>(c));
  }
}

/* The scan code of Alt with a key, or 0 when the PC has none.  Letters
** are the ASCII ones whatever the locale says of the bytes above 7Fh. */
static int AltScan(uint8_t c) {
  char key = static_cast<char>(c);
  if (IsAsciiLetter(key)) return ALT_LETTER_SCANS[AsciiLower(key) - 'a'];
  if (c >= '1' && c <= '9') return SCAN_ALT_1 + (c - '1');
  if (c == '0') return SCAN_ALT_1 + 9;
  if (c == '-') return SCAN_ALT_MINUS;
  if (c == '=') return SCAN_ALT_EQUALS;
  return 0;
}

/* ESC [ p1 ; p2 ... final: drop the modifier parameters; a lone "1"
** before a letter is the modifier's placeholder and goes too. */
static std::string PlainForm(const std::string &seq) {
  if (seq.size() < 3 || seq[1] != '[' || seq[2] == '[') return seq;
  std::string params = seq.substr(2, seq.size() - 3);
  char final = seq.back();
  size_t semi = params.find(';');
  if (semi != std::string::npos) {
    params.erase(semi);
    if (params == "1" && final != '~') params.clear();
  }
  return std::string("\x1b[") + params + final;
}

static int LookUp(const KeyDecoder *d, const std::string &seq) {
  std::string plain = PlainForm(seq);
  for (const auto &e : d->extra)
    if (e.first == seq || e.first == plain) return e.second;
  for (const KeySequence &k : KNOWN_SEQUENCES)
    if (plain == k.sequence) return k.scan;
  return 0;
}

/* Has the held sequence reached its end?  Shapes: ESC x; ESC O x;
** ESC [ [ x; ESC [ parameters final (final 40h-7Eh). */
static bool SequenceComplete(const std::string &s) {
  if (s.size() < 2) return false;
  char second = s[1];
  if (second == 'O') return s.size() >= 3;
  if (second != '[') return true;
  if (s.size() < 3) return false;
  if (s[2] == '[') return s.size() >= 4;
  unsigned char last = static_cast<unsigned char>(s.back());
  return s.size() >= 3 && last >= 0x40 && last <= 0x7E;
}

/* A complete sequence: its key, Alt with a key, or nothing. */
static void FinishSequence(KeyDecoder *d, std::string *keys) {
  std::string seq = d->held;
  d->held.clear();
  if (seq.size() == 2 && seq[1] != '[' && seq[1] != 'O') {
    uint8_t key = static_cast<uint8_t>(seq[1]);
    int alt = AltScan(key);
    if (alt) EmitExtended(keys, alt);
    /* Alt with a character beyond ASCII: the rest of it is dropped too. */
    int length = Utf8SequenceLength(key);
    if (length > 0) d->altTail = length - 1;
    return;
  }
  int scan = LookUp(d, seq);
  if (scan) EmitExtended(keys, scan);
}

void KeyDecoderFeed(KeyDecoder *d, uint8_t b, std::string *keys) {
  if (d->altTail > 0) {
    bool continuation = (b & 0xC0) == 0x80;
    d->altTail = continuation ? d->altTail - 1 : 0;
    if (continuation) return;
  }
  if (d->held.empty()) {
    if (b == ESC) {
      d->held.push_back(ESC);
      return;
    }
    EmitOrdinary(d, b, keys);
    return;
  }
  if (b == ESC) {
    /* A new ESC ends what was held: ESC ESC is the Esc key and a new
    ** start; anything longer was cut off and is dropped. */
    if (d->held.size() == 1) keys->push_back(ESC);
    d->held.assign(1, ESC);
    d->overlong = false;
    return;
  }
  if (b < 0x20 || b == 0x7F) {
    /* A control key cannot be part of a sequence: ESC alone before it was
    ** the Esc key. */
    if (d->held.size() == 1) keys->push_back(ESC);
    d->held.clear();
    d->overlong = false;
    EmitOrdinary(d, b, keys);
    return;
  }
  d->held.push_back(static_cast<char>(b));
  if (SequenceComplete(d->held)) {
    if (d->overlong) {
      d->held.clear();
      d->overlong = false;
      return;
    }
    FinishSequence(d, keys);
  } else if (d->held.size() > MAX_SEQUENCE) {
    /* Keep only its start, to see where it ends; then drop it whole. */
    d->held.erase(3);
    d->overlong = true;
  }
}

void KeyDecoderFlush(KeyDecoder *d, std::string *keys) {
  if (d->held.empty()) return;
  if (d->held.size() == 1) {
    keys->push_back(ESC);
  } else if (d->held.size() == 2) {
    /* ESC O or ESC [ that nothing followed: Alt-O, or no key. */
    int alt = AltScan(static_cast<uint8_t>(d->held[1]));
    if (alt) EmitExtended(keys, alt);
  }
  d->held.clear();
  d->overlong = false;
}

bool KeyDecoderHolding(const KeyDecoder *d) { return !d->held.empty(); }

void KeyDecoderAddSequence(KeyDecoder *d, const std::string &sequence, int scan) {
  if (sequence.size() < 2 || sequence[0] != ESC || scan <= 0) return;
  d->extra.emplace_back(sequence, scan);
}

/*
** console_keys.h -- the sysop's terminal keys as the PC keyboard gives
** them: bytes in, PC key bytes out, no descriptor in sight.
**
** Terminals send function and cursor keys as escape sequences, Alt with a
** letter as ESC and the letter, Backspace often as DEL, and text as UTF-8.
** The node expects what the PC's keyboard gave: an ordinary key as its code
** page 437 byte, an extended key as 0 followed by its scan code (F1-F10,
** the Alt-letters, Alt-= and Alt--, the cursor keys, Home, End, PgUp, PgDn,
** Ins, Del).
**
** Invariants:
**   1. A key byte 0 is only ever the first of an extended key's two bytes:
**      a NUL typed at the terminal is dropped.
**   2. An escape sequence the table does not know is dropped whole; it never
**      shows up as keys.
**   3. A lone ESC is held until more bytes come or the terminal stays quiet
**      (KeyDecoderFlush); it is then the Esc key.
**   4. Alt with a character beyond ASCII (ESC and a UTF-8 sequence) has no
**      PC code: the whole character is dropped, none of its bytes is a key.
*/
#ifndef TARN_PLATFORM_CONSOLE_KEYS_H
#define TARN_PLATFORM_CONSOLE_KEYS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_cp437.h"

/* Scan codes of the extended keys. */
enum ScanCode {
  SCAN_ALT_Q = 0x10,
  SCAN_ALT_W = 0x11,
  SCAN_ALT_E = 0x12,
  SCAN_ALT_R = 0x13,
  SCAN_ALT_T = 0x14,
  SCAN_ALT_Y = 0x15,
  SCAN_ALT_U = 0x16,
  SCAN_ALT_I = 0x17,
  SCAN_ALT_O = 0x18,
  SCAN_ALT_P = 0x19,
  SCAN_ALT_A = 0x1E,
  SCAN_ALT_S = 0x1F,
  SCAN_ALT_D = 0x20,
  SCAN_ALT_F = 0x21,
  SCAN_ALT_G = 0x22,
  SCAN_ALT_H = 0x23,
  SCAN_ALT_J = 0x24,
  SCAN_ALT_K = 0x25,
  SCAN_ALT_L = 0x26,
  SCAN_ALT_Z = 0x2C,
  SCAN_ALT_X = 0x2D,
  SCAN_ALT_C = 0x2E,
  SCAN_ALT_V = 0x2F,
  SCAN_ALT_B = 0x30,
  SCAN_ALT_N = 0x31,
  SCAN_ALT_M = 0x32,
  SCAN_F1 = 0x3B,
  SCAN_F2 = 0x3C,
  SCAN_F3 = 0x3D,
  SCAN_F4 = 0x3E,
  SCAN_F5 = 0x3F,
  SCAN_F6 = 0x40,
  SCAN_F7 = 0x41,
  SCAN_F8 = 0x42,
  SCAN_F9 = 0x43,
  SCAN_F10 = 0x44,
  SCAN_HOME = 0x47,
  SCAN_UP = 0x48,
  SCAN_PGUP = 0x49,
  SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D,
  SCAN_END = 0x4F,
  SCAN_DOWN = 0x50,
  SCAN_PGDN = 0x51,
  SCAN_INS = 0x52,
  SCAN_DEL = 0x53,
  SCAN_ALT_1 = 0x78, /* Alt-1 ... Alt-9, Alt-0 follow in order */
  SCAN_ALT_MINUS = 0x82,
  SCAN_ALT_EQUALS = 0x83,
};

/* How long a lone ESC waits for the rest of a sequence before it is the
** Esc key: the bytes of one key come together, a person's next key later. */
constexpr int KEY_SEQUENCE_WAIT_MS = 25;

struct KeyDecoder {
  std::string held;      /* an escape sequence under way, from its ESC */
  bool overlong = false; /* the held sequence ran past any we know: drop it */
  int altTail = 0;       /* bytes still to drop of a character typed with Alt */
  Utf8Decoder utf8;      /* a character under way */
  /* Sequences this terminal's description adds to the built-in table. */
  std::vector<std::pair<std::string, int>> extra;
};

/* Feed one byte from the terminal; the key bytes it completes are
** appended to *keys. */
void KeyDecoderFeed(KeyDecoder *d, uint8_t b, std::string *keys);

/* The terminal has gone quiet: a held ESC is the Esc key, an Alt key cut
** short is taken as it stands. */
void KeyDecoderFlush(KeyDecoder *d, std::string *keys);

/* True while an escape sequence is held. */
bool KeyDecoderHolding(const KeyDecoder *d);

/* Teach the decoder a sequence (from the terminal's description). */
void KeyDecoderAddSequence(KeyDecoder *d, const std::string &sequence, int scan);

#endif

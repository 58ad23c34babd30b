/*
** tune.cpp -- TunePlayer: a line of music text parsed note by note and
** played on the local speaker's stand-in.  See tune.h for the language
** and the invariants.
*/
#include "sysop/tune.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "call/state.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "sysop/page.h"
#include "terminal/console.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

/* How a line plays: the values its letters set. */
struct MusicState {
  int octave = 4;  /* 0-6 */
  int length = 4;  /* 1-64: a quarter note */
  int tempo = 120; /* quarter notes a minute, 32-255 */
  int sounded = 7; /* eighths of a note that sound (MN 7, ML 8, MS 6) */
};

/* Semitones above C of the letters A-G. */
static const int LETTER_SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7};

static const int HIGHEST_NOTE = 84;
static const int TUNE_NUMBER_LIMIT = 100000; /* digits beyond this are read and dropped */
static const int MAX_DOTS = 8;

double TuneNoteHz(int n) { return 440.0 * std::pow(2.0, (n - 46) / 12.0); }

/* ------------------------------------------------------------ reading */

/* A decimal number at *at: 1 and its value when there is one. */
static int ReadNumber(const std::string &line, size_t *at, int *value) {
  size_t i = *at;
  long v = 0;
  while (i < line.size() && isdigit(static_cast<unsigned char>(line[i]))) {
    if (v < TUNE_NUMBER_LIMIT) v = v * 10 + (line[i] - '0');
    i++;
  }
  if (i == *at) return 0;
  *at = i;
  *value = static_cast<int>(v);
  return 1;
}

static int ReadDots(const std::string &line, size_t *at) {
  int dots = 0;
  while (*at < line.size() && line[*at] == '.') {
    if (dots < MAX_DOTS) dots++;
    (*at)++;
  }
  return dots;
}

/* A length after a note or rest: the given one when in range, else the
** line's current one. */
static int ReadLength(const std::string &line, size_t *at, const MusicState &m) {
  int n = 0;
  if (ReadNumber(line, at, &n) && n >= 1 && n <= 64) return n;
  return m.length;
}

/* ------------------------------------------------------------ playing */

/* Milliseconds of a note of this length and dots at the line's tempo. */
static int64_t NoteMs(const MusicState &m, int length, int dots) {
  double ms = 240000.0 / m.tempo / length;
  double add = ms / 2;
  for (int i = 0; i < dots; i++) {
    ms += add;
    add /= 2;
  }
  return static_cast<int64_t>(std::llround(ms));
}

/* A running page's keys: 1 when the page has been answered or given up
** and the line is to end. */
static int PageEnded() {
  if (!Term.PageTuneRunning) return 0;
  return CheckPageKeys();
}

/* Let ms pass, looking at a page's keys between slices. */
static int Hold(int64_t ms) {
  FlushRemote();
  while (ms > 0) {
    int64_t slice = std::min(ms, Term.PageTuneRunning ? TUNE_KEY_SLICE_MS : ms);
    SleepMs(slice);
    ms -= slice;
    if (PageEnded()) return 1;
  }
  return 0;
}

/* Note number n (0 a rest) for ms: it rings at its start and sounds for
** its share of the length; the rest of the length is silence. */
static int Sound(const MusicState &m, int n, int64_t ms) {
  if (n <= 0) return Hold(ms);
  int64_t sounding = ms * m.sounded / 8;
  LocalBeep(static_cast<int>(std::lround(TuneNoteHz(n))), static_cast<int>(sounding));
  if (Hold(sounding)) return 1;
  return Hold(ms - sounding);
}

/* The note of a letter at *at (the letter already read). */
static int LetterNote(const std::string &line, size_t *at, const MusicState &m, char letter) {
  int semitone = LETTER_SEMITONE[letter - 'A'];
  if (*at < line.size() && (line[*at] == '#' || line[*at] == '+')) {
    semitone++;
    (*at)++;
  } else if (*at < line.size() && line[*at] == '-') {
    semitone--;
    (*at)++;
  }
  return std::clamp(m.octave * 12 + semitone + 1, 1, HIGHEST_NOTE);
}

/* M followed by its letter. */
static void MusicStyle(const std::string &line, size_t *at, MusicState *m) {
  if (*at >= line.size()) return;
  char c = AsciiUpper(line[*at]);
  if (c == 'N')
    m->sounded = 7;
  else if (c == 'L')
    m->sounded = 8;
  else if (c == 'S')
    m->sounded = 6;
  else if (c != 'F' && c != 'B')
    return;
  (*at)++;
}

int64_t TunePlayer(const std::string &line) {
  MusicState m;
  int64_t played = 0;
  size_t at = 0;
  if (PageEnded()) return 0;
  while (at < line.size()) {
    char c = AsciiUpper(line[at++]);
    int n = 0, note = -1, length = m.length;
    if (c >= 'A' && c <= 'G') {
      note = LetterNote(line, &at, m, c);
      length = ReadLength(line, &at, m);
    } else if (c == 'N') {
      if (!ReadNumber(line, &at, &n)) continue;
      note = std::clamp(n, 0, HIGHEST_NOTE);
    } else if (c == 'P') {
      note = 0;
      length = ReadLength(line, &at, m);
    } else if (c == 'O') {
      if (ReadNumber(line, &at, &n)) m.octave = std::clamp(n, 0, 6);
    } else if (c == '<') {
      m.octave = std::max(m.octave - 1, 0);
    } else if (c == '>') {
      m.octave = std::min(m.octave + 1, 6);
    } else if (c == 'L') {
      if (ReadNumber(line, &at, &n)) m.length = std::clamp(n, 1, 64);
    } else if (c == 'T') {
      if (ReadNumber(line, &at, &n)) m.tempo = std::clamp(n, 32, 255);
    } else if (c == 'M') {
      MusicStyle(line, &at, &m);
    }
    if (note < 0) continue;
    int64_t ms = NoteMs(m, length, ReadDots(line, &at));
    played += ms;
    if (Sound(m, note, ms)) break;
  }
  return played;
}

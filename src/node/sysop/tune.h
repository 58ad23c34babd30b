/*
** tune.h -- the tune player: one line of music text in the music language
** of ANSI music, played note by note on what stands in for the PC
** speaker (the terminal's bell: one ring per note, the note's length kept
** in time).
**
** The language, letters in either case, blanks and anything unknown
** skipped:
**
**   A-G [# + -] [n] [.]   a note of the current octave, sharp (# or +) or
**                         flat (-); n its length (1 whole ... 64), each
**                         dot lengthening it by half the last addition
**   N n [.]               note number n, 1-84 (1 is the C of octave 0,
**                         46 the A of 440 Hz); 0 is a rest
**   O n   <   >           octave 0-6; one down; one up
**   L n                   the length of notes that give none, 1-64
**   T n                   tempo, quarter notes a minute, 32-255
**   P n [.]               a rest of length n
**   MN  ML  MS            notes sound 7/8, all, 3/4 of their length
**   MF  MB                foreground, background: read and ignored
**
** Each line starts afresh at T120, O4, L4, MN: a line stands alone.
**
** Invariants:
**   1. Every note and rest takes its time through SleepMs, so under the
**      fake clock a line lasts exactly its length and the rings fall at
**      the notes' starts.
**   2. While a page's tune runs (PageTuneRunning) the page's keys are
**      looked at when the line starts and then at least every
**      TUNE_KEY_SLICE_MS of its notes and rests; the line ends as soon as
**      the page is answered or given up (PageState 11 or 10).
**   3. No line makes the player fail or run away: numbers are bounded,
**      values out of range are pulled into range.
*/
#ifndef TARN_NODE_SYSOP_TUNE_H
#define TARN_NODE_SYSOP_TUNE_H

#include <cstdint>
#include <string>

/* The longest stretch of a note between two looks at a page's keys. */
constexpr int64_t TUNE_KEY_SLICE_MS = 50;

/* Play one line of a tune, whatever the node's beeps say (the caller
** decides that).  Returns the milliseconds it lasted. */
int64_t TunePlayer(const std::string &line);

/* The frequency of note number n (1-84) in Hz. */
double TuneNoteHz(int n);

#endif

/*
** tune.h -- the tune player: one line of music text (the music language of
** ANSI music) played on what stands in for the PC speaker.
*/
#ifndef TARN_NODE_TERMINAL_TUNE_H
#define TARN_NODE_TERMINAL_TUNE_H

#include <string>

/* Play one line of a tune.  The terminal's bell stands in for the
** speaker: the line rings it once when the node's beeps are on. */
void TunePlayer(const std::string &line);

#endif

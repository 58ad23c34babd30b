/*
** voting.h -- the voting booth (V): topics with choices, one vote per
** caller and topic, the results as a bar chart in text, new topics by
** callers at VoteTopicLevel (the sysop by default).
**
** The booth is the text file VOTING.DAT of the system's directory, one
** line per item, a topic's lines together:
**
**     TOPIC Which transfer protocol do you use most?
**     BY JOHN SMITH
**     CHOICE Zmodem
**     CHOICE Xmodem
**     VOTE 12 1          the caller of user record 12 chose choice 1
**
** Every change reads the file, changes it and puts a new file in its
** place in one step, while holding the lock of VOTING.LCK: two nodes that
** vote at once both count, a reader never sees half a file.  A file that
** does not read this way is left as it is and the caller is told.
*/
#ifndef TARN_NODE_INFO_VOTING_H
#define TARN_NODE_INFO_VOTING_H

#include <cstdint>
#include <string>
#include <vector>

struct VoteTopic {
  std::string Question, By;
  std::vector<std::string> Choices;
  struct Vote {
    int32_t Voter; /* the user record number */
    int Choice;    /* from 1 */
  };
  std::vector<Vote> Votes;
};

constexpr int VOTE_TOPICS_MAX = 99, VOTE_CHOICES_MAX = 9, VOTE_TEXT_MAX = 60;

/* The booth file's text as topics: false (with the line number in *bad)
** when a line is not one of the forms above or breaks the rules (a vote
** for a choice that does not exist, two votes of one caller, a topic
** without two choices). */
bool ParseVotingBooth(const std::string &text, std::vector<VoteTopic> *topics, int *bad);

/* The topics as the booth file's text. */
std::string FormatVotingBooth(const std::vector<VoteTopic> &topics);

/* The choice voter made on t, 0 when none. */
int VoteOf(const VoteTopic &t, int32_t voter);

/* The bar chart of t's votes, one line per choice: number, choice, a bar
** of '#' as wide as the choice's share of barWidth, count and percent. */
std::vector<std::string> VoteChart(const VoteTopic &t, int barWidth);

/* How long a change waits for another node's hold of the booth, in ms:
** a node holds it only for the moment of its own change. */
extern int64_t BoothLockWaitMs;

/* V: the voting booth. */
void VotingBooth();

#endif

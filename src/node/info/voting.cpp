/*
** voting.cpp -- the voting booth: its file read and written under the
** booth's lock, the list of topics, a vote, the bar chart and a new
** topic.  See voting.h.
*/
#include "info/voting.h"

#include <functional>

#include "call/callerlog.h"
#include "call/state.h"
#include "info/infotext.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

// Keeps the topics and their votes in a text file and runs the dialogues that show and change
// them. VotingBooth reads the file afresh for each list, without the lock, and hands the choice to
// VoteOnTopic or NewTopic. These two ask their questions first and then pass a small change
// function to ChangeBooth, which takes the lock, reads the file again, applies the change and
// writes the result. The parser and the formatter must agree on the line forms, since each change
// puts the whole file through both.
static const char *const BOOTH_FILE = "VOTING.DAT";
static const char *const BOOTH_NEW_FILE = "VOTING.TMP";
// The lock has a file of its own because VOTING.DAT is replaced at each change: a lock on it would
// stay with the old file while another node locked the new one.
static const char *const BOOTH_LOCK_FILE = "VOTING.LCK";
int64_t BoothLockWaitMs = 10000;

/* ------------------------------------------------------------ the file */

static bool TakeVote(const std::string &rest, VoteTopic *t) {
  bool digits = false;
  long voter = LeadingNumber(rest, &digits);
  size_t gap = rest.find(' ');
  if (!digits || voter < 0 || gap == std::string::npos) return false;
  long choice = LeadingNumber(rest.substr(gap + 1), &digits);
  // The choice is checked against the CHOICE lines read so far, which is the full list because
  // TakeTopicLine takes no CHOICE after a vote. VoteChart relies on this range when it indexes its
  // counts.
  if (!digits || choice < 1 || choice > static_cast<long>(t->Choices.size())) return false;
  // A second vote of the same voter makes the line bad rather than replacing the first.
  if (VoteOf(*t, static_cast<int32_t>(voter)) != 0) return false;
  t->Votes.push_back({static_cast<int32_t>(voter), static_cast<int>(choice)});
  return true;
}

/* A BY, CHOICE or VOTE line of topic t; false when it is bad or begins
** with another word. */
static bool TakeTopicLine(const std::string &word, const std::string &rest, VoteTopic *t) {
  if (word == "BY") {
    t->By = rest;
    return true;
  }
  if (word == "CHOICE") {
    // The choice is stored even when it is refused; that does no harm, as the false result ends
    // the parse.
    bool ok = !rest.empty() && t->Votes.empty() && t->Choices.size() < VOTE_CHOICES_MAX;
    t->Choices.push_back(rest);
    return ok;
  }
  if (word == "VOTE") return TakeVote(rest, t);
  return false;
}

bool ParseVotingBooth(const std::string &text, std::vector<VoteTopic> *topics, int *bad) {
  topics->clear();
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // Blank lines are counted before they are skipped, so the number given in *bad is the line's
    // place in the file.
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (WithoutTrailingBlanks(line).empty()) continue;
    size_t gap = line.find(' ');
    std::string word = line.substr(0, gap);
    std::string rest = gap == std::string::npos ? "" : WithoutTrailingBlanks(ControlsAsBlanks(line.substr(gap + 1)));
    bool ok = false;
    if (word == "TOPIC") {
      // A new TOPIC line closes the topic before it, so a topic with one choice is reported at the
      // line of the next TOPIC, not at its own.
      ok = !rest.empty() && (topics->empty() || topics->back().Choices.size() >= 2);
      topics->push_back(VoteTopic{rest, "", {}, {}});
    } else if (!topics->empty()) {
      ok = TakeTopicLine(word, rest, &topics->back());
    }
    if (!ok) {
      *bad = number;
      return false;
    }
  }
  // The last topic has no TOPIC line after it to check its choices, so it is checked here; *bad is
  // then the last line of the file.
  if (!topics->empty() && topics->back().Choices.size() < 2) {
    *bad = number;
    return false;
  }
  return true;
}

std::string FormatVotingBooth(const std::vector<VoteTopic> &topics) {
  std::string out;
  for (const VoteTopic &t : topics) {
    // The order matters: the parser wants a topic's choices ahead of its votes. The blank line
    // after each topic is for the reader's eye and is skipped when parsed.
    out += "TOPIC " + t.Question + "\n";
    if (!t.By.empty()) out += "BY " + t.By + "\n";
    for (const std::string &c : t.Choices) out += "CHOICE " + c + "\n";
    for (const VoteTopic::Vote &v : t.Votes)
      out += "VOTE " + std::to_string(v.Voter) + " " + std::to_string(v.Choice) + "\n";
    out += "\n";
  }
  return out;
}

int VoteOf(const VoteTopic &t, int32_t voter) {
  for (const VoteTopic::Vote &v : t.Votes)
    if (v.Voter == voter) return v.Choice;
  // 0 can stand for no vote because choices count from 1.
  return 0;
}

std::vector<std::string> VoteChart(const VoteTopic &t, int barWidth) {
  std::vector<long> counts(t.Choices.size(), 0);
  for (const VoteTopic::Vote &v : t.Votes) counts[v.Choice - 1]++;
  long total = static_cast<long>(t.Votes.size());
  std::vector<std::string> lines;
  for (size_t i = 0; i < t.Choices.size(); i++) {
    // Adding half the total rounds to the nearest whole. With 2 of 3 votes and a width of 30 the
    // bar is (60 + 1) / 3 = 20 and the percent (200 + 1) / 3 = 67. Each line is rounded alone, so
    // three choices with one vote each show 33% and add up to 99. Without votes both are 0, which
    // avoids a division by zero.
    long share = total ? (counts[i] * barWidth + total / 2) / total : 0;
    long percent = total ? (counts[i] * 100 + total / 2) / total : 0;
    std::string count = std::to_string(counts[i]);
    // The number is padded to 2 columns, the count to 5 and the percent to 3, so the lines align.
    // With a bar of 30 a line is 70 columns wide. The size test guards the unsigned subtraction,
    // which would wrap for a count of more than 5 digits.
    std::string line = (i < 9 ? " " : "") + std::to_string(i + 1) + "  " + PaddedTo(t.Choices[i].substr(0, 24), 24) +
                       " " + PaddedTo(std::string(static_cast<size_t>(share), '#'), static_cast<size_t>(barWidth)) +
                       " " + std::string(count.size() < 5 ? 5 - count.size() : 0, ' ') + count + " " +
                       (percent < 10    ? "  "
                        : percent < 100 ? " "
                                        : "") +
                       std::to_string(percent) + "%";
    lines.push_back(line);
  }
  return lines;
}

// BOOTH_UNCHANGED is no fault of the file: the change function declined, and its caller knows why
// (already voted, topic gone, booth full).
enum BoothResult { BOOTH_OK, BOOTH_DAMAGED, BOOTH_BUSY, BOOTH_UNCHANGED, BOOTH_WRITE_FAILED };

/* The booth as it is now; a missing file is an empty booth. */
static BoothResult ReadBooth(std::vector<VoteTopic> *topics) {
  std::string text;
  if (!ReadWholeFile(BOOTH_FILE, &text)) text.clear();
  int bad = 0;
  if (ParseVotingBooth(text, topics, &bad)) return BOOTH_OK;
  LogCaller(0, "Voting Booth Damaged, " + std::string(BOOTH_FILE) + " Line " + std::to_string(bad));
  return BOOTH_DAMAGED;
}

static BoothResult WriteBooth(const std::vector<VoteTopic> &topics) {
  std::string text = FormatVotingBooth(topics);
  DosFile f;
  if (FileOpen(&f, BOOTH_NEW_FILE, FileAccess::Write, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0)
    return BOOTH_WRITE_FAILED;
  // A short write or a failed sync counts as failure, and the sync comes before the replacement,
  // so the old booth gives way only to a file written in full.
  bool whole = FileWrite(&f, text.data(), text.size()) == static_cast<long>(text.size()) && FileSync(&f) == 0;
  FileClose(&f);
  if (!whole || FileReplace(BOOTH_NEW_FILE, BOOTH_FILE) != 0) {
    // VOTING.DAT still holds the old booth here; only the unfinished new file is removed.
    FileDelete(BOOTH_NEW_FILE);
    return BOOTH_WRITE_FAILED;
  }
  return BOOTH_OK;
}

/* Read, change and write the booth under its lock.  change says whether
** it changed anything (BOOTH_UNCHANGED when not). */
static BoothResult ChangeBooth(const std::function<bool(std::vector<VoteTopic> *)> &change) {
  DosFile lock;
  if (FileOpen(&lock, BOOTH_LOCK_FILE, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0)
    return BOOTH_WRITE_FAILED;
  // One byte at offset 0 stands for the whole booth; nodes exclude each other because they all
  // lock this same region.
  if (FileLockRegionWaiting(&lock, 0, 1, BoothLockWaitMs) != 0) {
    FileClose(&lock);
    return BOOTH_BUSY;
  }
  std::vector<VoteTopic> topics;
  // The read must come after the lock is held: a list read earlier could lack another node's vote,
  // and writing it back would lose that vote.
  BoothResult r = ReadBooth(&topics);
  // A damaged booth never reaches change or WriteBooth, so the file stays as it is for the sysop
  // to mend.
  if (r == BOOTH_OK) r = change(&topics) ? WriteBooth(topics) : BOOTH_UNCHANGED;
  FileUnlockRegion(&lock, 0, 1);
  FileClose(&lock);
  return r;
}

/* What the caller is told of a booth that could not be read or written. */
static void ShowBoothTrouble(BoothResult r) {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  // No log entry here, as ReadBooth has already logged the bad line.
  if (r == BOOTH_DAMAGED) Print(2, "The Voting Booth is Damaged!  Please Tell the SysOp.");
  if (r == BOOTH_BUSY) Print(2, "The Voting Booth is Busy on another Node, Try Again.");
  if (r == BOOTH_WRITE_FAILED) {
    Print(2, "Cannot Write the Voting Booth!");
    LogCaller(0, "Cannot Write " + std::string(BOOTH_FILE));
  }
}

/* ------------------------------------------------------- the dialogues */

static void ShowChart(const VoteTopic &t) {
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  PrintBlankingControls(1, t.Question);
  SetColor(COLOR_CYAN);
  Print(1, "Votes: " + std::to_string(t.Votes.size()));
  SetColor(COLOR_WHITE);
  for (const std::string &line : VoteChart(t, 30)) PrintBlankingControls(1, line);
}

static void ShowTopics(const std::vector<VoteTopic> &topics) {
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  Print(1, "Voting Booth");
  if (topics.empty()) {
    SetColor(COLOR_CYAN);
    Print(1, "No Topics to Vote on Yet.");
    return;
  }
  for (size_t i = 0; i < topics.size(); i++) {
    SetColor(COLOR_WHITE);
    std::string mark = VoteOf(topics[i], Caller.RecordNumber) ? "  (voted)" : "";
    PrintBlankingControls(1, (i < 9 ? " " : "") + std::to_string(i + 1) + "  " + topics[i].Question + mark);
  }
}

/* Ask the caller's choice on topic n and count it. */
static void VoteOnTopic(const std::vector<VoteTopic> &topics, size_t n) {
  const VoteTopic &t = topics[n];
  // A negative record number gets the chart and no question: the parser refuses a negative voter,
  // so such a vote would make the booth unreadable.
  if (Caller.RecordNumber < 0 || VoteOf(t, Caller.RecordNumber)) {
    ShowChart(t);
    return;
  }
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  PrintBlankingControls(1, t.Question);
  SetColor(COLOR_WHITE);
  for (size_t i = 0; i < t.Choices.size(); i++)
    PrintBlankingControls(1, " " + std::to_string(i + 1) + "  " + t.Choices[i]);
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  std::string range = "1-" + std::to_string(t.Choices.size());
  InputLine(2, 2, 0, "Your Vote (" + range + "), (Enter)=none", "");
  if (Term.WordCount == 0) return;
  bool digits = false;
  long choice = LeadingNumber(Term.InputWords[0], &digits);
  if (!digits || choice < 1 || choice > static_cast<long>(t.Choices.size())) {
    SetColor(COLOR_RED);
    Print(1, "Choose a Number from " + range + ".");
    return;
  }
  std::string question = t.Question;
  // Filled in by the change function when it finds the topic. If it is still empty after
  // BOOTH_UNCHANGED, the topic was not found; otherwise the caller had already voted.
  VoteTopic counted;
  BoothResult r = ChangeBooth([&](std::vector<VoteTopic> *now) {
    /* The booth as it is now: the topic found again by its question (a
    ** sysop may have changed the file since the list was shown). */
    for (VoteTopic &x : *now) {
      if (x.Question != question || static_cast<long>(x.Choices.size()) < choice) continue;
      // Checked again under the lock, since a vote under the same record may have been written
      // after the list was read.
      bool fresh = VoteOf(x, Caller.RecordNumber) == 0;
      if (fresh) x.Votes.push_back({Caller.RecordNumber, static_cast<int>(choice)});
      // Copied after the vote is added, so the chart includes it, and copied whole because
      // ChangeBooth's list is gone once it returns.
      counted = x;
      return fresh;
    }
    return false;
  });
  if (r == BOOTH_OK) {
    LogCaller(0, "Voted on Topic " + std::to_string(n + 1));
    SetColor(COLOR_CYAN);
    Print(1, "Thank You for Voting.");
  }
  if (r == BOOTH_OK || (r == BOOTH_UNCHANGED && !counted.Question.empty())) {
    ShowChart(counted);
    return;
  }
  if (r == BOOTH_UNCHANGED) {
    SetColor(COLOR_RED);
    Print(1, "That Topic is No Longer in the Booth.");
    return;
  }
  ShowBoothTrouble(r);
}

/* A line of text for a new topic; empty when the caller gave none. */
static std::string AskTopicText(const std::string &prompt) {
  SetColor(COLOR_GREEN);
  InputLine(VOTE_TEXT_MAX, VOTE_TEXT_MAX, 0, prompt, "");
  return WithoutTrailingBlanks(ControlsAsBlanks(Term.InputBuffer));
}

static void NewTopic() {
  PrintNewlines(1);
  VoteTopic t;
  t.Question = AskTopicText("Question");
  if (t.Question.empty()) return;
  t.By = Caller.UserName;
  // This limit and the test for two choices below match the parser's rules, so an added topic can
  // be read back.
  for (int i = 1; i <= VOTE_CHOICES_MAX; i++) {
    std::string choice = AskTopicText("Choice " + std::to_string(i) + ", (Enter)=done");
    if (choice.empty()) break;
    t.Choices.push_back(choice);
  }
  if (t.Choices.size() < 2) {
    SetColor(COLOR_RED);
    Print(1, "A Topic Needs Two Choices at Least, None Added.");
    return;
  }
  SetColor(COLOR_GREEN);
  AskYesNo("Add this Topic", "Y");
  if (Term.AnsweredNo) return;
  BoothResult r = ChangeBooth([&](std::vector<VoteTopic> *now) {
    // The count is taken from the list just read under the lock, so two nodes adding at once
    // cannot pass the limit together.
    if (static_cast<int>(now->size()) >= VOTE_TOPICS_MAX) return false;
    now->push_back(t);
    return true;
  });
  if (r == BOOTH_UNCHANGED) {
    SetColor(COLOR_RED);
    Print(1, "The Booth is Full (" + std::to_string(VOTE_TOPICS_MAX) + " Topics), None Added.");
    return;
  }
  if (r != BOOTH_OK) {
    ShowBoothTrouble(r);
    return;
  }
  LogCaller(0, "Voting Topic Added");
  SetColor(COLOR_CYAN);
  Print(1, "Topic Added.");
}

void VotingBooth() {
  bool mayAdd = Caller.User.SecurityLevel >= CommandLevel("VoteTopicLevel");
  for (;;) {
    // Read anew on each pass, so a vote or topic just added, here or on another node, shows in the
    // next list.
    std::vector<VoteTopic> topics;
    BoothResult r = ReadBooth(&topics);
    if (r != BOOTH_OK) {
      ShowBoothTrouble(r);
      return;
    }
    ShowTopics(topics);
    PrintNewlines(1);
    SetColor(COLOR_GREEN);
    InputLine(3, 3, 0, std::string("Topic Number") + (mayAdd ? ", (N)ew Topic" : "") + ", (Enter)=quit", "");
    if (Term.WordCount == 0) return;
    std::string word = UpperText(Term.InputWords[0]);
    bool digits = false;
    long n = LeadingNumber(word, &digits);
    // Without the level for new topics, N falls through to the "No Such Topic!" answer like other
    // unknown words.
    if (mayAdd && word == "N") {
      NewTopic();
    } else if (digits && n >= 1 && n <= static_cast<long>(topics.size())) {
      VoteOnTopic(topics, static_cast<size_t>(n - 1));
    } else {
      SetColor(COLOR_RED);
      Print(1, "No Such Topic!");
    }
  }
}

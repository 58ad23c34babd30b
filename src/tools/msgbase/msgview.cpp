/*
** msgview.cpp -- the sysop's reader of a message base:
**
**   msgview prefix          list the headers: number, date, from, to,
**                           subject and flags
**   msgview prefix number   print one message with its text
**   msgview /C prefix       check the base against its invariants
**   msgview /P prefix [/R]  pack the base: killed messages leave it; /R
**                           also numbers the messages anew from 1
**   msgview /B prefix       rebuild a damaged base's header and index
**                           from the messages themselves (msgrepair.h)
**
** Listing and printing refuse a base whose header does not fit its files
** ("Tarnwick Message Base is Damaged!", as the node and netxchg say),
** with what does not fit and the way to rebuild it.
** Reading, it opens both files read-only, creates nothing and takes no
** lock, like any reader: a message being added while it runs may or may
** not show.  The pack and the rebuild take the base's lock like any
** writer, so nodes may be on line while they run (msgpack.h).
** Exit codes: 0 done, 1 the base is missing or damaged or the message is
** not there, 2 usage.
*/
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/msgbase.h"
#include "records/msgcheck.h"
#include "records/msgpack.h"
#include "records/msgrepair.h"
#include "records/msgwalk.h"

static const char *const USAGE =
    "Usage: msgview Message_Prefix [number]\n"
    "       msgview /C Message_Prefix\n"
    "       msgview /P Message_Prefix [/R]\n"
    "       msgview /B Message_Prefix\n";

/* Open the base for reading; a message and false when it cannot be. */
static bool OpenForReading(MessageBase *b, const std::string &prefix) {
  int r = OpenMessageBase(b, prefix, 0);
  if (r == MSGBASE_DAT_FAILED) {
    printf("Cannot open the message file %s.DAT\n", prefix.c_str());
    return false;
  }
  if (r == MSGBASE_NDX_FAILED) {
    printf("Cannot open the message index file %s.NDX\n", prefix.c_str());
    return false;
  }
  if (PeekBaseHeader(b) != MSGBASE_OK) {
    printf("%s.DAT is damaged: too short to hold its base header\n", prefix.c_str());
    return false;
  }
  return true;
}

/* Open for listing or printing: also the ends must fit the header. */
static bool OpenSoundForReading(MessageBase *b, const std::string &prefix) {
  if (!OpenForReading(b, prefix)) return false;
  if (CheckBaseEnds(b) == MSGBASE_OK) return true;
  printf("Tarnwick Message Base is Damaged!\n%s: %s.\nmsgview /B %s rebuilds its header from the messages.\n",
         prefix.c_str(), b->Damage.c_str(), prefix.c_str());
  return false;
}

static std::string Flags(const MessageHeader &h) {
  std::string f;
  if (!h.Active) f += 'K';
  if (h.Private) f += 'P';
  if (h.Echo) f += 'E';
  if (h.HasReplies) f += 'R';
  if (!MessagePassword(h).empty()) f += 'W';
  if (h.ReferTo) f += " re " + std::to_string(h.ReferTo);
  return f;
}

static int ListHeaders(MessageBase *b, const std::string &prefix) {
  const MessageBaseHeader &bh = b->Header;
  int32_t count = IndexEntryCount(b);
  printf("Message base %s: %d messages, numbers %d to %d, next free block %d, last exported %d\n", prefix.c_str(),
         count, bh.LowMessage, bh.HighMessage, bh.NextFreeBlock, bh.LastExported);
  if (count == 0) return 0;
  printf("%7s %-8s %-5s %-25s %-25s %-25s %s\n", "Number", "Date", "Time", "From", "To", "Subject", "Flags");
  int damaged = 0;
  /* The index a slice at a time, the headers through a window. */
  MessageWindow window;
  MessageHeader h;
  WalkIndex(b, bh.LowMessage, bh.HighMessage, [&](int32_t m, const MessageIndexEntry &e) {
    if (!WindowHeader(b, &window, m, e.HeaderBlock, &h)) {
      printf("%7d damaged: its index entry names block %d, which holds no header of this number\n", m, e.HeaderBlock);
      damaged = 1;
      return true;
    }
    printf("%7d %-8s %-5s %-25s %-25s %-25s %s\n", m, h.Date.c_str(), h.Time.c_str(), h.From.c_str(), h.To.c_str(),
           h.Subject.c_str(), Flags(h).c_str());
    return true;
  });
  return damaged;
}

static int PrintMessage(MessageBase *b, int32_t m) {
  MessageIndexEntry e;
  MessageHeader h;
  std::vector<std::string> lines;
  int found = ReadIndexedHeader(b, m, &e, &h);
  if (found == MSGBASE_NOT_FOUND) {
    printf("Message %d is not in this base\n", m);
    return 1;
  }
  if (found != MSGBASE_OK) {
    printf("Message %d is damaged: its index entry names block %d, which holds no header of this number\n", m,
           e.HeaderBlock);
    return 1;
  }
  printf("Message: %d%s\n", m, h.ReferTo ? (" (refers to " + std::to_string(h.ReferTo) + ")").c_str() : "");
  printf("From:    %s\n", h.From.c_str());
  printf("To:      %s\n", h.To.c_str());
  printf("Subject: %s\n", h.Subject.c_str());
  printf("Date:    %s %s\n", h.Date.c_str(), h.Time.c_str());
  if (!h.ReceivedDate.empty()) printf("Read:    %s %s\n", h.ReceivedDate.c_str(), h.ReceivedTime.c_str());
  printf("Flags:   %s\n\n", Flags(h).c_str());
  if (ReadMessageText(b, e.HeaderBlock, h, &lines) != MSGBASE_OK) {
    printf("(the text of this message is missing)\n");
    return 1;
  }
  for (const std::string &l : lines) {
    fwrite(l.data(), 1, l.size(), stdout);
    fputc('\n', stdout);
  }
  return 0;
}

static int Check(MessageBase *b, const std::string &prefix) {
  std::string problem;
  if (CheckMessageBase(b, &problem) != MSGBASE_OK) {
    printf("%s is damaged: %s\n", prefix.c_str(), problem.c_str());
    return 1;
  }
  printf("%s is sound: %d messages\n", prefix.c_str(), IndexEntryCount(b));
  return 0;
}

static void ShowLocked(void *) { fputs("SysOp: Message Base Locked by other Node.  Waiting ...\r", stdout); }

static int Pack(const std::string &prefix, bool renumber) {
  MessageBase b;
  if (!FileExists(prefix + ".DAT") || !FileExists(prefix + ".NDX") || OpenMessageBase(&b, prefix, 1) != MSGBASE_OK) {
    printf("Cannot open the message base %s\n", prefix.c_str());
    return 1;
  }
  PackReport report;
  int r = PackMessageBase(&b, renumber, &report, ShowLocked, nullptr);
  CloseMessageBase(&b);
  if (r == MSGBASE_CORRUPT) {
    printf("%s is damaged, left as it is: %s\n", prefix.c_str(), report.Problem.c_str());
    return 1;
  }
  if (r != MSGBASE_OK) {
    printf("%s could not be packed (disk full?); it is left as it was\n", prefix.c_str());
    return 1;
  }
  printf("%s packed: %d messages kept, %d killed messages dropped, %lld blocks before, %lld after%s\n", prefix.c_str(),
         report.Kept, report.Dropped, static_cast<long long>(report.BlocksBefore),
         static_cast<long long>(report.BlocksAfter), renumber ? ", numbered anew" : "");
  return 0;
}

static int Rebuild(const std::string &prefix) {
  MessageBase b;
  if (!FileExists(prefix + ".DAT") || !FileExists(prefix + ".NDX") || OpenMessageBase(&b, prefix, 1) != MSGBASE_OK) {
    printf("Cannot open the message base %s\n", prefix.c_str());
    return 1;
  }
  RebuildReport report;
  int r = RebuildMessageBase(&b, &report, ShowLocked, nullptr);
  CloseMessageBase(&b);
  if (r == MSGBASE_CORRUPT) {
    printf("%s cannot be rebuilt, left as it is: %s\n", prefix.c_str(), report.Problem.c_str());
    return 1;
  }
  if (r != MSGBASE_OK) {
    printf("%s could not be rebuilt (disk full?); its header is as it was\n", prefix.c_str());
    return 1;
  }
  printf("%s\n", DescribeRebuild(prefix, report).c_str());
  return 0;
}

/* A message number: digits only, 1 to 2^31 - 1. */
static bool ParseNumber(const char *s, int32_t *out) {
  if (*s == '\0') return false;
  long long v = 0;
  for (const char *p = s; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return false;
  }
  *out = static_cast<int32_t>(v);
  return v > 0;
}

int main(int argc, char **argv) {
  MessageBase b;
  if (argc == 3 && strcasecmp(argv[1], "/C") == 0) {
    if (!OpenForReading(&b, argv[2])) return 1;
    return Check(&b, argv[2]);
  }
  if (argc == 3 && strcasecmp(argv[1], "/B") == 0) return Rebuild(argv[2]);
  if ((argc == 3 || argc == 4) && strcasecmp(argv[1], "/P") == 0) {
    if (argc == 4 && strcasecmp(argv[3], "/R") != 0) {
      fputs(USAGE, stdout);
      return 2;
    }
    return Pack(argv[2], argc == 4);
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') {
    fputs(USAGE, stdout);
    return 2;
  }
  int32_t number = 0;
  if (argc == 3 && !ParseNumber(argv[2], &number)) {
    fputs(USAGE, stdout);
    return 2;
  }
  if (!OpenSoundForReading(&b, argv[1])) return 1;
  return argc == 3 ? PrintMessage(&b, number) : ListHeaders(&b, argv[1]);
}

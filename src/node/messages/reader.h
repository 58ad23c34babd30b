/*
** reader.h -- reading messages: R (read), S (scan headers), Y (your mail,
** also at logon), K (kill), the read prompt between messages, and the
** header as a reader sees it.
**
** What a caller asks for is a ReadSelection, parsed from the words after
** the command (stacked on the command line or typed at the question):
**
**   25        message 25          25+ / 25-   forward / backward from 25
**   + or N    new messages (above the last-read pointer)
**   Y         messages to the caller      F  messages from the caller
**   S text    messages whose header or text holds the text (& | ( ))
**   T [25]    the thread of message 25 (or the one last read)
**
** Invariants:
**   1. A message whose text the caller may not see (MayReadMessage) is
**      never shown: a sequence skips it, a number asked for is refused.
**   2. The last-read pointer of a conference only rises, to the highest
**      message shown there; the session's message position is the last
**      message shown.
*/
#ifndef TARN_NODE_MESSAGES_READER_H
#define TARN_NODE_MESSAGES_READER_H

#include <memory>
#include <string>
#include <vector>

#include "info/boolsearch.h"
#include "messages/msgplace.h"

enum ReadMode {
  READ_NONE,     /* nothing asked, or the answer made no sense */
  READ_ONE,      /* one message */
  READ_FORWARD,  /* from a number up */
  READ_BACKWARD, /* from a number down */
  READ_NEW,      /* above the last-read pointer */
  READ_TO_YOU,   /* addressed to the caller */
  READ_FROM_YOU, /* written by the caller */
  READ_SEARCH,   /* holding a text */
  READ_THREAD,   /* one thread by ReferTo */
};

struct ReadSelection {
  ReadMode Mode = READ_NONE;
  int32_t Start = 0;      /* READ_ONE, FORWARD, BACKWARD, THREAD */
  std::string SearchText; /* READ_SEARCH */
  SearchExpression Search;
  std::vector<int32_t> Thread;           /* READ_THREAD: the numbers, in order */
  std::shared_ptr<MessageWindow> Window; /* READ_SEARCH: the .DAT read ahead */
};

/* The selection the words name (words[first...]); READ_NONE when they
** name none.  position is the message last read (for T alone). */
ReadSelection ParseReadSelection(const std::vector<std::string> &words, size_t first, int32_t position);

/* The next message of a selection after (or before, dir -1) number from,
** that the reader may see; 0 when there is none.  For READ_NEW the
** pointer is the conference's last-read pointer. */
int32_t NextSelected(MessageBase *b, ReadSelection *sel, const MessageReader &r, int32_t from, int dir,
                     int32_t pointer);

/* The numbers of the thread message m belongs to: its first message by
** ReferTo, then every later message that answers one of the thread. */
std::vector<int32_t> ThreadOf(MessageBase *b, int32_t m);

/* Show one message (header and text) to the caller, with its More
** prompts.  Returns false when it could not be shown (and says why). */
bool ShowMessage(const MessagePlace &place, const StoredMessage &m);

/* Read the selection in place, with the read prompt after each message. */
void ReadMessages(const MessagePlace &place, ReadSelection sel);

/* The header lines of the scan, for the selection. */
void ScanMessages(const MessagePlace &place, ReadSelection sel);

/* R and S from the command prompt. */
void ReadCommand();
void ScanCommand();

/* Y: messages to the caller above the last-read pointers of the
** conferences he scans, counted, listed and offered for reading.  The
** logon form says nothing when there is no mail. */
void YourMailCommand();
void LogonMailScan();

/* Whether the caller's scans (Y, the offline packets) take in conference
** c: marked for the scan, and registered in it or in it now. */
bool ScansConference(int c);

/* K: kill a message of the current conference (K 25, or asked). */
void KillCommand();

/* Kill message m in place when the caller may; true when killed. */
bool KillWithChecks(const MessagePlace &place, int32_t m);

/* The last-read pointer of the conference, and raising it. */
int32_t CallerLastRead(int conference);
void RaiseCallerLastRead(int conference, int32_t number);

#endif

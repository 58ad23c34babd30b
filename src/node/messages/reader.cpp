/*
** reader.cpp -- R, S, Y and K, the read prompt and the message header.
** See reader.h.
*/
#include "messages/reader.h"

#include <algorithm>
#include <set>

#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/more.h"
#include "messages/entry.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/user_record.h"
#include "terminal/input.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* Hops followed up a chain of replies before it counts as a loop. */
static const int THREAD_HOPS_MAX = 1000;

/* ------------------------------------------------- last-read pointers */

int32_t CallerLastRead(int conference) { return LastReadPointer(Caller.User, conference); }

// The pointer moves only upward: showing message 12 while it stands at 40 leaves it at 40, so
// rereading old mail does not make later messages new again.
void RaiseCallerLastRead(int conference, int32_t number) {
  if (number > CallerLastRead(conference)) SetLastReadPointer(&Caller.User, conference, number);
}

/* ------------------------------------------------------ the selection */

/* The text of words[first...] joined by blanks (a search text). */
static std::string WordsFrom(const std::vector<std::string> &words, size_t first) {
  std::string text;
  for (size_t i = first; i < words.size(); i++) text += (text.empty() ? "" : " ") + words[i];
  return text;
}

// Mode starts as READ_NONE and is set only once the words have proved usable, so every early
// return means "no selection". Start or SearchText may already be filled by then; callers must go
// by Mode alone.
ReadSelection ParseReadSelection(const std::vector<std::string> &words, size_t first, int32_t position) {
  ReadSelection sel;
  if (first >= words.size() || words[first].empty()) return sel;
  const std::string word = UpperText(words[first]);
  bool digits = false;
  long n = LeadingNumber(word, &digits);
  // Words beginning with a sign are kept out of the number branch, so that "+" alone reaches the
  // READ_NEW test below. "+5" matches nothing there and stays READ_NONE.
  if (digits && word[0] != '+' && word[0] != '-') {
    // What follows the digits decides the mode: "25" leaves no rest and is READ_ONE, "25-" leaves
    // "-" and is READ_BACKWARD, while "25x" is refused.
    size_t end = word.find_first_not_of("0123456789");
    std::string rest = end == std::string::npos ? "" : word.substr(end);
    if (n < 1 || (rest != "" && rest != "+" && rest != "-")) return sel;
    sel.Start = static_cast<int32_t>(n);
    sel.Mode = rest == "+" ? READ_FORWARD : rest == "-" ? READ_BACKWARD : READ_ONE;
    return sel;
  }
  if (word == "+" || word == "N") {
    sel.Mode = READ_NEW;
  } else if (word == "Y") {
    sel.Mode = READ_TO_YOU;
  } else if (word == "F") {
    sel.Mode = READ_FROM_YOU;
  } else if (word == "S") {
    sel.SearchText = WordsFrom(words, first + 1);
    // A text without a single term could not select anything, so Mode stays READ_NONE and the
    // caller is told the selection is invalid.
    if (CountTerms(sel.SearchText) == 0) return sel;
    sel.Search = ParseExpression(sel.SearchText);
    sel.Mode = READ_SEARCH;
  } else if (word == "T") {
    bool given = false;
    long start = first + 1 < words.size() ? LeadingNumber(words[first + 1], &given) : 0;
    // "T 25" starts at 25; T alone, or followed by something that is no number, takes position. If
    // that is still 0 there is no message to start from and the selection stays READ_NONE.
    sel.Start = given ? static_cast<int32_t>(start) : position;
    if (sel.Start < 1) return sel;
    sel.Mode = READ_THREAD;
  }
  return sel;
}

/* Whether message m (entry e) belongs to the selection, text aside. */
static bool EntrySelected(const ReadSelection &sel, const MessageReader &r, const MessageIndexEntry &e) {
  // The right to read is tested before the mode, so it holds for every kind of selection. Modes
  // without a test of their own accept whatever passes it; a search is narrowed further by
  // MessageMatches.
  if (!MayReadMessage(e, r)) return false;
  if (sel.Mode == READ_TO_YOU) return IsToReader(e, r.Name);
  if (sel.Mode == READ_FROM_YOU) return IsFromReader(e, r.Name);
  return true;
}

/* Whether message m (entry e) holds the search text in its header or
** its text.  The text is searched as stored, its lines at once: no term
** holds the line end byte. */
static bool MessageMatches(MessageBase *b, ReadSelection *sel, int32_t m, const MessageIndexEntry &e) {
  // The window is made at the first search step and kept in the selection, so that later
  // NextSelected calls go on using it instead of starting a new one for each message.
  if (!sel->Window) sel->Window = std::make_shared<MessageWindow>();
  MessageHeader h;
  std::string text;
  // A message that cannot be read counts as no match, and the search walks on past it.
  if (!WindowMessage(b, sel->Window.get(), m, e.HeaderBlock, &h, &text)) return false;
  // One state gathers the terms found in all four fields and is evaluated only after the last.
  // With "A & B", A may stand in the subject and B in the text.
  TermState state;
  for (const std::string *field : {&h.From, &h.To, &h.Subject, &text})
    MatchParsedTerms(MATCH_MESSAGE_TEXT, &state, sel->Search, *field);
  return EvaluateTerms(sel->Search, &state) == 1;
}

// Steps through the stored list of thread numbers rather than through the base. In a thread of 10,
// 14 and 19, going on from 14 gives 19, going back gives 10, and stepping past either end gives 0.
static int32_t NextInThread(MessageBase *b, ReadSelection *sel, const MessageReader &r, int32_t from, int dir) {
  // The list is built at the first step and then kept, so answers written later are not in it.
  // ReadPrompt empties it when the caller picks a thread, which makes this line build it again.
  if (sel->Thread.empty()) sel->Thread = ThreadOf(b, sel->Start);
  const std::vector<int32_t> &t = sel->Thread;
  /* Where from stands in the thread; the walk goes on from there. */
  long at = -1;
  // If from is not in the list, at stays -1: a forward step then begins at the first message, and
  // a backward step ends at once with 0.
  if (from != 0)
    for (size_t i = 0; i < t.size(); i++)
      if (t[i] == from) at = static_cast<long>(i);
  if (from == 0) dir = 1; /* a thread is read from its first message */
  for (long i = at + dir; i >= 0 && i < static_cast<long>(t.size()); i += dir) {
    MessageIndexEntry e;
    // The entry is read afresh at each step because ThreadOf lists killed messages too, and a
    // message may have been killed since the list was made.
    if (ReadIndexEntry(b, t[static_cast<size_t>(i)], &e) == MSGBASE_OK && e.Active && MayReadMessage(e, r))
      return t[static_cast<size_t>(i)];
  }
  return 0;
}

// Works out the first number to look at and the limit of the walk, then lets WalkMessages run
// until the callback accepts an entry by returning false. A from of 0 means the selection is only
// beginning.
int32_t NextSelected(MessageBase *b, ReadSelection *sel, const MessageReader &r, int32_t from, int dir,
                     int32_t pointer) {
  if (sel->Mode == READ_NONE) return 0;
  if (sel->Mode == READ_THREAD) {
    FreshBaseHeader(b);
    return NextInThread(b, sel, r, from, dir);
  }
  int32_t low = 0, high = 0;
  if (MessageRange(b, &low, &high) != MSGBASE_OK || high < 1) return 0;
  /* A backward read runs down the base on "next". */
  bool down = (sel->Mode == READ_BACKWARD) != (dir < 0);
  /* In 64 bits: a pointer or a number from a damaged file may be the
  ** last there is. */
  int64_t first;
  if (from == 0) {
    // A Start above 0 counts in any mode: ReadNewMail uses it to begin READ_TO_YOU just above the
    // pointer. READ_NEW goes by the pointer instead, so a pointer of 40 gives 41.
    first = sel->Start > 0 ? sel->Start : low;
    if (sel->Mode == READ_NEW) first = static_cast<int64_t>(pointer) + 1;
  } else {
    first = down ? static_cast<int64_t>(from) - 1 : static_cast<int64_t>(from) + 1;
  }
  // Below the lowest message an upward walk begins at low, but a downward one is finished. With
  // low at 10, going down from 10 gives 9, which becomes 0 and returns "none" below.
  if (first < low) first = down ? 0 : low;
  if (first < 1 || first > high) {
    // Above the highest message nothing is left going up, while a downward read begins at the top:
    // "500-" in a base that ends at 120 starts with 120.
    if (!down || first < 1) return 0;
    first = high;
  }
  // first now lies between 1 and high, so narrowing it back to 32 bits loses nothing.
  return WalkMessages(b, static_cast<int32_t>(first), down ? low : high, [&](int32_t m, const MessageIndexEntry &e) {
    if (!EntrySelected(*sel, r, e)) return true;
    // The text is searched last, since it means reading the message itself, while the tests before
    // it need only the index entry.
    if (sel->Mode == READ_SEARCH && !MessageMatches(b, sel, m, e)) return true;
    return false;
  });
}

// Climbs from m to the root by ReferTo, then goes up the base once and collects answers. If 19
// answers 14 and 14 answers 10, asking for 19 climbs to 10 and returns 10, 14, 19. The list is
// empty when m itself cannot be read.
std::vector<int32_t> ThreadOf(MessageBase *b, int32_t m) {
  FreshBaseHeader(b);
  MessageIndexEntry e;
  MessageHeader h;
  int32_t root = m;
  for (int hop = 0; hop < THREAD_HOPS_MAX; hop++) {
    if (ReadIndexedHeader(b, root, &e, &h) != MSGBASE_OK) break;
    // A reply must refer to a lower number. A message that refers to itself or to a later one
    // therefore ends the climb and becomes the root, and root falls with each hop.
    if (h.ReferTo < 1 || h.ReferTo >= root) break;
    MessageIndexEntry pe;
    MessageHeader ph;
    // The parent is read before root moves to it, so when the parent is missing the thread begins
    // at the lowest message that can still be read.
    if (ReadIndexedHeader(b, h.ReferTo, &pe, &ph) != MSGBASE_OK) break;
    root = h.ReferTo;
  }
  std::vector<int32_t> thread;
  if (ReadIndexedHeader(b, root, &e, &h) != MSGBASE_OK) return thread;
  thread.push_back(root);
  // The set answers "is this one in the thread?", while the vector keeps the order. One upward
  // pass is enough, because a message joins only if the one it answers has already joined.
  std::set<int32_t> members = {root};
  int32_t low = 0, high = 0;
  MessageRange(b, &low, &high);
  /* Every later header is looked at, killed messages' too (an answer to
  ** a killed message still belongs): the index a slice at a time, the
  ** headers through a window, both in file order. */
  MessageWindow window;
  WalkIndex(b, root + 1, high, [&](int32_t n, const MessageIndexEntry &entry) {
    int32_t number = 0, referTo = 0;
    // The header must carry the same number as its index entry, or the link is ignored. Comparing
    // referTo with root first spares the set lookup for answers to older messages.
    if (WindowReplyLink(b, &window, entry.HeaderBlock, &number, &referTo) && number == n && referTo >= root &&
        members.count(referTo)) {
      members.insert(n);
      thread.push_back(n);
    }
    return true;
  });
  return thread;
}

/* ------------------------------------------------------ showing */

/* One line of output counted for the More prompt: true to go on. */
static bool CountLine() {
  // The line just printed is counted before MorePrompt is asked. A refusal there and an abort have
  // the same effect: false, on which the callers stop their output.
  Term.LineCount++;
  if (MorePrompt() == 1) return false;
  return CheckAbort() == 0;
}

static void Label(const std::string &label) {
  SetColor(COLOR_CYAN);
  Print(0, label);
}

/* A label and its value, the value shown as written, padded to width. */
static void Field(const std::string &label, const std::string &value, size_t width) {
  Label(label);
  SetColor(COLOR_WHITE);
  // The value is made showable first and padded afterwards, so the padding is measured on the text
  // that reaches the screen and the right-hand column lines up.
  PrintPassingControls(0, PaddedTo(ShownMessageText(value, false), width));
}

static std::string StatusText(const MessageHeader &h) {
  std::string s = h.Private ? "Private" : "Public";
  if (HasMessagePassword(h)) s += ", Password";
  if (h.Echo) s += ", Echo";
  if (h.HasReplies) s += ", Replies";
  return s;
}

static void ShowHeader(const MessagePlace &place, const StoredMessage &m) {
  const MessageHeader &h = m.Header;
  int32_t low = 0, high = 0;
  MessageRange(place.Base, &low, &high);
  Field("Date: ", h.Date + " (" + h.Time + ")", 34);
  Label("Number: ");
  SetColor(COLOR_GREEN);
  Print(1, std::to_string(m.Number) + " of " + std::to_string(high));
  Field("  To: ", h.To, 34);
  Label("Refer#: ");
  SetColor(COLOR_WHITE);
  Print(1, h.ReferTo > 0 ? std::to_string(h.ReferTo) : std::string("None"));
  Field("From: ", h.From, 34);
  Label("Read: ");
  SetColor(COLOR_WHITE);
  PrintPassingControls(1, h.ReceivedDate.empty()
                              ? std::string("No")
                              : ShownMessageText(h.ReceivedDate + " (" + h.ReceivedTime + ")", false));
  Field("Subj: ", h.Subject, 34);
  Label("Status: ");
  SetColor(COLOR_RED);
  Print(1, StatusText(h));
  SetColor(COLOR_CYAN);
  // The rule stays one column short of the screen and never exceeds 79: a width of 40 gives 39
  // dashes, a width of 132 gives 79.
  Print(1, std::string(static_cast<size_t>(std::min(79, CallerScreenWidth() - 1)), '-'));
  // Five rows were printed above: four with a left and a right field, and the rule. A row added to
  // the header must be added here too, or the More prompt comes too late.
  Term.LineCount += 5;
}

/* A password-protected message asks for its password, except of the
** sysop's level. */
static bool PasswordGiven(const MessageHeader &h) {
  if (!HasMessagePassword(h) || Caller.User.SecurityLevel >= SystemConfig.SysopMenuLevel) return true;
  return AskClearPassword(MessagePassword(h)) == 1;
}

// Both refusals come before anything is printed or recorded, so a message that is refused leaves
// the received mark, the last-read pointer and the session's position as they were.
bool ShowMessage(const MessagePlace &place, const StoredMessage &m) {
  // A number typed by the caller arrives here after FetchMessage, which does not look at the right
  // to read; this test is what refuses it.
  if (!MayReadMessage(m.Entry, CallerAsReader())) {
    SetColor(COLOR_RED);
    Print(2, "Message # " + std::to_string(m.Number) + " is Private!");
    return false;
  }
  if (!PasswordGiven(m.Header)) return false;
  if (Caller.User.ClearBeforeMessage) ClearScreen();
  PrintNewlines(1);
  Term.LineCount = 0;
  ShowHeader(place, m);
  bool allowEsc = place.Record.AllowEscInMessages != 0;
  for (const std::string &line : m.Lines) {
    SetColor(COLOR_WHITE);
    PrintPassingControls(1, ShownMessageText(line, allowEsc));
    // This leaves only the loop, not the method: a message whose text the caller cuts short still
    // counts as read below.
    if (!CountLine()) break;
  }
  // The text may have sent its own escape sequences; this one resets colour and attributes so that
  // they do not carry over into the prompt.
  if (allowEsc) SendBoth("\x1b[0m");
  // Marked only while no date is set, so the date of the addressee's first reading is kept.
  if (IsToReader(m.Entry, Caller.UserName) && m.Header.ReceivedDate.empty())
    MarkReceived(place.Base, m.Number, ShowMessageBaseLocked, nullptr);
  RaiseCallerLastRead(place.Conference, m.Number);
  // The mail scan shows messages of other conferences; their numbers must not become the position
  // that T alone uses in the current one.
  if (place.Conference == Caller.CurrentConference) Conference.MessagePosition = m.Number;
  return true;
}

/* Message m whole, or the reason it is not there said to the caller. */
static bool FetchMessage(const MessagePlace &place, int32_t m, StoredMessage *msg) {
  int r = ReadStoredMessage(place.Base, m, msg);
  if (r == MSGBASE_OK) return true;
  SetColor(COLOR_RED);
  if (r == MSGBASE_CORRUPT) {
    ReportDamagedBase(place);
    return false;
  }
  PrintNewlines(1);
  // MSGBASE_FAILED is told as a killed message. Any other failure but a damaged base is told as a
  // number that does not exist, together with the range that does.
  if (r == MSGBASE_FAILED) {
    Print(2, "Message # " + std::to_string(m) + " Has Been Killed!");
  } else {
    int32_t low = 0, high = 0;
    MessageRange(place.Base, &low, &high);
    Print(1, "Message # " + std::to_string(m) + " Does Not Exist!");
    Print(2, high > 0 ? "Messages are " + std::to_string(low) + " to " + std::to_string(high) + "."
                      : std::string("There are no messages in this conference."));
  }
  return false;
}

/* ------------------------------------------------------- the read prompt */

enum ReadChoice { CHOICE_NEXT, CHOICE_PREVIOUS, CHOICE_AGAIN, CHOICE_JUMP, CHOICE_STOP, CHOICE_STAY };

/* After message m: the caller's choice; a reply, quote or kill is done
** here.  *jump gets a number typed. */
static ReadChoice ReadPrompt(const MessagePlace &place, const StoredMessage &m, ReadSelection *sel, int32_t *jump) {
  PrintNewlines(1);
  SetColor(COLOR_GREEN);
  InputLine(8, 8, 0, "(N)ext, (P)rev, (A)gain, (R)eply, (Q)uote, (K)ill, (T)hread, (S)top", nullptr);
  if (Term.WordCount == 0) return CHOICE_NEXT;
  std::string answer = UpperText(Term.InputWords[0]);
  bool digits = false;
  long n = LeadingNumber(answer, &digits);
  // A number outside the accepted range sets *jump to 0, which ReadMessages takes as no jump and
  // answers by asking again.
  if (digits) {
    *jump = n > 0 && n < NUMBER_LIMIT ? static_cast<int32_t>(n) : 0;
    return CHOICE_JUMP;
  }
  switch (answer[0]) {
    case 'N': return CHOICE_NEXT;
    case 'P': return CHOICE_PREVIOUS;
    case 'A': return CHOICE_AGAIN;
    case 'S': return CHOICE_STOP;
    case 'R':
    case 'Q': ReplyToMessage(place, m, answer[0] == 'Q'); return CHOICE_STAY;
    // CHOICE_STAY returns to the prompt without fetching the message again. A fetch of the message
    // just killed would fail and end the reading.
    case 'K': KillWithChecks(place, m.Number); return CHOICE_STAY;
    case 'T':
      // The selection itself is changed, so the next N or P moves within the thread. Clearing the
      // list makes NextInThread build the one this message belongs to, and the walk goes on from
      // its place there.
      sel->Mode = READ_THREAD;
      sel->Start = m.Number;
      sel->Thread.clear();
      return CHOICE_STAY;
    default: return CHOICE_STAY;
  }
}

static void NoMoreMessages() {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(1, "No More Messages.");
}

// Finds the first message, then alternates between showing and prompting until the caller stops or
// the selection runs out. sel is a copy, so the mode changes made on the way end with this call.
void ReadMessages(const MessagePlace &place, ReadSelection sel) {
  const MessageReader reader = CallerAsReader();
  int32_t pointer = CallerLastRead(place.Conference);
  int32_t current;
  if (sel.Mode == READ_ONE || sel.Mode == READ_THREAD) {
    StoredMessage first;
    // The number is fetched first so that a wrong one gets its exact reason instead of "No More
    // Messages."
    if (!FetchMessage(place, sel.Start, &first)) return;
    if (sel.Mode == READ_ONE) sel.Mode = READ_FORWARD; /* next goes on from it */
    // A thread begins at its first message, not at the number asked for: with 10, 14 and 19 in one
    // thread, T 19 shows 10 first.
    current = sel.Mode == READ_THREAD ? NextSelected(place.Base, &sel, reader, 0, 1, pointer) : sel.Start;
  } else {
    current = NextSelected(place.Base, &sel, reader, 0, 1, pointer);
  }
  if (current == 0) {
    NoMoreMessages();
    return;
  }
  bool show = true;
  StoredMessage m;
  for (;;) {
    // With show false the loop goes straight to the prompt, and m still holds the message shown
    // before.
    if (show) {
      if (!FetchMessage(place, current, &m)) return;
      ShowMessage(place, m);
    }
    show = true;
    int32_t jump = 0;
    ReadChoice choice = ReadPrompt(place, m, &sel, &jump);
    int32_t next = current;
    switch (choice) {
      case CHOICE_STOP: return;
      case CHOICE_AGAIN: continue;
      case CHOICE_STAY: show = false; continue;
      case CHOICE_JUMP:
        if (jump == 0) {
          show = false;
          continue;
        }
        // A typed number leaves a selection such as a search or a thread and reads on upward from
        // there; a backward read keeps its direction.
        if (sel.Mode != READ_FORWARD && sel.Mode != READ_BACKWARD) sel.Mode = READ_FORWARD;
        next = jump;
        break;
      case CHOICE_NEXT:
      case CHOICE_PREVIOUS:
        next = NextSelected(place.Base, &sel, reader, current, choice == CHOICE_NEXT ? 1 : -1,
                            CallerLastRead(place.Conference));
        break;
    }
    // This ends the reading in both directions: P at the first message of the selection stops just
    // as N at the last does.
    if (next == 0) {
      NoMoreMessages();
      return;
    }
    StoredMessage probe;
    // The target of a jump is tried before current moves, so a number that cannot be fetched costs
    // only a message, and the prompt for the old one returns.
    if (choice == CHOICE_JUMP && !FetchMessage(place, next, &probe)) {
      show = false;
      continue;
    }
    current = next;
  }
}

/* --------------------------------------------------------- the scan */

static void ScanLine(const StoredMessage &m) {
  const MessageHeader &h = m.Header;
  SetColor(COLOR_GREEN);
  Print(0, PaddedTo(std::to_string(m.Number), 7));
  SetColor(COLOR_WHITE);
  PrintPassingControls(0, PaddedTo(h.Date, 10));
  SetColor(COLOR_CYAN);
  // Names are cut to 18 characters and padded to 19, which leaves a blank between the columns. The
  // widths 7, 10, 19 and 19 must match the heading printed by ScanMessages.
  PrintPassingControls(0, PaddedTo(ShownMessageText(h.From.substr(0, 18), false), 19));
  PrintPassingControls(0, PaddedTo(ShownMessageText(h.To.substr(0, 18), false), 19));
  SetColor(h.Private ? COLOR_RED : COLOR_WHITE);
  PrintPassingControls(1, ShownMessageText(h.Subject, false));
}

void ScanMessages(const MessagePlace &place, ReadSelection sel) {
  const MessageReader reader = CallerAsReader();
  int32_t pointer = CallerLastRead(place.Conference);
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  Print(1, PaddedTo("Msg#", 7) + PaddedTo("Date", 10) + PaddedTo("From", 19) + PaddedTo("To", 19) + "Subject");
  Term.LineCount = 1;
  int shown = 0;
  // A scan of a single number lists from that number upward: "S 25" shows 25 and what follows.
  if (sel.Mode == READ_ONE) sel.Mode = READ_FORWARD;
  for (int32_t m = NextSelected(place.Base, &sel, reader, 0, 1, pointer); m != 0;
       m = NextSelected(place.Base, &sel, reader, m, 1, pointer)) {
    StoredMessage msg;
    int r = ReadStoredMessage(place.Base, m, &msg);
    if (r == MSGBASE_CORRUPT) {
      ReportDamagedBase(place);
      return;
    }
    // A message that can no longer be read is passed over; the loop goes on from its number. The
    // last-read pointer does not move here, since only headers are shown.
    if (r != MSGBASE_OK) continue;
    ScanLine(msg);
    shown++;
    if (!CountLine()) return;
  }
  if (shown == 0) NoMoreMessages();
}

/* ------------------------------------------------------ the commands */

/* The command's words after the first, as a list. */
static std::vector<std::string> CommandWords() {
  std::vector<std::string> words;
  for (int i = 0; i < Term.WordCount; i++) words.push_back(Term.InputWords[static_cast<size_t>(i)]);
  return words;
}

/* The selection from the command line, or asked for. */
static ReadSelection AskReadSelection(const MessagePlace &place, const char *what) {
  std::vector<std::string> words = CommandWords();
  if (words.size() < 2) {
    int32_t low = 0, high = 0;
    MessageRange(place.Base, &low, &high);
    PrintNewlines(1);
    SetColor(COLOR_CYAN);
    Print(1, high > 0 ? "Messages " + std::to_string(low) + " to " + std::to_string(high) + ", last read " +
                            std::to_string(CallerLastRead(place.Conference)) + "."
                      : std::string("There are no messages in this conference."));
    Print(1, "#, #+, #-, (+)New, (Y)ours, (F)rom You, (S)earch Text, (T)hread");
    SetColor(COLOR_GREEN);
    InputLine(60, 30, 0, std::string(what) + " Which Messages, (Enter)=none", nullptr);
    words = CommandWords();
    // An answer typed at the question has no command word in front, so an empty one is put there.
    // "T 25" becomes "", "T", "25", and the selection starts at index 1 in both cases.
    words.insert(words.begin(), std::string());
  }
  // Enter alone is no error: it returns READ_NONE without the message that a senseless answer gets
  // below.
  if (words.size() < 2 || words[1].empty()) return ReadSelection();
  ReadSelection sel = ParseReadSelection(words, 1, Conference.MessagePosition);
  if (sel.Mode == READ_NONE) {
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(2, "Invalid Message Selection!");
  }
  return sel;
}

void ReadCommand() {
  MessagePlace place = CurrentMessagePlace();
  ReadSelection sel = AskReadSelection(place, "Read");
  if (sel.Mode != READ_NONE) ReadMessages(place, sel);
}

void ScanCommand() {
  MessagePlace place = CurrentMessagePlace();
  ReadSelection sel = AskReadSelection(place, "Scan");
  if (sel.Mode != READ_NONE) ScanMessages(place, sel);
}

/* -------------------------------------------------------- your mail */

/* Messages to the caller above the pointer in place. */
static int CountNewMail(const MessagePlace &place, const MessageReader &r) {
  int32_t low = 0, high = 0;
  if (MessageRange(place.Base, &low, &high) != MSGBASE_OK || high < 1) return 0;
  int32_t from = CallerLastRead(place.Conference) + 1;
  if (from > high) return 0;
  int count = 0;
  WalkMessages(place.Base, from, high, [&](int32_t, const MessageIndexEntry &e) {
    // Uses the same two tests that EntrySelected applies for READ_TO_YOU, so the count agrees with
    // what ReadNewMail will offer. Returning true each time carries the walk to the end.
    if (IsToReader(e, r.Name) && MayReadMessage(e, r)) count++;
    return true;
  });
  return count;
}

bool ScansConference(int c) {
  return ConferenceFlagSet(Caller.ScanFlags, c) &&
         (ConferenceFlagSet(Caller.RegisteredFlags, c) || c == Caller.CurrentConference);
}

/* Read the new mail to the caller in place. */
static void ReadNewMail(const MessagePlace &place) {
  ReadSelection sel;
  sel.Mode = READ_TO_YOU;
  // Start makes NextSelected begin above the pointer; in READ_TO_YOU mode the pointer passed to it
  // is not looked at.
  sel.Start = CallerLastRead(place.Conference) + 1;
  ReadMessages(place, sel);
}

// Goes through the conferences twice: first to count and list the new mail, then, if the caller
// agrees, to read it in those that had some.
static void ScanForYourMail(int atLogon) {
  const MessageReader r = CallerAsReader();
  int conferences = ConferenceRecordCount(SystemConfig.ConferenceDataPath);
  std::vector<int> withMail;
  int total = 0;
  PrintNewlines(1);
  SetColor(COLOR_CYAN);
  Print(0, "Scanning for Your Mail ...");
  // 26 is the length of the text just printed; the two change together.
  ClearLine(26);
  for (int c = 0; c < conferences && c < CONFERENCE_COUNT; c++) {
    // The current conference is looked at even when it is not marked for the scan.
    if (!ScansConference(c) && c != Caller.CurrentConference) continue;
    MessageBase other;
    MessagePlace place;
    // Each place opened here is given back with LeavePlace before the next one, so a new early
    // exit further down the loop body must do so too. A conference that cannot be opened is
    // skipped.
    if (!PlaceOfConference(c, &other, &place)) continue;
    int n = CountNewMail(place, r);
    if (n > 0) {
      SetColor(COLOR_WHITE);
      PrintPassingControls(0, "  " + ShownMessageText(place.Record.Name, false) + " (" + std::to_string(c) + "): ");
      SetColor(COLOR_GREEN);
      Print(1, std::to_string(n) + (n == 1 ? " message" : " messages") + " to you");
      withMail.push_back(c);
      total += n;
    }
    LeavePlace(place, &other);
  }
  if (total == 0) {
    if (atLogon) return;
    SetColor(COLOR_WHITE);
    Print(1, "No New Mail for You.");
    return;
  }
  SetColor(COLOR_GREEN);
  AskYesNo("Read Your Mail Now", "Y");
  if (Term.AnsweredNo) return;
  for (int c : withMail) {
    MessageBase other;
    MessagePlace place;
    if (!PlaceOfConference(c, &other, &place)) continue;
    SetColor(COLOR_YELLOW);
    PrintNewlines(1);
    PrintPassingControls(1, "Mail in " + ShownMessageText(place.Record.Name, false) + " (" + std::to_string(c) + ")");
    ReadNewMail(place);
    LeavePlace(place, &other);
  }
}

void YourMailCommand() { ScanForYourMail(0); }

void LogonMailScan() { ScanForYourMail(1); }

/* ------------------------------------------------------------- kill */

bool KillWithChecks(const MessagePlace &place, int32_t m) {
  MessageIndexEntry e;
  MessageHeader h;
  // Refreshed first so that the checks go by the base as it stands now; another node may have
  // changed it since.
  FreshBaseHeader(place.Base);
  int r = ReadIndexedHeader(place.Base, m, &e, &h);
  SetColor(COLOR_RED);
  if (r == MSGBASE_CORRUPT) {
    ReportDamagedBase(place);
    return false;
  }
  PrintNewlines(1);
  if (r != MSGBASE_OK) {
    Print(2, "Message # " + std::to_string(m) + " Does Not Exist!");
    return false;
  }
  if (!e.Active) {
    Print(2, "Message # " + std::to_string(m) + " Has Already Been Killed!");
    return false;
  }
  if (!MayKillMessage(e, CallerAsReader())) {
    Print(2, "Sorry, You Can Only Kill Messages From or To You!");
    return false;
  }
  // The kill can still fail after all checks have passed, so success is told and logged only after
  // its result is known.
  r = KillMessage(place.Base, m, ShowMessageBaseLocked, nullptr);
  if (r == MSGBASE_CORRUPT) {
    ReportDamagedBase(place);
    return false;
  }
  if (r != MSGBASE_OK) {
    Print(2, "Message # " + std::to_string(m) + " Could Not Be Killed!");
    return false;
  }
  SetColor(COLOR_WHITE);
  Print(2, "Message # " + std::to_string(m) + " Killed.");
  LogCaller(0, "Message Killed: # " + std::to_string(m) + " (Conf # " + std::to_string(place.Conference) + ")");
  return true;
}

void KillCommand() {
  MessagePlace place = CurrentMessagePlace();
  std::string word = CommandArgument("Message Number to Kill, (Enter)=none", 10, "");
  if (word.empty()) return;
  bool digits = false;
  long n = LeadingNumber(word, &digits);
  // The range is tested while n is still a long, before the cast below narrows it to 32 bits.
  if (!digits || n < 1 || n >= NUMBER_LIMIT) {
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(2, "Invalid Message Number!");
    return;
  }
  KillWithChecks(place, static_cast<int32_t>(n));
}

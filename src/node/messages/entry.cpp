/*
** entry.cpp -- E, RE and the read prompt's reply: the header questions,
** the choice of editor, the draft kept when a call ends, and storing the
** message.  See entry.h.
*/
#include "messages/entry.h"

#include <exception>

#include "call/callerlog.h"
#include "call/state.h"
#include "conference/conference.h"
#include "messages/draft.h"
#include "messages/editor.h"
#include "multinode/noderecord.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

/* Tries at the "To" question before the entry gives up. */
static const int TO_TRIES = 3;

/* -------------------------------------------------------- quoting */

std::string QuoteInitials(const std::string &name) {
  // Walks the name once; start is true at the beginning and after each blank, so only the first
  // character of a word can give an initial. A word that begins with a digit or sign gives none,
  // because that character already clears start: "3RD MARY JONES" becomes "MJ".
  std::string initials;
  bool start = true;
  for (char c : name) {
    if (c == ' ') {
      start = true;
    } else if (start && IsAsciiLetter(c)) {
      initials += AsciiUpper(c);
      start = false;
    } else {
      start = false;
    }
  }
  // More than three initials shrink to the first and the last: "A B C D" collects "ABCD" and comes
  // out as "AD", while three initials stay as they are.
  if (initials.size() > 3) initials = initials.substr(0, 1) + initials.substr(initials.size() - 1);
  return initials.empty() ? "XX" : initials;
}

// The prefix counts towards the line limit, so the end of a long line is dropped, not wrapped.
// With three initials the prefix takes 5 of the 72 characters and 67 remain for the text.
std::string QuotedLine(const std::string &initials, const std::string &line) {
  return (initials + "> " + line).substr(0, MESSAGE_LINE_MAX);
}

/* ------------------------------------------------------ the header */

bool KnownAddressee(const std::string &name) {
  // The name is compared as it stands and only the sysop's name is raised here, so callers must
  // pass it through UpperText first.
  return name == MESSAGE_TO_ALL || name == UpperText(SystemConfig.SysopName) || FindUser(name) >= 0;
}

/* The addressee, asked until known; empty when the writer gave up. */
static std::string AskTo() {
  // Only an unknown name uses up a try; an empty answer returns ALL at once. After the third
  // unknown name the empty string tells EnterMessage to abort.
  for (int attempt = 0; attempt < TO_TRIES; attempt++) {
    SetColor(COLOR_GREEN);
    InputLine(static_cast<int>(MESSAGE_NAME_MAX), static_cast<int>(MESSAGE_NAME_MAX), 0, "To, (Enter)=ALL", nullptr);
    std::string to = UpperText(WithoutTrailingBlanks(Term.InputBuffer));
    size_t lead = to.find_first_not_of(' ');
    // An answer of nothing but blanks ends up empty here and so counts as ALL.
    to = lead == std::string::npos ? std::string() : to.substr(lead);
    if (to.empty()) return MESSAGE_TO_ALL;
    if (KnownAddressee(to)) return to;
    SetColor(COLOR_RED);
    PrintPassingControls(1, "No User Named " + ShownMessageText(to, false) + " on this System!");
  }
  return std::string();
}

static std::string AskSubject(const std::string &dflt) {
  SetColor(COLOR_GREEN);
  InputLine(static_cast<int>(MESSAGE_SUBJECT_MAX), static_cast<int>(MESSAGE_SUBJECT_MAX), 0, "Subject, (Enter)=abort",
            dflt);
  // With the blanks gone, a subject typed as blanks alone is empty too, which EnterMessage treats
  // as an abort.
  return WithoutTrailingBlanks(Term.InputBuffer);
}

static void MessageAborted() {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(2, "Message Aborted.");
}

/* --------------------------------------------------------- the draft */

/* Keeps the text in the caller's draft when the call ends in the middle
** of the editor: the end of a call unwinds through here (NodeExit). */
struct DraftKeeper {
  const MessageDraft *header = nullptr;
  bool armed = false;
  ~DraftKeeper() {
    // The destructor also runs on an ordinary return, so a draft is written only while an
    // exception is unwinding the stack. A negative record number means there is no user record to
    // name the draft file after.
    if (!armed || std::uncaught_exceptions() == 0 || Caller.RecordNumber < 0) return;
    // An exception that left a destructor during unwinding would terminate the program, so a
    // failure to write the draft is swallowed here.
    try {
      // The header comes from the draft that WriteAndSave was given, but the text is taken from
      // MessageLines as it stands now, since that is where the editors work.
      MessageDraft d = *header;
      d.Lines = MessageLinesText();
      if (!d.Lines.empty()) WriteDraft(DraftPathOf(Caller.RecordNumber), d);
    } catch (...) {
    }
  }
};

/* The text takes ESC as the message's conference allows it (a reply from
** the your-mail scan is written in another conference than the current
** one), for as long as the entry runs. */
struct EscapesOfPlace {
  bool saved;
  explicit EscapesOfPlace(const MessagePlace &place) : saved(Editor.AllowEscInMessages) {
    Editor.AllowEscInMessages = place.Record.AllowEscInMessages != 0;
  }
  ~EscapesOfPlace() { Editor.AllowEscInMessages = saved; }
};

/* ------------------------------------------------------- the editor */

/* Which editor: the full-screen one for ANSI callers who want it. */
static bool WantsFullScreen() {
  // Callers without ANSI are never asked. For the others a stored choice of 1 or 2 settles it, and
  // any other value brings up the question.
  if (!AnsiCaller()) return false;
  uint8_t choice = Caller.User.FullScreenEditor;
  if (choice == 1) return true;
  if (choice == 2) return false;
  SetColor(COLOR_GREEN);
  AskYesNo("Use the Full Screen Editor", "Y");
  return !Term.AnsweredNo;
}

/* The full-screen editor, then save, abort or edit again. */
static int RunFullScreenRounds(const EditorContext &ctx) {
  // C, or any letter other than S and A, goes round again. The text stays in MessageLines between
  // rounds, so the editor reopens on it.
  for (;;) {
    RunFullScreenEditor(ctx);
    SetColor(COLOR_GREEN);
    InputLine(1, 1, 0, "(S)ave, (A)bort, (C)ontinue Editing", "S");
    char c = Term.WordCount ? AsciiUpper(Term.InputWords[0][0]) : 'S';
    if (c == 'S') {
      // An empty text is not saved; the writer is told so and returns to the editor, leaving A as
      // the way out without text.
      if (TextLineCount() > 0) return EDITOR_SAVE;
      SetColor(COLOR_RED);
      Print(1, "There is no text to save.");
    } else if (c == 'A') {
      return EDITOR_ABORT;
    }
  }
}

/* ------------------------------------------------------------ saving */

static void SaveFailed(const MessagePlace &place, int r, const MessageDraft &d) {
  SetColor(COLOR_RED);
  if (r == MSGBASE_CORRUPT) {
    ReportDamagedBase(place);
  } else {
    PrintNewlines(1);
    Print(1, r == MSGBASE_FULL ? "Sorry, the Message Base is Currently Full!" : "Disk Full, Message Not Saved!");
  }
  // The promise that the text is kept is printed only when WriteDraft succeeded, as the disk that
  // refused the message may refuse the draft as well.
  if (Caller.RecordNumber >= 0 && WriteDraft(DraftPathOf(Caller.RecordNumber), d))
    Print(1, "Your text is kept; E offers it again.");
  PrintNewlines(1);
}

static int32_t SaveMessage(const MessagePlace &place, const MessageDraft &d) {
  NewMessage m;
  m.From = Caller.UserName;
  m.To = d.To;
  m.Subject = d.Subject;
  m.Private = d.Private;
  m.Echo = d.Echo;
  m.ReferTo = d.ReferTo;
  m.Lines = MessageLinesText();
  SetColor(COLOR_MAGENTA);
  PrintNewlines(1);
  Print(0, "Saving Message ...");
  int32_t number = 0;
  int r = StoreMessage(place.Base, m, &number, ShowMessageBaseLocked, nullptr);
  ClearLine(18);
  if (r != MSGBASE_OK) {
    // The lines in d may be empty or those of an earlier draft, so the copy to be kept takes the
    // text that was just offered to StoreMessage.
    MessageDraft keep = d;
    keep.Lines = m.Lines;
    SaveFailed(place, r, keep);
    return 0;
  }
  int16_t &entered = Caller.User.MessagesEntered;
  // The counter stops at 32767, the largest value of its 16-bit field, instead of wrapping to a
  // negative number.
  if (entered < INT16_MAX) entered++;
  SetColor(COLOR_WHITE);
  Print(2, "Message # " + std::to_string(number) + " Saved.");
  LogCaller(0, "Message Left: # " + std::to_string(number) + " to " + UpperText(d.To) + " (Conf # " +
                   std::to_string(place.Conference) + ")");
  return number;
}

/* ------------------------------------------------------------- entry */

/* Header, text and save for a draft whose header is known. */
static int32_t WriteAndSave(const MessagePlace &place, const MessageDraft &d, const EntryStart &start) {
  EditorContext ctx;
  ctx.To = d.To;
  ctx.Subject = d.Subject;
  ctx.Private = d.Private;
  ctx.Original = start.Original;
  EscapesOfPlace escapes(place);
  // Declared after escapes and therefore destroyed before it. It is armed ahead of the quote
  // question, so lines already loaded from an earlier draft survive a call that ends there.
  DraftKeeper keeper;
  keeper.header = &d;
  keeper.armed = start.KeepDraft;
  if (start.Quote && start.Original) {
    int first = 0, last = 0;
    if (AskQuoteRange(*start.Original, &first, &last))
      InsertMessageLines(TextLineCount() + 1, QuoteLines(*start.Original, first, last));
  }
  int end = WantsFullScreen() ? RunFullScreenRounds(ctx) : RunLineEditor(ctx);
  if (end != EDITOR_SAVE) {
    // An abort is the writer's own decision, so no draft may be left behind.
    keeper.armed = false;
    MessageAborted();
    return 0;
  }
  int32_t number = SaveMessage(place, d);
  // Disarmed only once SaveMessage has returned, so a call that ends inside it still passes
  // through the armed keeper.
  keeper.armed = false;
  return number;
}

int32_t EnterMessage(const MessagePlace &place, const EntryStart &start) {
  MessageDraft d;
  d.Conference = place.Conference;
  d.ReferTo = start.ReferTo;
  PrintNewlines(1);
  // A name supplied by the code that starts the entry is not checked here; only the one asked for
  // by AskTo is known to exist.
  d.To = start.To.empty() ? AskTo() : UpperText(start.To);
  if (d.To.empty()) {
    MessageAborted();
    return 0;
  }
  d.Subject = AskSubject(start.Subject);
  if (d.Subject.empty()) {
    MessageAborted();
    return 0;
  }
  // A preset value skips the question. Otherwise a message to ALL is not asked about either and
  // stays public, as Private starts at 0.
  if (start.Private >= 0) {
    d.Private = start.Private;
  } else if (d.To != MESSAGE_TO_ALL) {
    SetColor(COLOR_GREEN);
    AskYesNo("Private Message", "N");
    d.Private = Term.AnsweredYes;
  }
  if (!start.StaysHere && IsEchoConference(place.Record)) {
    SetColor(COLOR_GREEN);
    AskYesNo("Echo this Message to Other Systems", "Y");
    d.Echo = !Term.AnsweredNo;
  }
  // Clearing is done here and not in WriteAndSave, because OfferDraft loads the kept text before
  // it calls that function.
  ClearMessageLines();
  return WriteAndSave(place, d, start);
}

/* The caller's draft, offered before a new message.  true when it was
** taken up (written and saved or aborted). */
static bool OfferDraft(const MessagePlace &place) {
  if (Caller.RecordNumber < 0) return false;
  std::string path = DraftPathOf(Caller.RecordNumber);
  MessageDraft d;
  if (!ReadDraft(path, &d)) return false;
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  // The draft stays on file, and returning false lets the caller go on with a new message in this
  // conference.
  if (d.Conference != place.Conference) {
    Print(1, "Your unfinished message waits in conference " + std::to_string(d.Conference) +
                 ": join it to finish the message.");
    return false;
  }
  PrintPassingControls(1, "Your call ended while you wrote to " + ShownMessageText(d.To, false) + " about \"" +
                              ShownMessageText(d.Subject, false) + "\".");
  SetColor(COLOR_GREEN);
  AskYesNo("Continue that Message", "Y");
  // Both answers to the second question return false, so a new message follows whether the draft
  // was thrown away or kept.
  if (Term.AnsweredNo) {
    AskYesNo("Throw It Away", "N");
    if (Term.AnsweredYes) RemoveDraft(path);
    return false;
  }
  // From here on the text lives in d and then MessageLines. KeepDraft is true by default in start,
  // so the keeper writes the draft anew if this call ends as well.
  RemoveDraft(path);
  LoadMessageLines(d.Lines);
  StoredMessage original;
  EntryStart start;
  // The answered message is read again only to allow quoting. If it is gone or the caller may not
  // read it, Original stays null and the draft is continued without it.
  if (d.ReferTo > 0 && ReadStoredMessage(place.Base, d.ReferTo, &original) == MSGBASE_OK &&
      MayReadMessage(original.Entry, CallerAsReader()))
    start.Original = &original;
  WriteAndSave(place, d, start);
  return true;
}

/* E, once the node shows the caller entering a message. */
static void EnterNewMessage() {
  MessagePlace place = CurrentMessagePlace();
  if (OfferDraft(place)) return;
  EntryStart start;
  if (Term.WordCount > 1) start.To = Term.InputWords[1];
  // An unknown name on the command line is dropped, so EnterMessage asks for the addressee instead
  // of giving up.
  if (!start.To.empty() && !KnownAddressee(UpperText(start.To))) start.To.clear();
  EnterMessage(place, start);
}

void EnterCommand() {
  WriteOwnStatus('f');
  EnterNewMessage();
  WriteOwnStatus(IdleStatus());
}

void ReplyToMessage(const MessagePlace &place, const StoredMessage &original, bool quote) {
  EntryStart start;
  start.To = original.Header.From;
  std::string subject = original.Header.Subject;
  // The test ignores case, so replies to replies do not pile up prefixes: "RE: Modems" stays as it
  // is, "Modems" becomes "Re: Modems".
  if (UpperText(subject.substr(0, 3)) != "RE:") subject = "Re: " + subject;
  start.Subject = subject.substr(0, MESSAGE_SUBJECT_MAX);
  // A reply to a private message is private without a question; for a public one, -1 leaves the
  // choice to the writer.
  start.Private = original.Header.Private ? 1 : -1;
  start.ReferTo = original.Number;
  // Only the address is kept, so original must outlive the EnterMessage call below.
  start.Original = &original;
  start.Quote = quote;
  EnterMessage(place, start);
}

void ReplyCommand() {
  MessagePlace place = CurrentMessagePlace();
  std::string dflt = Conference.MessagePosition > 0 ? std::to_string(Conference.MessagePosition) : "";
  std::string word = CommandArgument("Message Number to Reply to, (Enter)=none", 10, dflt);
  if (word.empty()) return;
  bool digits = false;
  long n = LeadingNumber(word, &digits);
  StoredMessage original;
  // The range is checked before the cast to 32 bits; zero, negative or non-numeric input becomes
  // "not found" without a read of the base.
  int r = digits && n > 0 && n < NUMBER_LIMIT ? ReadStoredMessage(place.Base, static_cast<int32_t>(n), &original)
                                              : MSGBASE_NOT_FOUND;
  if (r == MSGBASE_CORRUPT) {
    ReportDamagedBase(place);
    return;
  }
  // A message the caller may not read gets the same answer as one that does not exist.
  if (r != MSGBASE_OK || !MayReadMessage(original.Entry, CallerAsReader())) {
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(2, "No Such Message to Reply to!");
    return;
  }
  // No quote question comes up at the start, but Original is still set, so the editors can quote
  // on request.
  ReplyToMessage(place, original, false);
}

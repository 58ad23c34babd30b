/*
** lineinput.cpp -- InputLine, AskYesNo and InputTextLine.  See lineinput.h.
**
** Invariants:
**   1. The answer never holds more than maxlen (at most MAX_ANSWER)
**      characters, a text line never more than its limit, and InputWords
**      never more than MAX_INPUT_WORDS words of MAX_WORD characters.
**   2. Whatever is echoed for a hidden answer is '*', stacked answers
**      included: a password is never shown.
**   3. Each key renews the idle period; a key that is ignored does too.
*/
#include "terminal/lineinput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "call/callerlog.h"
#include "call/state.h"
#include "platform/console.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/password.h"
#include "terminal/callwatch.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "terminal/termstate.h"

/* CR as a 7E1 terminal sends it to an 8N1 port: the parity bit set. */
static const int CR_WITH_PARITY = 0x8D;

static const int DESCRIPTION_LINE_LIMIT = 45;
static const int CHAT_LINE_LIMIT = 78;
static const int MESSAGE_LINE_LIMIT = 73;
static const int TEXT_LINE_SLOT = 80;
static const int MESSAGE_LINE_COUNT = 150;

static std::string Blanks(size_t n) { return std::string(n, ' '); }

static std::string CursorMove(int n, char direction) {
  char buf[24];
  snprintf(buf, sizeof buf, "\x1b[%d%c", n, direction);
  return buf;
}

/* Backspace is BS; terminals that send DEL for it are understood too. */

/* ---------------------------------------------------------- the field */

/* ANSI callers see the field in brackets with the cursor on its start;
** others the default only (the ruler above marks the field). */
static void DrawInputField(int width, const std::string &dflt) {
  if (!AnsiCaller()) {
    if (!dflt.empty()) SendBoth(dflt);
    return;
  }
  SendBoth("(");
  SetColor(COLOR_WHITE);
  if (!dflt.empty()) SendBoth(dflt);
  int free = width - static_cast<int>(dflt.size());
  if (free > 0) SendBoth(CursorMove(free, 'C'));
  SetColor(COLOR_CYAN);
  SendBoth(")" + CursorMove(width + 1, 'D'));
}

/* The default goes from the field before the first key is entered. */
static void TakeBackDefault(size_t length) {
  if (length == 0) return;
  if (AnsiCaller()) {
    SendBoth(Blanks(length) + CursorMove(static_cast<int>(length), 'D'));
  } else {
    SendBoth(std::string(length, '\b') + Blanks(length) + std::string(length, '\b'));
  }
}

static void EraseAnswer() {
  std::string &answer = Term.InputBuffer;
  EraseChars(static_cast<int>(answer.size()));
  answer.clear();
}

static void Echo(const std::string &text) { SendBoth(Term.HideInput ? std::string(text.size(), '*') : text); }

/* ------------------------------------------------------ waiting for keys */

/* One key for InputLine: the type-ahead first, then the passes.  In date
** entry the node types the slash itself after the second and fourth
** digit, before it takes the next key, so that a fast typist's digits get
** their slashes too. */
static int NextLineKey() {
  StartIdlePeriod();
  size_t have = Term.InputBuffer.size();
  if (Term.DateEntryMode && (have == 2 || have == 5)) return '/';
  int key = TakeTypeAhead();
  if (key >= 0) return key;
  for (;;) {
    KeyOrigin origin;
    key = TakeEitherKey(&origin);
    if (key || origin == KEY_FROM_CALLER) return key; /* a NUL from the line is a key too */
    RunTimeCheck();
    if (WatchNodeNotices()) RedrawInputLine(); /* the notice took his line */
    if (WatchIdleTime()) return KEY_CR;
    WaitBetweenPasses(true);
  }
}

/* ------------------------------------------------------- the answer */

/* Words at blanks and ';' (a run counts as one), at most 15, each cut. */
static void SplitWords(const std::string &answer) {
  for (std::string &w : Term.InputWords) w.clear();
  int count = 0;
  size_t i = 0;
  while (i < answer.size() && count < MAX_INPUT_WORDS) {
    while (i < answer.size() && (answer[i] == ' ' || answer[i] == ';')) i++;
    if (i >= answer.size()) break;
    size_t start = i;
    while (i < answer.size() && answer[i] != ' ' && answer[i] != ';') i++;
    Term.InputWords[count++] = answer.substr(start, std::min<size_t>(i - start, MAX_WORD));
  }
  Term.WordCount = count;
}

static void FinishAnswer(int width, const std::string &dflt) {
  std::string &answer = Term.InputBuffer;
  if (!Term.KeepLeadingSpace) answer = WithoutTrailingBlanks(answer);
  SplitWords(answer);
  if (Term.KeepLeadingSpace && !answer.empty() && answer[0] == ' ') Term.WordCount = 1;
  char first = answer.empty() ? '\0' : answer[0];
  Term.AnsweredNo = first == 'N' || first == 'n';
  Term.AnsweredYes = first == 'Y' || first == 'y';
  Term.HideInput = 0;
  if (Term.WordCount == 0 && width > 0 && !Term.KeepLeadingSpace && !dflt.empty()) {
    /* Typed and erased everything: the default stands, shown again. */
    answer = dflt;
    SetColor(COLOR_WHITE);
    SendBoth(dflt);
  }
  Term.KeepLeadingSpace = 0;
  if (!Term.NoNewlineAfterInput) PrintNewlines(1);
}

/* A queued answer: up to the next '~'. */
static std::string TakeStackedAnswer(int maxlen) {
  std::string &queue = Term.StackedInput;
  size_t tilde = queue.find('~');
  std::string answer = queue.substr(0, tilde);
  queue = tilde == std::string::npos ? std::string() : queue.substr(tilde + 1);
  if (static_cast<int>(answer.size()) > maxlen) answer.resize(static_cast<size_t>(maxlen));
  return answer;
}

/* Empty queued answers to one prompt in a row beyond which the queue is
** dropped: a prompt that only asks again on an empty answer (the command
** prompt under a menu) would otherwise be drawn once for every '~' of a
** line of them. */
static const int EMPTY_STACKED_ROUNDS = 3;

/* True when an empty queued answer to prompt makes no progress: the same
** prompt got one a few times in a row.  The queue is then dropped. */
static bool StackedAnswersStalled(const std::string &answer, const std::string &prompt) {
  if (!answer.empty() || prompt != Term.EmptyStackedPrompt) {
    Term.EmptyStackedPrompt = answer.empty() ? prompt : std::string();
    Term.EmptyStackedRounds = answer.empty() ? 1 : 0;
    return false;
  }
  if (++Term.EmptyStackedRounds <= EMPTY_STACKED_ROUNDS) return false;
  Term.StackedInput.clear();
  Term.EmptyStackedRounds = 0;
  Term.EmptyStackedPrompt.clear();
  return true;
}

/* A 7E1 caller: the line goes to 7E1; a node that does not take them ends
** the call, one that does starts the answer again. */
static void SevenE1Caller() {
  SwitchTo7E1();
  if (SystemConfig.Allow7E1) {
    EraseAnswer();
    return;
  }
  PrintNewlines(2);
  Print(1, "Sorry, 7E1 Callers Are Not Allowed!  Call Back At 8N1.");
  WatchedEndCall(END_FORCED_OFF);
}

/* Handle one key; true when the answer is complete. */
static bool HandleLineKey(int key, int maxlen, const std::string &dflt, bool *defaultShown) {
  std::string &answer = Term.InputBuffer;
  if (key != KEY_CR && *defaultShown) {
    TakeBackDefault(dflt.size());
    *defaultShown = false;
  }
  if (key == CR_WITH_PARITY && Term.Check7E1 && !Connection.LocalLogon) {
    SevenE1Caller();
    return false;
  }
  if (IsBackspace(key)) {
    if (answer.empty()) return false;
    size_t n = answer.size();
    if (Term.DateEntryMode && (n == 3 || n == 6)) {
      answer.erase(n - 2);
      EraseChars(2);
    } else {
      answer.erase(n - 1);
      EraseChars(1);
    }
    return false;
  }
  if (key == KEY_CR) {
    if (*defaultShown) answer = dflt;
    size_t tilde = answer.find('~');
    if (tilde != std::string::npos) {
      Term.StackedInput = answer.substr(tilde + 1);
      answer.erase(tilde);
    }
    return true;
  }
  if (key == ' ' && answer.empty() && !Term.KeepLeadingSpace) return false;
  if (key == KEY_ESC) {
    EraseAnswer();
    return false;
  }
  if (key < 32) return false;
  size_t n = answer.size();
  if (Term.DateEntryMode && !isdigit(key) && n != 2 && n != 5) return false;
  if (static_cast<int>(n) >= maxlen) return false;
  char ch = static_cast<char>(key);
  if (Term.MarkWithX && ch != ' ') ch = 'X';
  answer.push_back(ch);
  Echo(std::string(1, ch));
  return false;
}

/* The question being answered, for RedrawInputLine.  A question asked
** while another waits for its answer (the time bank's offer) stands in
** for it until it has its own answer. */
struct QuestionUnderWay {
  bool asked = false;
  std::string prompt;
  TextColor colour = COLOR_NORMAL;
};
static QuestionUnderWay underWay;

namespace {
struct QuestionScope {
  QuestionUnderWay outer = underWay;
  QuestionScope(const std::string &prompt) { underWay = {true, prompt, CurrentColor()}; }
  ~QuestionScope() { underWay = outer; }
};
}  // namespace

void InputLine(int maxlen, int width, int ruler, const std::string &prompt, const std::string &dflt) {
  if (maxlen <= 0 || maxlen > MAX_ANSWER) maxlen = MAX_ANSWER;
  if (width < 0) width = 0;
  if (!AnsiCaller() && width > 0 && ruler) {
    SendBoth(Blanks(prompt.size() + 1) + "(" + Blanks(static_cast<size_t>(width)) + ")");
    PrintNewlines(1);
  }
  QuestionScope question(prompt);
  Print(0, prompt);
  SendBoth("? ");
  Term.WordCount = 0;
  Term.InputBuffer.clear();
  SetColor(COLOR_CYAN);
  bool defaultShown = false;
  if (width > 0) {
    DrawInputField(width, dflt);
    defaultShown = !dflt.empty();
  }
  SetColor(COLOR_WHITE);
  const std::string &usedDefault = width > 0 ? dflt : std::string();

  if (!Term.StackedInput.empty()) {
    std::string answer = TakeStackedAnswer(maxlen);
    /* A queue that makes no progress is dropped: the question is then
    ** asked as if nothing were queued. */
    if (!StackedAnswersStalled(answer, prompt)) {
      if (!answer.empty()) {
        if (defaultShown) TakeBackDefault(dflt.size());
        Echo(answer);
      }
      Term.InputBuffer = answer;
      FinishAnswer(width, usedDefault);
      return;
    }
  }
  while (!HandleLineKey(NextLineKey(), maxlen, dflt, &defaultShown)) {
  }
  Term.EmptyStackedRounds = 0;
  Term.EmptyStackedPrompt.clear();
  FinishAnswer(width, usedDefault);
}

void InputLine(int maxlen, int width, int ruler, const std::string &prompt, const char *dflt) {
  InputLine(maxlen, width, ruler, prompt, std::string(dflt ? dflt : ""));
}

void AskYesNo(const std::string &prompt, const char *dflt) { InputLine(1, 1, 0, prompt, dflt); }

/* ---------------------------------------------- an answer interrupted */

InterruptedInput SetInputAside() {
  InterruptedInput a{Term.InputBuffer,      Term.InputWords,          Term.WordCount, Term.AnsweredYes,
                     Term.AnsweredNo,       Term.DateEntryMode,       Term.HideInput, Term.MarkWithX,
                     Term.KeepLeadingSpace, Term.NoNewlineAfterInput, Term.Check7E1,  Term.StackedInput,
                     Term.TypeAheadBuffer};
  Term.DateEntryMode = Term.HideInput = Term.MarkWithX = Term.KeepLeadingSpace = Term.NoNewlineAfterInput =
      Term.Check7E1 = 0;
  Term.StackedInput.clear();
  Term.TypeAheadBuffer.clear();
  return a;
}

void PutInputBack(const InterruptedInput &a) {
  Term.InputBuffer = a.inputBuffer;
  Term.InputWords = a.inputWords;
  Term.WordCount = a.wordCount;
  Term.AnsweredYes = a.answeredYes;
  Term.AnsweredNo = a.answeredNo;
  Term.DateEntryMode = a.dateEntryMode;
  Term.HideInput = a.hideInput;
  Term.MarkWithX = a.markWithX;
  Term.KeepLeadingSpace = a.keepLeadingSpace;
  Term.NoNewlineAfterInput = a.noNewline;
  Term.Check7E1 = a.check7E1;
  Term.StackedInput = a.stackedInput;
  Term.TypeAheadBuffer = a.typeAhead;
}

void RedrawInputLine() {
  if (!underWay.asked) return;
  SetColor(underWay.colour);
  Print(0, underWay.prompt);
  SendBoth("? ");
  SetColor(COLOR_WHITE);
  Echo(Term.InputBuffer);
}

/* Columns blanked after the key: the 27 of the text and the cursor's. */
static const int ANY_KEY_WIDTH = 28;

void PressAnyKey() {
  SetColor(COLOR_RED);
  Print(0, "Press (Any Key) To Continue");
  GetKey();
  ClearLine(ANY_KEY_WIDTH);
}

/* ------------------------------------------------------- text lines */

int TextLineLimit() {
  if (Editor.DescriptionMode) return DESCRIPTION_LINE_LIMIT;
  int limit = Term.SysopChatActive ? CHAT_LINE_LIMIT : MESSAGE_LINE_LIMIT;
  /* On a window narrower than 80 columns the line wraps before its edge,
  ** with the margin it has on 80. */
  int narrower = SCREEN_COLUMNS - CallerScreenWidth();
  return narrower > 0 ? limit - narrower : limit;
}

/* One key for a text line: the type-ahead is looked at on every pass; in
** sysop chat the idle time does not count. */
static int NextTextKey(bool idleApplies) {
  StartIdlePeriod();
  for (;;) {
    int key = TakeTypeAhead();
    if (key >= 0) return key;
    KeyOrigin origin;
    key = TakeEitherKey(&origin);
    if (key || origin == KEY_FROM_CALLER) return key;
    RunTimeCheck();
    if (idleApplies && WatchIdleTime()) return KEY_CR;
    WaitBetweenPasses(idleApplies);
  }
}

/* The line is full: the word after its last blank moves to the start of
** the next line; a line without a blank simply ends. */
static void WrapTextLine(int line) {
  std::string &text = Editor.MessageLines[static_cast<size_t>(line)];
  size_t blank = text.rfind(' ');
  if (blank != std::string::npos) {
    EraseChars(static_cast<int>(text.size() - blank));
    std::string &next = Editor.MessageLines[static_cast<size_t>(line) + 1];
    next = text.substr(blank + 1) + next;
    if (next.size() > static_cast<size_t>(TEXT_LINE_SLOT)) next.resize(TEXT_LINE_SLOT);
    text.erase(blank);
  }
  PrintNewlines(1);
}

int InputTextLine(int line) {
  if (line < 1 || line > MESSAGE_LINE_COUNT) return 0;
  std::string &text = Editor.MessageLines[static_cast<size_t>(line)];
  size_t limit = static_cast<size_t>(TextLineLimit());
  bool chat = Term.SysopChatActive != 0;
  bool lastLine = Editor.LastTextLine || line == MESSAGE_LINE_COUNT;
  SetColor(COLOR_WHITE);
  for (;;) {
    int key = NextTextKey(!chat);
    if (IsBackspace(key)) {
      if (!text.empty()) {
        text.pop_back();
        EraseChars(1);
      }
      continue;
    }
    if (key == KEY_CR) {
      PrintNewlines(1);
      return 0;
    }
    if (key == KEY_ESC) {
      if (chat) return 1;
      if (Editor.DescriptionMode || !Editor.AllowEscInMessages) continue;
    } else if (key < 32) {
      continue;
    }
    if (text.size() >= limit) continue; /* a last line stays full */
    text.push_back(static_cast<char>(key));
    SendBoth(std::string(1, static_cast<char>(key)));
    if (text.size() >= limit && !lastLine) {
      WrapTextLine(line);
      return 0;
    }
  }
}

void ForgetAnswer() {
  Term.InputBuffer.assign(Term.InputBuffer.size(), ' ');
  Term.InputBuffer.clear();
  for (std::string &w : Term.InputWords) {
    w.assign(w.size(), ' ');
    w.clear();
  }
  Term.WordCount = 0;
}

/* ---------------------------------------------------------- passwords */

static bool EntryIsPassword(const std::string &entry, PasswordOwner owner, const std::string &given) {
  switch (owner) {
    case PasswordOwner::Node: return ClearPasswordsEqual(entry, SystemConfig.NodePassword);
    case PasswordOwner::Given: return ClearPasswordsEqual(entry, given);
    default: return CheckUserPassword(Caller.User, entry) == 1;
  }
}

/* The entry checked against the password.  A password of several words
** (the settings store the whole answer) is given whole; the first word
** alone is what the check has always taken. */
static bool EntryMatches(const std::string &firstWord, const std::string &whole, PasswordOwner owner,
                         const std::string &given, std::string *matched) {
  const std::string *tries[2] = {&firstWord, &whole};
  int count = whole != firstWord ? 2 : 1;
  for (int i = 0; i < count; i++) {
    if (EntryIsPassword(*tries[i], owner, given)) {
      *matched = *tries[i];
      return true;
    }
  }
  return false;
}

int AskPasswordOf(int tries, PasswordOwner owner, const std::string &given) {
  for (int attempt = 1; attempt <= tries; attempt++) {
    SetColor(COLOR_CYAN);
    Term.HideInput = 1;
    if (owner == PasswordOwner::Node)
      InputLine(MAX_ANSWER, 0, 0, "Enter Password (No Echo)/Other Data (Separated by ~)", nullptr);
    else
      InputLine(20, 20, 0, "Enter Password (No Echo)", nullptr);
    Term.HideInput = 0;
    if (Term.WordCount > 0) {
      std::string matched;
      bool ok = EntryMatches(Term.InputWords[0], Term.InputBuffer, owner, given, &matched);
      /* A clear-text password written by another tool, or a hash of the
      ** older cost, is replaced by a new hash as soon as its owner has
      ** given it. */
      if (ok && owner == PasswordOwner::Caller && PasswordNeedsRehash(Caller.User))
        SetUserPassword(&Caller.User, matched);
      matched.assign(matched.size(), ' ');
      ForgetAnswer();
      if (ok) return 1;
    }
    SetColor(COLOR_RED);
    RingBell();
    Print(1, "Wrong Password!");
    if (!Caller.NodePasswordPassed) LogCaller(0, "Wrong Password!");
  }
  return 0;
}

int AskClearPassword(const std::string &password) { return AskPasswordOf(1, PasswordOwner::Given, password); }

/*
** questionnaire.cpp -- reading a questionnaire's script, asking its
** questions, appending the answers under the answer file's lock, and the
** Q command's list.  See questionnaire.h.
*/
#include "info/questionnaire.h"

#include "call/callerlog.h"
#include "call/state.h"
#include "info/infotext.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

// Runs question scripts for a caller and keeps the answers. A script is read and parsed whole into
// ScriptItems, then each item is shown or asked in order while the answers gather in one block in
// memory, which is appended to the answer file in a single locked write at the end. The Q command
// picks the script, answer file and title from a list file, while the new user path is handed its
// script and answer file directly. Answers arrive through InputLine, which leaves them in the
// shared Term state, so they are read before the next prompt.
static const char *const QUESTIONNAIRE_LIST = "QUESTION.LST";

/* The byte of the answer file that a node appending holds; far beyond
** any answers, apart from the sharing marks. */
static const int64_t ANSWER_LOCK_OFFSET = INT64_C(0x2000000000000000);
// How long an append waits for another node's lock, in milliseconds; when it runs out the answers
// are not kept and the caller is told so.
int64_t AnswerLockWaitMs = 10000;

/* The widest field drawn for a text answer; the answer may run past it. */
static const int TEXT_FIELD_WIDTH = 40;

/* ----------------------------------------------------------- the script */

/* The first word of text and the rest after one blank. */
static void SplitWord(const std::string &text, std::string *word, std::string *rest) {
  // Only one blank is taken away. A second one stays at the front of rest, so "TEXT  40 Name"
  // yields an empty length and the line is refused.
  size_t gap = text.find(' ');
  *word = text.substr(0, gap);
  *rest = gap == std::string::npos ? "" : text.substr(gap + 1);
}

// Takes an optional minus and one to nine digits with nothing after them. The limit of nine keeps
// the value inside a 32-bit long: "-120" gives -120, while "12a", "+5" and a ten-digit number are
// refused. *n is set only on success.
static bool WholeNumber(const std::string &text, long *n) {
  bool digits = false;
  size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  long v = LeadingNumber(text.substr(start), &digits);
  if (!digits || text.find_first_not_of("0123456789", start) != std::string::npos || text.size() > start + 9)
    return false;
  *n = start ? -v : v;
  return true;
}

/* One line after its keyword: false with *why when it does not read. */
static bool ParseItem(const std::string &word, const std::string &rest, ScriptItem *item, std::string *why) {
  std::string arg, question;
  SplitWord(rest, &arg, &question);
  // SHOW returns before the check for an empty question, so it may stand without text.
  if (word == "SHOW") {
    item->Kind = QUESTION_SHOW;
    item->Text = rest;
    return true;
  }
  if (word == "YESNO") {
    item->Kind = QUESTION_YESNO;
    item->Text = rest;
  } else if (word == "TEXT") {
    long n = 0;
    item->Kind = QUESTION_TEXT;
    item->Text = question;
    if (!WholeNumber(arg, &n) || n < 1 || n > MAX_ANSWER) {
      *why = "TEXT needs a length of 1 to " + std::to_string(MAX_ANSWER);
      return false;
    }
    item->Length = static_cast<int>(n);
  } else if (word == "NUMBER") {
    item->Kind = QUESTION_NUMBER;
    item->Text = question;
    // The search starts at position 1 so that a leading minus stays the sign of the low bound:
    // "-10--5" splits at position 3 into -10 and -5.
    size_t dash = arg.find('-', 1);
    if (dash == std::string::npos || !WholeNumber(arg.substr(0, dash), &item->Low) ||
        !WholeNumber(arg.substr(dash + 1), &item->High) || item->Low > item->High) {
      *why = "NUMBER needs a range such as 1-120";
      return false;
    }
  } else if (word == "CHOICE") {
    item->Kind = QUESTION_CHOICE;
    item->Text = question;
    // Empty parts are skipped, so "A||B" gives A and B. The choices end at the first blank of the
    // line, so a choice cannot hold a blank itself.
    for (size_t at = 0; at <= arg.size();) {
      size_t bar = arg.find('|', at);
      if (bar == std::string::npos) bar = arg.size();
      if (bar > at) item->Choices.push_back(arg.substr(at, bar - at));
      at = bar + 1;
    }
    // Nine is the limit because AskItem takes the choice as a single digit.
    if (item->Choices.size() < 2 || item->Choices.size() > 9) {
      *why = "CHOICE needs 2 to 9 choices joined by |";
      return false;
    }
  } else {
    *why = "unknown word " + word.substr(0, 12);
    return false;
  }
  if (item->Text.empty()) {
    *why = word + " has no question";
    return false;
  }
  return true;
}

// Stops at the first line that does not read, and *items may then hold the lines before it. *bad
// counts blank and comment lines too, so it matches the line number an editor shows.
bool ParseScript(const std::string &text, std::vector<ScriptItem> *items, int *bad, std::string *why) {
  items->clear();
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The text is cut at LF only; the CR of a CR LF ending becomes a blank here and is trimmed
    // with the others.
    std::string line = WithoutTrailingBlanks(ControlsAsBlanks(text.substr(at, end - at)));
    at = end + 1;
    number++;
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ';') continue;
    std::string word, rest;
    SplitWord(line.substr(first), &word, &rest);
    ScriptItem item;
    if (!ParseItem(UpperText(word), rest, &item, why)) {
      *bad = number;
      return false;
    }
    // An overlong text is cut rather than refused.
    if (item.Text.size() > QUESTION_TEXT_MAX) item.Text.resize(QUESTION_TEXT_MAX);
    items->push_back(item);
  }
  // A script of nothing but comments fails here with its last line's number; an empty file gives
  // 0.
  if (items->empty()) {
    *bad = number;
    *why = "no questions";
    return false;
  }
  return true;
}

/* --------------------------------------------------------- the questions */

static void AskAgain(const std::string &what) {
  SetColor(COLOR_RED);
  Print(1, what);
}

/* Ask one question until it has an answer the item takes; the answer as
** kept in the answer file. */
static std::string AskItem(const ScriptItem &item) {
  // A wrong answer goes round again with the whole question repeated. A text answer is taken at
  // the first try, even an empty one.
  for (;;) {
    SetColor(COLOR_GREEN);
    if (item.Kind == QUESTION_CHOICE) {
      PrintBlankingControls(1, item.Text);
      SetColor(COLOR_WHITE);
      for (size_t i = 0; i < item.Choices.size(); i++)
        PrintBlankingControls(1, "  " + std::to_string(i + 1) + "  " + item.Choices[i]);
      SetColor(COLOR_GREEN);
      InputLine(1, 1, 0, "Your Choice (1-" + std::to_string(item.Choices.size()) + ")", "");
    } else if (item.Kind == QUESTION_YESNO) {
      InputLine(1, 1, 0, item.Text + " (Y/N)", "");
    } else if (item.Kind == QUESTION_NUMBER) {
      // Eleven characters leave room for the longest number WholeNumber takes, a minus and nine
      // digits.
      InputLine(11, 11, 0, item.Text + " (" + std::to_string(item.Low) + "-" + std::to_string(item.High) + ")", "");
    } else {
      InputLine(item.Length, item.Length < TEXT_FIELD_WIDTH ? item.Length : TEXT_FIELD_WIDTH, 0, item.Text, "");
      // Control characters become blanks so that an answer stays on its one line of the answer
      // file.
      return WithoutTrailingBlanks(ControlsAsBlanks(Term.InputBuffer));
    }
    std::string answer = WithoutTrailingBlanks(Term.InputBuffer);
    long n = 0;
    if (item.Kind == QUESTION_YESNO) {
      std::string a = UpperText(answer);
      if (a == "Y" || a == "N") return a == "Y" ? "Yes" : "No";
      AskAgain("Please Answer Y or N.");
    } else if (item.Kind == QUESTION_NUMBER) {
      // The number is written back from its value, so "007" is kept as "7".
      if (WholeNumber(answer, &n) && n >= item.Low && n <= item.High) return std::to_string(n);
      AskAgain("Please Answer a Number from " + std::to_string(item.Low) + " to " + std::to_string(item.High) + ".");
    } else {
      // The file gets the text of the choice, not the digit typed, so the answers can be read
      // without the script.
      if (WholeNumber(answer, &n) && n >= 1 && n <= static_cast<long>(item.Choices.size()))
        return item.Choices[static_cast<size_t>(n - 1)];
      AskAgain("Please Choose a Number from the List.");
    }
  }
}

/* Append block to answerFile under its lock.  0, or -1 when the file
** could not be opened, locked or written whole. */
static int AppendAnswers(const std::string &answerFile, const std::string &block) {
  DosFile f;
  // Other nodes may hold the file open at the same time; the region lock, not the sharing mode,
  // keeps their appends apart.
  if (FileOpen(&f, answerFile, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE) != 0) return -1;
  int r = -1;
  if (FileLockRegionWaiting(&f, ANSWER_LOCK_OFFSET, 1, AnswerLockWaitMs) == 0) {
    // The end is looked up only once the lock is held, since another node may have appended during
    // the wait. The sync comes before the unlock and counts towards success.
    if (FileSeek(&f, 0, SEEK_END) >= 0 &&
        FileWrite(&f, block.data(), block.size()) == static_cast<long>(block.size()) && FileSync(&f) == 0)
      r = 0;
    FileUnlockRegion(&f, ANSWER_LOCK_OFFSET, 1);
  }
  FileClose(&f);
  return r;
}

static void NotAvailable() {
  SetColor(COLOR_RED);
  PrintNewlines(1);
  Print(2, "Sorry, that Questionnaire is Not Available; the SysOp has been Told.");
}

bool RunQuestionnaire(const std::string &script, const std::string &answerFile, const std::string &title) {
  std::string text;
  std::vector<ScriptItem> items;
  int bad = 0;
  std::string why;
  if (!ReadWholeFile(script, &text)) {
    LogCaller(0, "Questionnaire Missing: " + script);
    NotAvailable();
    return false;
  }
  // Parsing comes before the first question, so a script error never stops a caller halfway
  // through.
  if (!ParseScript(text, &items, &bad, &why)) {
    LogCaller(0, "Questionnaire Error: " + script + " Line " + std::to_string(bad) + ", " + why);
    NotAvailable();
    return false;
  }
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  PrintBlankingControls(2, title);
  std::string block = "*** " + Caller.UserName + "  " + DateText() + " " + TimeTextShort() + "  " + title + "\r\n";
  // No lock is held while the caller types. If the call ends during a question, nothing of this
  // block reaches the answer file.
  for (const ScriptItem &item : items) {
    if (item.Kind == QUESTION_SHOW) {
      SetColor(COLOR_CYAN);
      PrintBlankingControls(1, item.Text);
      continue;
    }
    std::string answer = AskItem(item);
    block += item.Text + "\r\n> " + answer + "\r\n";
  }
  block += "\r\n";
  if (AppendAnswers(answerFile, block) != 0) {
    LogCaller(0, "Cannot Write Answers to " + answerFile);
    SetColor(COLOR_RED);
    PrintNewlines(1);
    Print(2, "Sorry, your Answers Could Not be Kept; the SysOp has been Told.");
    return false;
  }
  LogCaller(0, "Answered Questionnaire: " + title.substr(0, 40));
  SetColor(COLOR_CYAN);
  PrintNewlines(1);
  Print(2, "Thank You for your Answers.");
  return true;
}

/* ------------------------------------------------------------ Q command */

struct ListedQuestionnaire {
  std::string Script, Answers, Title;
};

/* QUESTION.LST's lines of three parts; a line with fewer is logged and
** left out. */
static std::vector<ListedQuestionnaire> ReadQuestionnaireList() {
  std::vector<ListedQuestionnaire> list;
  std::string text;
  // A list that cannot be read looks the same as an empty one to the Q command, and nothing is
  // logged.
  if (!ReadWholeFile(QUESTIONNAIRE_LIST, &text)) return list;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = WithoutTrailingBlanks(ControlsAsBlanks(text.substr(at, end - at)));
    at = end + 1;
    number++;
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ';') continue;
    ListedQuestionnaire q;
    std::string rest;
    SplitWord(line.substr(first), &q.Script, &rest);
    SplitWord(rest, &q.Answers, &q.Title);
    // The title is all that follows the second blank and may hold blanks itself. As in a script, a
    // doubled blank between the parts leaves one empty and drops the line.
    if (q.Answers.empty() || q.Title.empty()) {
      LogCaller(0, std::string("Questionnaire List Error: ") + QUESTIONNAIRE_LIST + " Line " + std::to_string(number));
      continue;
    }
    list.push_back(q);
  }
  return list;
}

// The result is dropped: the caller carries on whether or not the answers were kept.
void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile) {
  RunQuestionnaire(script, answerFile, "New User Questionnaire");
}

void QuestionnaireCommand() {
  std::vector<ListedQuestionnaire> list = ReadQuestionnaireList();
  if (list.empty()) {
    SetColor(COLOR_CYAN);
    PrintNewlines(1);
    Print(2, "No Questionnaires are Available.");
    return;
  }
  // A number typed along with the command skips the list and the prompt.
  std::string word = Term.WordCount > 1 ? Term.InputWords[1] : "";
  if (word.empty()) {
    PrintNewlines(1);
    SetColor(COLOR_YELLOW);
    Print(1, "Questionnaires");
    SetColor(COLOR_WHITE);
    for (size_t i = 0; i < list.size(); i++)
      PrintBlankingControls(1, " " + std::to_string(i + 1) + "  " + list[i].Title);
    PrintNewlines(1);
    SetColor(COLOR_GREEN);
    InputLine(3, 3, 0, "Questionnaire Number, (Enter)=none", "");
    if (Term.WordCount == 0) return;
    word = Term.InputWords[0];
  }
  long n = 0;
  // The numbers count only the entries that were read whole, as shown in the list. The range check
  // must stay ahead of the n - 1 index below.
  if (!WholeNumber(word, &n) || n < 1 || n > static_cast<long>(list.size())) {
    SetColor(COLOR_RED);
    Print(2, "No Such Questionnaire!");
    return;
  }
  const ListedQuestionnaire &q = list[static_cast<size_t>(n - 1)];
  RunQuestionnaire(q.Script, q.Answers, q.Title);
}

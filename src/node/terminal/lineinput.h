/*
** lineinput.h -- line input: every question the node asks.  InputLine
** prints the prompt, draws the field with its default, edits the answer as
** keys come and leaves it in Term.InputBuffer, split into
** InputWords / WordCount, with AnsweredYes / AnsweredNo.  Answers queued
** with '~' (StackedInput) answer the following questions without a key;
** a queue that only answers one prompt empty, round after round, is
** dropped after three rounds and the prompt waits for keys.
** InputTextLine edits one line of free text with word wrap.
**
** The options HideInput, DateEntryMode, MarkWithX, KeepLeadingSpace,
** Check7E1 and NoNewlineAfterInput are fields of Term set by the
** caller before the call (HideInput and KeepLeadingSpace last one answer).
*/
#ifndef TARN_NODE_TERMINAL_LINEINPUT_H
#define TARN_NODE_TERMINAL_LINEINPUT_H

#include <array>
#include <string>

/* The longest answer (and the size the buffers hold, with the NUL). */
constexpr int MAX_ANSWER = 250;
constexpr int MAX_INPUT_WORDS = 15;
constexpr int MAX_WORD = 60;

/* Ask a question.  maxlen 0 means 250; width 0 draws no field (and then no
** default is shown or used); ruler asks non-ANSI callers for a line that
** marks the field.  A null or empty default is none.  May not return. */
void InputLine(int maxlen, int width, int ruler, const std::string &prompt, const char *defaultAnswer);

/* Wipe the last answer (InputBuffer and its words) once a password it held
** has been used, so that no later code or memory dump finds it. */
void ForgetAnswer();
void InputLine(int maxlen, int width, int ruler, const std::string &prompt, const std::string &defaultAnswer);

/* InputLine with maxlen 1, width 1, no ruler and the one-letter default
** ("Y" or "N"); the answer is in AnsweredYes / AnsweredNo. */
void AskYesNo(const std::string &prompt, const char *defaultAnswer);

/* Red "Press (Any Key) To Continue", one key, then the text blanked out
** with the cursor back at the start of its line. */
void PressAnyKey();

/* Edit line (1-150) of Editor.MessageLines: 0 when the line was
** ended (Enter or word wrap, the carried word then starts the next line),
** 1 when ESC ended sysop chat input. */
int InputTextLine(int line);

/* The longest text line: 45 describing a file, 78 in sysop chat, else 73;
** the last two less what the caller's window lacks of 80 columns. */
int TextLineLimit();

/* Whose password an entry is checked against: the caller's record, the
** NodePassword, or a password given by a door or a bulletin. */
enum class PasswordOwner { Caller, Node, Given };

/* Ask for a password (no echo), tries times; a wrong one rings the bell,
** says "Wrong Password!" and is logged unless the call came in through the
** node password.  A clear-text password of the caller's record is
** replaced by its hash once given.  1 when it was given. */
int AskPasswordOf(int tries, PasswordOwner owner, const std::string &given);

/* One try at a clear-text password of a door or a bulletin, asked and
** answered as the caller's own: 1 when given. */
int AskClearPassword(const std::string &password);

/* ---------------------------------------------- an answer interrupted */

/* What an answer under way has: the caller's half-typed answer and its
** words, the options set for it, answers queued with '~' and keys typed
** ahead.  A question asked in between (the sysop's on-line edit, the time
** bank's offer) must neither take the caller's queued answers nor leave
** him its own answer or options (a hidden password would be echoed). */
struct InterruptedInput {
  std::string inputBuffer;
  std::array<std::string, MAX_INPUT_WORDS> inputWords;
  int wordCount, answeredYes, answeredNo;
  int dateEntryMode, hideInput, markWithX, keepLeadingSpace, noNewline, check7E1;
  std::string stackedInput, typeAhead;
};

/* Keep the answer under way aside and clear its options and queues. */
InterruptedInput SetInputAside();

/* Give the answer under way back as it was set aside. */
void PutInputBack(const InterruptedInput &a);

/* Show the question being answered again on a line of its own, in its
** colour, with what the caller has typed of it so far: after text that
** came in between (sysop chat, the time bank's offer).  Nothing when no
** question is being answered. */
void RedrawInputLine();

#endif

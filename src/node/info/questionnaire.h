/*
** questionnaire.h -- questionnaires: the Q command, the new-user
** questionnaire, their scripts and their answer files.
**
** A script is a plain text file, one item a line:
**
**     ; a remark, never shown
**     SHOW Tell us a little about yourself.      a line the caller reads
**     TEXT 30 Where do you call from?            a text answer of up to 30
**     NUMBER 1-120 How old are you?              a whole number in a range
**     YESNO Do you run a board yourself?         Y or N
**     CHOICE Modem|Telnet|Other How do you call? one of the choices
**
** Blank lines are left out.  The whole script is read before the first
** question: a script with a fault is not run, the caller is told it is
** not available and the caller log names the file and the line for the
** sysop.
**
** The answers are appended to the answer file as one block (the caller's
** name, the date and time, then each question and its answer), under a
** lock of the answer file, so that two nodes never mix their blocks.
**
** The Q command's questionnaires are listed in QUESTION.LST, one a line:
** the script, the answer file and the title ("SURVEY SURVEY.ANS Our
** Survey").
*/
#ifndef TARN_NODE_INFO_QUESTIONNAIRE_H
#define TARN_NODE_INFO_QUESTIONNAIRE_H

#include <string>
#include <vector>

enum QuestionKind { QUESTION_SHOW, QUESTION_TEXT, QUESTION_NUMBER, QUESTION_YESNO, QUESTION_CHOICE };

struct ScriptItem {
  QuestionKind Kind = QUESTION_SHOW;
  std::string Text;                 /* the question, or the line shown */
  int Length = 0;                   /* TEXT: the longest answer */
  long Low = 0, High = 0;           /* NUMBER: the range */
  std::vector<std::string> Choices; /* CHOICE */
};

constexpr int QUESTION_TEXT_MAX = 72;

/* A script's text as items: false with the line number in *bad and what
** is wrong in *why when a line is none of the forms above. */
bool ParseScript(const std::string &text, std::vector<ScriptItem> *items, int *bad, std::string *why);

/* Run the script of file script under title, its answers appended to
** answerFile.  false when it could not be run or its answers could not
** be kept (the caller is told, the caller log says why). */
bool RunQuestionnaire(const std::string &script, const std::string &answerFile, const std::string &title);

/* The questionnaire a new user answers at registration, under the title
** "New User Questionnaire". */
void RunNewUserQuestionnaire(const std::string &script, const std::string &answerFile);

/* How long an answer waits for another node's hold of the answer file,
** in ms: a node holds it only while it appends its block. */
extern int64_t AnswerLockWaitMs;

/* Q: the questionnaires of QUESTION.LST (Q 2 runs the second at once). */
void QuestionnaireCommand();

#endif

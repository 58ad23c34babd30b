/*
** boolsearch.h -- the Boolean text search of caller log entries and
** messages: words joined by '&' (and) and '|' (or), grouped by '(' and
** ')'.
**
** A search runs in two steps over one unit of text (a caller log entry, a
** message).  MatchTerms is fed every line of the unit and records, per
** term, whether the term has occurred anywhere in them; EvaluateExpression
** then combines those yes/no values by the operators and releases the
** state.  A search over many units parses its expression once
** (ParseExpression) and feeds the parsed form to MatchParsedTerms and
** EvaluateTerms, which keeps the state and only clears its found marks.
**
** Invariants:
**   1. The operator characters are | & ( ); every maximal non-empty run of
**      other characters is a term, numbered 1, 2, ... from the left in both
**      steps.  Blanks belong to terms; a term is searched for without its
**      leading and trailing blanks, and a term of blanks only is found.
**   2. Found stays found: a later line never clears a term.
**   3. Operators have equal precedence and combine strictly from left to
**      right (A|B&C is (A|B)&C); groups nest three deep, deeper opening
**      parentheses are ignored, a group still open at the end does not
**      count, a closing parenthesis without its opening one is ignored.
**   4. An operand that no operator joins to the group opened right after
**      it (the A of "A(B)", the first group of "(A)(B)") is dropped.
**   5. An expression without terms needs no state and never holds.
*/
#ifndef TARN_NODE_INFO_BOOLSEARCH_H
#define TARN_NODE_INFO_BOOLSEARCH_H

#include <cstdint>
#include <string>
#include <vector>

/* Longest expression the search prompts take. */
constexpr int SEARCH_EXPRESSION_MAX = 150;

/* Modes of MatchTerms. */
enum MatchMode {
  MATCH_PLAIN_TEXT = 0,   /* exact bytes: callers upper-case both sides */
  MATCH_MESSAGE_TEXT = 1, /* any case, the text ends at MESSAGE_TEXT_END */
};

/* The end-of-text byte of a message text in the message base. */
constexpr char MESSAGE_TEXT_END = '\x02';

/* The term state of one unit: absent until the first MatchTerms of the
** unit, then one byte per term (1 = found so far). */
struct TermState {
  bool present = false;
  std::vector<uint8_t> found;
};

/* An expression parsed once for a whole search: its text, which the
** evaluation walks, and its terms from the left, without their outer
** blanks. */
struct SearchExpression {
  std::string text;
  std::vector<std::string> terms;
};

SearchExpression ParseExpression(const std::string &expression);

/* The number of terms of an expression. */
int CountTerms(const std::string &expression);

/* Record which terms occur in text (a line, or a whole message text in
** message mode).  The first call of a unit makes the state; for an
** expression without terms the state stays absent. */
void MatchTerms(int mode, TermState *state, const std::string &expression, const std::string &text);

/* 1 when the expression holds for the unit, else 0; the state is released
** (absent again) for the next unit. */
int EvaluateExpression(const std::string &expression, TermState *state);

/* The same two steps over a parsed expression.  EvaluateTerms keeps the
** state for the next unit, its found marks cleared (the same result as a
** state made anew). */
void MatchParsedTerms(int mode, TermState *state, const SearchExpression &expression, const std::string &text);
int EvaluateTerms(const SearchExpression &expression, TermState *state);

#endif

/*
** boolsearch.cpp -- MatchTerms and EvaluateExpression.  See boolsearch.h.
**
** Both steps walk the expression the same way (IsOperator), so that the
** term numbers of the evaluation are those of the matching.
*/
#include "info/boolsearch.h"

#include <algorithm>

#include "platform/text.h"

/* Nesting levels of groups: 0 (outside any group) to MAX_LEVEL. */
static const int MAX_LEVEL = 3;

static bool IsOperator(char c) { return c == '|' || c == '&' || c == '(' || c == ')'; }

/* ------------------------------------------------------------ terms */

/* The terms of an expression, left to right, each without its outer
** blanks. */
static std::vector<std::string> TermsOf(const std::string &expression) {
  std::vector<std::string> terms;
  size_t i = 0;
  while (i < expression.size()) {
    if (IsOperator(expression[i])) {
      i++;
      continue;
    }
    size_t start = i;
    while (i < expression.size() && !IsOperator(expression[i])) i++;
    std::string term = expression.substr(start, i - start);
    size_t first = term.find_first_not_of(' ');
    size_t last = term.find_last_not_of(' ');
    terms.push_back(first == std::string::npos ? std::string() : term.substr(first, last - first + 1));
  }
  return terms;
}

SearchExpression ParseExpression(const std::string &expression) {
  SearchExpression e;
  e.text = expression;
  e.terms = TermsOf(expression);
  return e;
}

int CountTerms(const std::string &expression) { return static_cast<int>(TermsOf(expression).size()); }

/* Message mode: term anywhere in text without regard to letter case; the
** scan gives up where the term would reach the end-of-text byte. */
static bool InMessageText(const std::string &term, const std::string &text) {
  size_t end = text.find(MESSAGE_TEXT_END);
  if (end == std::string::npos) end = text.size();
  if (term.size() > end) return false;
  for (size_t at = 0; at + term.size() <= end; at++) {
    size_t k = 0;
    while (k < term.size() && AsciiUpper(text[at + k]) == AsciiUpper(term[k])) k++;
    if (k == term.size()) return true;
  }
  return false;
}

static bool TermOccurs(int mode, const std::string &term, const std::string &text) {
  if (term.empty()) return true;
  if (mode == MATCH_MESSAGE_TEXT) return InMessageText(term, text);
  return text.find(term) != std::string::npos;
}

void MatchParsedTerms(int mode, TermState *state, const SearchExpression &expression, const std::string &text) {
  const std::vector<std::string> &terms = expression.terms;
  if (!state->present) {
    if (terms.empty()) return;
    state->found.assign(terms.size(), 0);
    state->present = true;
  }
  /* The same expression is fed for the whole unit; a state made for
  ** another one is never read past its end. */
  if (state->found.size() < terms.size()) state->found.resize(terms.size(), 0);
  for (size_t k = 0; k < terms.size(); k++)
    if (!state->found[k] && TermOccurs(mode, terms[k], text)) state->found[k] = 1;
}

void MatchTerms(int mode, TermState *state, const std::string &expression, const std::string &text) {
  MatchParsedTerms(mode, state, ParseExpression(expression), text);
}

/* ------------------------------------------------------- evaluation */

enum PendingOperator { PENDING_NONE, PENDING_AND, PENDING_OR };

struct Evaluation {
  const TermState *state;
  int level = 0;
  PendingOperator pending[MAX_LEVEL + 1] = {PENDING_NONE, PENDING_NONE, PENDING_NONE, PENDING_NONE};
  int value[MAX_LEVEL + 1] = {0, 0, 0, 0};
  bool groupWaiting = false; /* a closed group waits to be combined */
  int groupValue = 0;
  int currentTerm = 0; /* 0-based number of the next term */
  int endedTerm = -1;  /* the term that has just ended, or -1 */
};

static int FoundByte(const Evaluation &e, int term) {
  if (!e.state->present || term < 0 || static_cast<size_t>(term) >= e.state->found.size()) return 0;
  return e.state->found[static_cast<size_t>(term)] ? 1 : 0;
}

/* Combine the operand at hand (a waiting group, else the term that has
** just ended) into the current level by its pending operator. */
static void Apply(Evaluation *e) {
  int x;
  if (e->groupWaiting) {
    x = e->groupValue;
    e->groupWaiting = false;
  } else if (e->endedTerm >= 0) {
    x = FoundByte(*e, e->endedTerm);
  } else {
    return;
  }
  int &v = e->value[e->level];
  switch (e->pending[e->level]) {
    case PENDING_NONE: v = x; break;
    case PENDING_AND: v = (v && x) ? 1 : 0; break;
    case PENDING_OR: v = (v || x) ? 1 : 0; break;
  }
}

static void OpenGroup(Evaluation *e) {
  /* Nothing joins the operand before '(' to the group: it is dropped. */
  e->groupWaiting = false;
  if (e->level >= MAX_LEVEL) return;
  e->level++;
  e->pending[e->level] = PENDING_NONE;
  e->value[e->level] = 0;
}

static void CloseGroup(Evaluation *e) {
  Apply(e);
  if (e->level == 0) return;
  e->groupValue = e->value[e->level];
  e->level--;
  e->groupWaiting = true;
}

int EvaluateTerms(const SearchExpression &expression, TermState *state) {
  int result = 0;
  if (!expression.terms.empty()) {
    Evaluation e;
    e.state = state;
    bool inTerm = false;
    for (char c : expression.text) {
      if (!IsOperator(c)) {
        inTerm = true;
        continue;
      }
      e.endedTerm = -1;
      if (inTerm) e.endedTerm = e.currentTerm++;
      inTerm = false;
      if (c == '&' || c == '|') {
        Apply(&e);
        e.pending[e.level] = c == '&' ? PENDING_AND : PENDING_OR;
      } else if (c == '(') {
        OpenGroup(&e);
      } else {
        CloseGroup(&e);
      }
    }
    e.endedTerm = inTerm ? e.currentTerm : -1;
    Apply(&e);
    result = e.value[0];
  }
  std::fill(state->found.begin(), state->found.end(), 0);
  return result;
}

int EvaluateExpression(const std::string &expression, TermState *state) {
  int result = EvaluateTerms(ParseExpression(expression), state);
  state->present = false;
  state->found.clear();
  return result;
}

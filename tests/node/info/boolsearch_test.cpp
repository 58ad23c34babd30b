// The Boolean text search: terms found over the lines of a unit, combined
// strictly left to right, groups three deep.
#include "info/boolsearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Feed the lines of one unit in plain-text mode and evaluate.
static int Holds(const std::string &expression, const std::vector<std::string> &lines) {
  TermState state;
  for (const std::string &line : lines) MatchTerms(MATCH_PLAIN_TEXT, &state, expression, line);
  int result = EvaluateExpression(expression, &state);
  EXPECT_FALSE(state.present) << expression;  // released
  return result;
}

// The same unit through the parsed form a whole search uses, twice over
// one state: the second unit must not see the first one's marks.
static int HoldsParsed(const std::string &expression, const std::vector<std::string> &lines) {
  SearchExpression parsed = ParseExpression(expression);
  TermState state;
  int results[2];
  for (int &result : results) {
    for (const std::string &line : lines) MatchParsedTerms(MATCH_PLAIN_TEXT, &state, parsed, line);
    result = EvaluateTerms(parsed, &state);
  }
  EXPECT_EQ(results[0], results[1]) << expression;
  return results[0];
}

TEST(BooleanSearch, ExpressionsCombineLeftToRight) {
  struct Case {
    const char *expression;
    std::vector<std::string> lines;
    int holds;
  } cases[] = {
      // Equal precedence: A|B&C is (A|B)&C.
      {"ALPHA|BRAVO&CHARLIE", {"CHARLIE"}, 0},
      {"ALPHA|BRAVO&CHARLIE", {"ALPHA CHARLIE"}, 1},
      {"ALPHA|BRAVO&CHARLIE", {"ALPHA"}, 0},
      // Terms numbered the same in both steps around a group.
      {"ALPHA&(BRAVO|CHARLIE)", {"ALPHA CHARLIE"}, 1},
      {"ALPHA&(BRAVO|CHARLIE)", {"ALPHA"}, 0},
      {"ALPHA&(BRAVO|CHARLIE)", {"BRAVO CHARLIE"}, 0},
      {"(ALPHA|BRAVO)&CHARLIE", {"BRAVO CHARLIE"}, 1},
      {"(ALPHA)", {"ALPHA"}, 1},
      {"(ALPHA)", {"BRAVO"}, 0},
      // An operand that no operator joins to the group after it is dropped.
      {"ALPHA(BRAVO)", {"ALPHA"}, 0},
      {"ALPHA(BRAVO)", {"BRAVO"}, 1},
      {"(ALPHA)(BRAVO)", {"ALPHA"}, 0},
      {"(ALPHA)(BRAVO)", {"BRAVO"}, 1},
      // A group still open at the end does not count.
      {"ALPHA&(BRAVO", {"ALPHA"}, 1},
      {"ALPHA&(BRAVO", {"BRAVO"}, 0},
      // A closing parenthesis without its opening one is ignored.
      {"ALPHA)", {"ALPHA"}, 1},
      {"ALPHA)", {"BRAVO"}, 0},
      {"ALPHA)|BRAVO", {"BRAVO"}, 1},
      // Three levels at most: the fourth '(' is ignored, so three ')'
      // come back to the top and BRAVO is or-ed there.
      {"((((ALPHA)))|BRAVO", {"BRAVO"}, 1},
      {"((((ALPHA))))", {"ALPHA"}, 1},
      {"(((ALPHA|BRAVO)&CHARLIE)|DELTA)&ECHO", {"BRAVO CHARLIE ECHO"}, 1},
      {"(((ALPHA|BRAVO)&CHARLIE)|DELTA)&ECHO", {"DELTA"}, 0},
      // Blanks around a term are not searched for; blanks alone are found.
      {"  ALPHA  & BRAVO ", {"ALPHA", "BRAVO"}, 1},
      {"ALPHA BRAVO", {"ALPHA", "BRAVO"}, 0},
      {"   ", {"ANYTHING"}, 1},
      {"   |ALPHA", {""}, 1},
      // No terms, no expression: nothing holds.
      {"&|()", {"&|()"}, 0},
      {"", {"ANYTHING"}, 0},
      // Found stays found over the lines of the unit.
      {"ALPHA&BRAVO&CHARLIE", {"ALPHA", "BRAVO", "", "CHARLIE"}, 1},
      {"ALPHA&BRAVO&CHARLIE", {"ALPHA", "BRAVO"}, 0},
      // Doubled operators combine nothing more.
      {"ALPHA&&BRAVO", {"ALPHA BRAVO"}, 1},
      {"ALPHA||BRAVO", {"BRAVO"}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.holds, Holds(c.expression, c.lines)) << c.expression;
    EXPECT_EQ(c.holds, HoldsParsed(c.expression, c.lines)) << c.expression;
  }
}

TEST(BooleanSearch, AParsedSearchClearsTheMarksBetweenUnits) {
  SearchExpression parsed = ParseExpression("ALPHA&BRAVO");
  EXPECT_EQ((std::vector<std::string>{"ALPHA", "BRAVO"}), parsed.terms);
  TermState state;
  MatchParsedTerms(MATCH_PLAIN_TEXT, &state, parsed, "ALPHA");
  EXPECT_EQ(0, EvaluateTerms(parsed, &state));
  ASSERT_TRUE(state.present);                            // kept for the next unit ...
  EXPECT_EQ((std::vector<uint8_t>{0, 0}), state.found);  // ... without its marks
  MatchParsedTerms(MATCH_PLAIN_TEXT, &state, parsed, "BRAVO");
  EXPECT_EQ(0, EvaluateTerms(parsed, &state));  // ALPHA was the unit before's
  MatchParsedTerms(MATCH_PLAIN_TEXT, &state, parsed, "ALPHA BRAVO");
  EXPECT_EQ(1, EvaluateTerms(parsed, &state));

  // Without terms there is no state, and nothing holds.
  SearchExpression none = ParseExpression("&|()");
  TermState empty;
  MatchParsedTerms(MATCH_PLAIN_TEXT, &empty, none, "ANY");
  EXPECT_FALSE(empty.present);
  EXPECT_EQ(0, EvaluateTerms(none, &empty));
}

TEST(BooleanSearch, TermsAndTheirState) {
  EXPECT_EQ(3, CountTerms("A&(B|C)"));
  EXPECT_EQ(3, CountTerms(" A ( ) B"));  // the blank between ( and ) is a term
  EXPECT_EQ(0, CountTerms("&|()"));
  EXPECT_EQ(0, CountTerms(""));

  // No state is made for an expression without terms.
  TermState none;
  MatchTerms(MATCH_PLAIN_TEXT, &none, "()&", "ANY");
  EXPECT_FALSE(none.present);

  // One byte per term, set when found and kept.
  TermState s;
  MatchTerms(MATCH_PLAIN_TEXT, &s, "ONE|TWO|THREE", "TWO");
  ASSERT_TRUE(s.present);
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 0}), s.found);
  MatchTerms(MATCH_PLAIN_TEXT, &s, "ONE|TWO|THREE", "THREE");
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 1}), s.found);
  // Plain text compares exact bytes: callers upper-case both sides.
  MatchTerms(MATCH_PLAIN_TEXT, &s, "ONE|TWO|THREE", "one");
  EXPECT_EQ(0, s.found[0]);
}

TEST(BooleanSearch, MessageTextIgnoresCaseAndEndsAtTheEndMark) {
  std::string text = std::string("Hello World, from the SYSOP") + MESSAGE_TEXT_END + "hidden tail";
  struct Case {
    const char *expression;
    int holds;
  } cases[] = {
      {"world", 1}, {"WORLD&sysop", 1}, {"hidden", 0}, {"SYSOP\x02", 0}, {"hello|hidden", 1}, {"tail&hello", 0},
  };
  for (const Case &c : cases) {
    TermState s;
    MatchTerms(MATCH_MESSAGE_TEXT, &s, c.expression, text);
    EXPECT_EQ(c.holds, EvaluateExpression(c.expression, &s)) << c.expression;
  }
}

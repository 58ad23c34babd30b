// The caller's character set: from the terminal type where it tells,
// else from the caller's answer to the box question.
#include <gtest/gtest.h>

#include "frontend/tarnd.h"

TEST(Charset, TerminalTypesThatTell) {
  const struct {
    const char *type, *charset;
  } cases[] = {
      {"XTERM", "utf8"},
      {"xterm-256color", "utf8"},
      {"SCREEN.xterm", "utf8"},
      {"linux", "utf8"},
      {"ANSI", "cp437"},
      {"syncterm", "cp437"},
      {"ANSI-BBS", "cp437"},
      {"VT100", ""},
      {"", ""},
      {"UNKNOWN", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(c.charset, CharsetOfTerminal(c.type)) << c.type;
}

TEST(Charset, TheAnswerToTheQuestion) {
  const struct {
    const char *typed, *charset;
  } cases[] = {{"1", "utf8"}, {"2", "cp437"}, {"\r", "cp437"}, {"x1", "utf8"}, {"", ""}, {"abc", ""}};
  for (const auto &c : cases) EXPECT_EQ(c.charset, CharsetAnswer(c.typed)) << c.typed;
  /* The question shows the box once in each character set. */
  std::string q = CharsetQuestion();
  EXPECT_NE(std::string::npos, q.find("\xE2\x94\x8C"));
  EXPECT_NE(std::string::npos, q.find("\xDA\xC4\xC4\xBF"));
}

// The More prompt: when it comes, what it offers, what the answers do.
#include "display/more.h"

#include <gtest/gtest.h>

#include "call/state.h"
#include "displayfixture.h"
#include "terminal/termstate.h"

class More : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Caller.User.SecurityLevel = 10;  // below the file commands
  }
  const std::string wipe = "\r" + std::string(75, ' ') + "\r";
};

TEST_F(More, ThePageIsFullTwoLinesBeforeItsEnd) {
  struct Case {
    int pageLength, lineCount, prompts;
  } cases[] = {
      {24, 21, 0}, {24, 22, 1}, {24, 30, 1}, {15, 12, 0}, {15, 13, 1}, {0, 500, 0},
  };
  for (const Case &c : cases) {
    Caller.User.PageLength = static_cast<uint8_t>(c.pageLength);
    Term.LineCount = c.lineCount;
    Type("Y");
    EXPECT_EQ(0, MorePrompt());
    EXPECT_EQ(c.prompts, Count(Sent(), "More:")) << c.pageLength << " " << c.lineCount;
    EXPECT_EQ(c.prompts || c.pageLength == 0 ? 0 : c.lineCount, Term.LineCount);
    FakeSerialTakeOutput();
    ResetCallerInput();
    FakeSerialReset();
  }
}

TEST_F(More, ContinuousOutputAndForcedPrompts) {
  Term.MoreOff = 1;
  Term.LineCount = 40;
  EXPECT_EQ(0, MorePrompt());
  EXPECT_EQ("", Sent());
  EXPECT_EQ(0, Term.LineCount);

  // $MORE$ asks at once, on the first line of a page, even with MoreOff.
  Term.ForceMore = 1;
  Type("\r");
  EXPECT_EQ(0, MorePrompt());
  EXPECT_EQ(1, Count(Sent(), "More:"));
  EXPECT_EQ(0, Term.ForceMore);
}

TEST_F(More, WhatThePromptOffers) {
  struct Case {
    int breakAllowed, offerRedisplay;
    const char *text;
  } cases[] = {
      {1, 1, "More: (Y)es, (N)o, (C)ontinuous, (R)edisplay? "},
      {1, 0, "More: (Y)es, (N)o, (C)ontinuous? "},
      {0, 0, "More: (Y)es, (C)ontinuous? "},
      {0, 1, "More: (Y)es, (C)ontinuous, (R)edisplay? "},
  };
  for (const Case &c : cases) {
    Term.BreakAllowed = c.breakAllowed;
    Term.OfferRedisplay = c.offerRedisplay;
    Term.ForceMore = 1;
    Type("Y");
    MorePrompt();
    EXPECT_EQ(std::string(c.text) + wipe, Sent());
  }
  // A colour caller sees it in yellow and goes on in white.
  Caller.TerminalType = TerminalKind::AnsiColour;
  Term.ForceMore = 1;
  Type("Y");
  MorePrompt();
  EXPECT_EQ("\x1b[33;1mMore: (Y)es, (C)ontinuous, (R)edisplay? \r\x1b[0K\x1b[37;1m", Sent());
}

TEST_F(More, TheAnswers) {
  struct Case {
    const char *key;
    int breakAllowed, offerRedisplay;
    int result, moreOff, redisplay, lineCount;
  } cases[] = {
      {"Y", 1, 1, 0, 0, 0, 0},  {"y", 1, 1, 0, 0, 0, 0},  {"\r", 1, 1, 0, 0, 0, 0}, {"Q", 1, 1, 0, 0, 0, 0},
      {"N", 1, 1, 1, 0, 0, 22}, {"n", 1, 0, 1, 0, 0, 22}, {"N", 0, 1, 0, 0, 0, 0},  // breaks off: N counts as Yes
      {"C", 1, 1, 0, 1, 0, 22}, {"c", 0, 0, 0, 1, 0, 22}, {"R", 1, 1, 0, 0, 1, 22}, {"r", 1, 1, 0, 0, 1, 22},
      {"R", 1, 0, 0, 0, 0, 0},                            // not offered: Yes
      {"F", 1, 1, 0, 0, 0, 0},  {"V", 1, 1, 0, 0, 0, 0},  // no file areas: Yes
  };
  for (const Case &c : cases) {
    Term.BreakAllowed = c.breakAllowed;
    Term.OfferRedisplay = c.offerRedisplay;
    Term.MoreOff = 0;
    Term.RedisplayRequested = 0;
    Term.LineCount = 22;
    Type(c.key);
    EXPECT_EQ(c.result, MorePrompt()) << c.key << c.breakAllowed << c.offerRedisplay;
    EXPECT_EQ(c.moreOff, Term.MoreOff) << c.key;
    EXPECT_EQ(c.redisplay, Term.RedisplayRequested) << c.key;
    EXPECT_EQ(c.lineCount, Term.LineCount) << c.key;
    // Every answer wipes the prompt, so the next line starts at the margin.
    std::string sent = Sent();
    EXPECT_EQ(wipe, sent.substr(sent.size() - wipe.size())) << c.key;
  }
}

/*
** more.cpp -- MorePrompt.  See more.h.
*/
#include "display/more.h"

#include <string>

#include "platform/text.h"
#include "session/state.h"
#include "terminal/input.h"
#include "terminal/output.h"

/* The width the prompt line is wiped with. */
static const int MORE_PROMPT_WIDTH = 75;

/* True when the page is not full yet and no prompt is due. */
static bool PageHasRoom() {
  if (SessionState.ForceMore) {
    SessionState.ForceMore = 0;
    return false;
  }
  int pageLength = SessionState.User.PageLength;
  if (pageLength == 0 || SessionState.MoreOff) {
    SessionState.LineCount = 0;
    return true;
  }
  return SessionState.LineCount + 2 < pageLength;
}

static std::string MorePromptText() {
  std::string text = "More: (Y)es";
  if (SessionState.BreakAllowed) text += ", (N)o";
  text += ", (C)ontinuous";
  if (SessionState.OfferRedisplay) text += ", (R)edisplay";
  return text + "? ";
}

/* Wipe the prompt and go back to white for the text that follows. */
static void EndPrompt() {
  ClearLine(MORE_PROMPT_WIDTH);
  SetColor(COLOR_WHITE);
}

int MorePrompt() {
  if (PageHasRoom()) return 0;
  SetColor(COLOR_YELLOW);
  Print(0, MorePromptText());
  char key = AsciiUpper(static_cast<char>(GetKey()));
  EndPrompt();
  if (key == 'N' && SessionState.BreakAllowed) return 1;
  if (key == 'C') {
    SessionState.MoreOff = 1;
    return 0;
  }
  if (key == 'R' && SessionState.OfferRedisplay) {
    SessionState.RedisplayRequested = 1;
    return 0;
  }
  SessionState.LineCount = 0;
  return 0;
}

/*
** more.cpp -- MorePrompt.  See more.h.
*/
#include "display/more.h"

#include <string>

#include "call/state.h"
#include "platform/text.h"
#include "records/config.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* The width the prompt line is wiped with. */
static const int MORE_PROMPT_WIDTH = 75;

/* True when the page is not full yet and no prompt is due. */
static bool PageHasRoom() {
  if (Term.ForceMore) {
    Term.ForceMore = 0;
    return false;
  }
  int pageLength = Caller.User.PageLength;
  if (pageLength == 0 || Term.MoreOff) {
    Term.LineCount = 0;
    return true;
  }
  return Term.LineCount + 2 < pageLength;
}

static void (*flagDialogue)(int) = nullptr;
static void (*viewDialogue)() = nullptr;

void SetMoreFileDialogues(void (*flag)(int), void (*view)()) {
  flagDialogue = flag;
  viewDialogue = view;
}

static bool OffersFlag() { return flagDialogue && Caller.User.SecurityLevel >= CommandLevel("FL"); }
static bool OffersView() { return viewDialogue && Caller.User.SecurityLevel >= CommandLevel("VI"); }

static std::string MorePromptText() {
  std::string text = "More: (Y)es";
  if (Term.BreakAllowed) text += ", (N)o";
  text += ", (C)ontinuous";
  if (OffersFlag()) text += ", (F)lag Files";
  if (OffersView()) text += ", (V)iew File";
  if (Term.OfferRedisplay) text += ", (R)edisplay";
  return text + "? ";
}

/* Wipe the prompt and go back to white for the text that follows. */
static void EndPrompt() {
  ClearLine(MORE_PROMPT_WIDTH);
  SetColor(COLOR_WHITE);
}

/* Show the prompt and take the answer, running the file dialogues the
** caller chose on the way (each is followed by the prompt again). */
static char MoreAnswer() {
  for (;;) {
    SetColor(COLOR_YELLOW);
    Print(0, MorePromptText());
    char key = AsciiUpper(static_cast<char>(GetKey()));
    if (key == 'F' && OffersFlag()) {
      flagDialogue(1);
      Term.WordCount = 0;
      continue;
    }
    if (key == 'V' && OffersView()) {
      ClearLine(MORE_PROMPT_WIDTH);
      Term.WordCount = 0;
      viewDialogue();
      continue;
    }
    return key;
  }
}

int MorePrompt() {
  if (PageHasRoom()) return 0;
  char key = MoreAnswer();
  EndPrompt();
  if (key == 'N' && Term.BreakAllowed) return 1;
  if (key == 'C') {
    Term.MoreOff = 1;
    return 0;
  }
  if (key == 'R' && Term.OfferRedisplay) {
    Term.RedisplayRequested = 1;
    return 0;
  }
  Term.LineCount = 0;
  return 0;
}

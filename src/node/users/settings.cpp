/*
** settings.cpp -- the field questions of registration and the settings
** commands.  See settings.h.
*/
#include "users/settings.h"

#include <string>

#include "platform/text.h"
#include "records/password.h"
#include "session/logon_pending.h"
#include "session/state.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"

/* ------------------------------------------------------ terminal type */

void AskTerminalType(int fromSettings) {
  SetColor(COLOR_GREEN);
  InputLine(3, 0, 0, "Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI", "N");
  char first = SessionState.InputBuffer.empty() ? 'N' : SessionState.InputBuffer[0];
  if (first == 'B' || first == 'b')
    SessionState.TerminalType = 1;
  else if (first == 'C' || first == 'c')
    SessionState.TerminalType = 2;
  else
    SessionState.TerminalType = 0;
}

/* ------------------------------------------------------- text fields */

/* Ask prompt with *field as the editable default until the answer is not
** empty; store it upper-cased. */
static void AskTextField(const char *prompt, int length, std::string *field) {
  for (;;) {
    SetColor(COLOR_YELLOW);
    InputLine(length, length, 1, prompt, *field);
    if (!SessionState.InputBuffer.empty()) break;
  }
  *field = UpperText(SessionState.InputBuffer.substr(0, static_cast<size_t>(length)));
}

void AskCityState() { AskTextField("     Enter Your City/State", CITY_STATE_LENGTH, &SessionState.User.CityState); }

void AskVoicePhone() { AskTextField("  Enter Your Voice Phone #", PHONE_LENGTH, &SessionState.User.VoicePhone); }

void AskDataPhone() { AskTextField("   Enter Your Data Phone #", PHONE_LENGTH, &SessionState.User.DataPhone); }

/* A whole date "MM/DD/YY" with a month of 1-12 and a day of 1-31: a date
** cut short ("1", "01/1") would never match a birthday and shows as
** garbage on the statistics screen. */
static bool IsWholeDate(const std::string &d) {
  if (d.size() != 8 || d[2] != '/' || d[5] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (d[i] < '0' || d[i] > '9') return false;
  int month = (d[0] - '0') * 10 + (d[1] - '0'), day = (d[3] - '0') * 10 + (d[4] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

void AskBirthDate() {
  SessionState.DateEntryMode = 1;
  for (;;) {
    std::string date = SessionState.User.BirthDate;
    AskTextField("     Enter Your Birth Date (MM/DD/YY)", BIRTH_DATE_LENGTH, &date);
    if (IsWholeDate(date)) {
      SessionState.User.BirthDate = date;
      break;
    }
  }
  SessionState.DateEntryMode = 0;
}

/* -------------------------------------------------------- page length */

/* The answer as a page length, or -1 when it is not a number (an answer
** of letters is no page length, not a request for continuous output). */
static int PageLengthOf(const std::string &answer) {
  if (answer.empty() || answer[0] < '0' || answer[0] > '9') return -1;
  int value = 0;
  for (size_t i = 0; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; i++) {
    value = value * 10 + (answer[i] - '0');
    if (value > 1000) value = 1000;
  }
  return value;
}

void AskPageLength(int hasLength) {
  std::string current = hasLength ? std::to_string(SessionState.User.PageLength) : "24";
  SetColor(COLOR_GREEN);
  InputLine(3, 3, 0, "Page Length: (15-255), (0=Continuous)", current);
  int length = PageLengthOf(SessionState.InputBuffer);
  if (length == 0 || (length >= 15 && length <= 255)) {
    SessionState.User.PageLength = static_cast<uint8_t>(length);
    SetColor(COLOR_CYAN);
    Print(1, "Page Length Set To " + std::to_string(length) + " ...");
    return;
  }
  SetColor(COLOR_RED);
  Print(1, "Invalid Page Length!");
}

/* ----------------------------------------------------------- password */

/* One answer without echo. */
static std::string AskHidden(const char *prompt) {
  SetColor(COLOR_YELLOW);
  SessionState.HideInput = 1;
  InputLine(PASSWORD_LENGTH, PASSWORD_LENGTH, 1, prompt, nullptr);
  SessionState.HideInput = 0;
  return SessionState.InputBuffer;
}

void ChangePassword(int mayAbort) {
  for (;;) {
    std::string first = AskHidden("   Enter Your New Password");
    if (first.empty()) {
      if (mayAbort) return;
      continue;
    }
    std::string second = AskHidden(" Re-Enter for Verification");
    ForgetAnswer();
    if (second.empty() || UpperText(first) != UpperText(second)) {
      SetColor(COLOR_RED);
      Print(1, "Passwords Do Not Match!");
      PrintNewlines(1);
      continue;
    }
    if (SetUserPassword(&SessionState.User, first) == 0) return;
    /* No hash could be made (no memory for it): the password is not
    ** stored in the clear instead. */
    SetColor(COLOR_RED);
    Print(1, "Sorry, the Password could not be Saved!");
    PrintNewlines(1);
    if (mayAbort) return;
  }
}

/* ------------------------------------------------ editor and protocol */

void AskFullScreenEditor() {
  SetColor(COLOR_RED);
  InputLine(1, 1, 0, "Use Full Screen Editor: (Y)es, (N)o, (A)sk", "A");
  char first = SessionState.InputBuffer.empty() ? 'A' : SessionState.InputBuffer[0];
  uint8_t &editor = SessionState.User.FullScreenEditor;
  if (first == 'Y' || first == 'y')
    editor = 1;
  else if (first == 'N' || first == 'n')
    editor = 2;
  else
    editor = 0;
}

void AskDefaultProtocol() {
  uint8_t &protocol = SessionState.User.DefaultProtocol;
  protocol = static_cast<uint8_t>(ChooseTransferProtocol("Default Transfer Protocol, (Enter)=no default"));
  SetColor(COLOR_RED);
  Print(1, "Default Protocol Set To (" + ProtocolLetter(protocol) + ").");
}

std::string ProtocolLetter(uint8_t protocol) {
  return protocol ? std::string(1, static_cast<char>(protocol)) : std::string();
}

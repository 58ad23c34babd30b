/*
** settings.cpp -- the field questions of registration and the settings
** commands.  See settings.h.
*/
#include "users/settings.h"

#include <string>

#include "call/state.h"
#include "platform/serial.h"
#include "platform/text.h"
#include "records/password.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

SettingsHookTable SettingsHooks;

/* ------------------------------------------------------ terminal type */

void AskTerminalType(int fromSettings) {
  SetColor(COLOR_GREEN);
  InputLine(3, 0, 0, "Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI", "N");
  char first = Term.InputBuffer.empty() ? 'N' : Term.InputBuffer[0];
  if (first == 'B' || first == 'b')
    Caller.TerminalType = TerminalKind::AnsiMono;
  else if (first == 'C' || first == 'c')
    Caller.TerminalType = TerminalKind::AnsiColour;
  else
    Caller.TerminalType = TerminalKind::NonAnsi;
}

void TerminalTypeCommand() {
  PrintNewlines(1);
  AskTerminalType(1);
  PrintNewlines(1);
}

/* ------------------------------------------------------- text fields */

/* Ask prompt with *field as the editable default until the answer is not
** empty; store it upper-cased. */
static void AskTextField(const char *prompt, int length, std::string *field) {
  for (;;) {
    SetColor(COLOR_YELLOW);
    InputLine(length, length, 1, prompt, *field);
    if (!Term.InputBuffer.empty()) break;
  }
  *field = UpperText(Term.InputBuffer.substr(0, static_cast<size_t>(length)));
}

void AskCityState() { AskTextField("     Enter Your City/State", CITY_STATE_LENGTH, &Caller.User.CityState); }

void AskVoicePhone() { AskTextField("  Enter Your Voice Phone #", PHONE_LENGTH, &Caller.User.VoicePhone); }

void AskDataPhone() { AskTextField("   Enter Your Data Phone #", PHONE_LENGTH, &Caller.User.DataPhone); }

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
  Term.DateEntryMode = 1;
  for (;;) {
    std::string date = Caller.User.BirthDate;
    AskTextField("     Enter Your Birth Date (MM/DD/YY)", BIRTH_DATE_LENGTH, &date);
    if (IsWholeDate(date)) {
      Caller.User.BirthDate = date;
      break;
    }
  }
  Term.DateEntryMode = 0;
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

int WindowPageLength() {
  int rows = CurrentCallerInfo().rows;
  return rows - 1 >= 15 && rows - 1 <= 255 ? rows - 1 : 24;
}

void AskPageLength(int hasLength) {
  std::string current = std::to_string(hasLength ? Caller.User.PageLength : WindowPageLength());
  SetColor(COLOR_GREEN);
  InputLine(3, 3, 0, "Page Length: (15-255), (0=Continuous)", current);
  int length = PageLengthOf(Term.InputBuffer);
  if (length == 0 || (length >= 15 && length <= 255)) {
    Caller.User.PageLength = static_cast<uint8_t>(length);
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
  Term.HideInput = 1;
  InputLine(PASSWORD_LENGTH, PASSWORD_LENGTH, 1, prompt, nullptr);
  Term.HideInput = 0;
  return Term.InputBuffer;
}

void ChangePassword(int mayAbort) { ChangePasswordOf(&Caller.User, mayAbort); }

void ChangePasswordOf(UserRecord *u, int mayAbort) {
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
    if (SetUserPassword(u, first) == 0) return;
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
  char first = Term.InputBuffer.empty() ? 'A' : Term.InputBuffer[0];
  uint8_t &editor = Caller.User.FullScreenEditor;
  if (first == 'Y' || first == 'y')
    editor = 1;
  else if (first == 'N' || first == 'n')
    editor = 2;
  else
    editor = 0;
}

void AskDefaultProtocol() {
  uint8_t &protocol = Caller.User.DefaultProtocol;
  protocol = static_cast<uint8_t>(
      SettingsHooks.ChooseTransferProtocol("Default Transfer Protocol, (Enter)=no default"));
  SetColor(COLOR_RED);
  Print(1, DefaultProtocolText(protocol));
}

std::string DefaultProtocolText(uint8_t protocol) {
  return protocol ? "Default Protocol Set To (" + ProtocolLetter(protocol) + ")." : "No Default Protocol Set.";
}

std::string ProtocolLetter(uint8_t protocol) {
  return protocol ? std::string(1, static_cast<char>(protocol)) : std::string();
}

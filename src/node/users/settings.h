/*
** settings.h -- the questions for single fields of the caller's record,
** shared by new-user registration and the settings commands.
**
** Each works on the in-memory record (Caller.User) and returns when
** it has stored a valid value, or left the field as it was after saying
** why; the record reaches the user file when the caller of these saves it.
** The password is only ever stored hashed (records/password.h).
*/
#ifndef TARN_NODE_USERS_SETTINGS_H
#define TARN_NODE_USERS_SETTINGS_H

#include <cstdint>
#include <string>

#include "records/user_record.h"

/* Ask the terminal type: B gives black-and-white ANSI (1), C colour ANSI
** (2), anything else non-ANSI (0); it applies to all following output.
** fromSettings is clear for the logon form, which goes on to read the
** suffix of the answer (still in InputBuffer and InputWords). */
void AskTerminalType(int fromSettings);

/* C: the terminal type asked again, between blank lines. */
void TerminalTypeCommand();

/* The text fields: asked with the current value as the editable default
** until the answer is not empty; stored upper-cased. */
void AskCityState();
void AskVoicePhone();
void AskDataPhone();
void AskBirthDate(); /* in the date-entry mode: MM/DD/YY */

/* Page length 0 (continuous) or 15-255.  hasLength offers the current
** length as the default, else "24".  Anything else is refused with
** "Invalid Page Length!" and the length stays. */
void AskPageLength(int hasLength);

/* The page length of a caller who has not chosen one: the rows of the
** window his terminal reported, less the prompt's line, else 24. */
int WindowPageLength();

/* A new password, asked twice without echo and stored hashed.  With
** mayAbort set an empty first answer leaves the password unchanged;
** without it the question repeats. */
void ChangePassword(int mayAbort);

/* The same for any record: the sysop's quick user edit gives a caller a
** new password this way. */
void ChangePasswordOf(UserRecord *u, int mayAbort);

/* "Use Full Screen Editor: (Y)es, (N)o, (A)sk" (default A): Y stores 1,
** N 2, anything else 0 (ask each time). */
void AskFullScreenEditor();

/* The default transfer protocol from the file feature's chooser; Enter
** leaves no default (0).  Says what the default is now
** (DefaultProtocolText). */
void AskDefaultProtocol();

/* "Default Protocol Set To (%c)." with the letter, or "No Default
** Protocol Set." for none: never empty brackets. */
std::string DefaultProtocolText(uint8_t protocol);

/* A default protocol as it is shown: its letter, or nothing for none (a
** text cut at a zero byte would end the line there). */
std::string ProtocolLetter(uint8_t protocol);

/* Lengths of the text fields. */
constexpr int CITY_STATE_LENGTH = 20;
constexpr int PHONE_LENGTH = 13;
constexpr int BIRTH_DATE_LENGTH = 8;
constexpr int PASSWORD_LENGTH = 20;

/* The transfer protocol menu belongs to the file feature, above this
** one: start-up installs it here (InstallHooks).  Until then no protocol
** is chosen (0). */
struct SettingsHookTable {
  char (*ChooseTransferProtocol)(const std::string &prompt) = [](const std::string &) { return '\0'; };
};

extern SettingsHookTable SettingsHooks;

#endif

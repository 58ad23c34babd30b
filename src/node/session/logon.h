/*
** logon.h -- logon: from the minimum-speed check to the first command
** prompt, and new-user registration.
**
** Invariants:
**   1. Every refusal ends the call through EndCall reason 0.  Refusals
**      before the caller's record is known write no record; refusals after
**      it close out (time check, minutes used, SaveUser) first, except the
**      password failure, which leaves the record untouched.
**   2. Nothing of a call reaches a user record before its password has
**      been given: RecordNumber stays -1 while the password is asked, so a
**      caller who only knows a name cannot change that caller's record
**      (not even his minutes, by hanging up at the password prompt).
**   3. Passwords are compared and stored only through records/password.h;
**      a clear-text password left by another tool is rewritten hashed as
**      soon as its owner has given it.
*/
#ifndef TARN_NODE_SESSION_LOGON_H
#define TARN_NODE_SESSION_LOGON_H

#include <string>

/* The logon of a connected (or local) caller; hands over to the command
** dispatcher and never returns. */
[[noreturn]] void Logon();

/* The start of a call: the values of the call's state that a call starts
** with. */
void ResetSession();

/* ---- the steps, in their order ---------------------------------------- */

/* Refuse a connection slower than MinimumBps. */
void CheckMinimumSpeed();

/* Form feed, bell, and the two lines that say who the system is. */
void ConnectionBanner();

/* The terminal type with its suffixes (= node password, Q quick logon) and
** the welcome file. */
void TerminalAndWelcome();

/* The name prompt until a name is accepted; at most 6 prompts per logon
** (NameAttempts), then the call ends. */
void AskUserName();

/* Ask for a password, tries times: against NodePassword when nodePassword
** is set, else against the caller's record.  1 when it was given. */
int AskPassword(int tries, int nodePassword);

/* Three wrong passwords: the offer of a message to the sysop, then the
** call ends with the record left as it was. */
[[noreturn]] void PasswordFailure();

/* The security level's logon file: 1 when there was none, 0 when shown. */
int ShowSecurityLogonFile();

/* The caller's name into the own node record once he has proved it (his
** password, or his registration); the call ends with "... is Logged Onto
** Another Node!" when another running node shows the name, and nothing
** of the record is written back. */
void ClaimNameOrRefuse();

/* From the identified caller to the command dispatcher (the name claimed
** first). */
[[noreturn]] void LogonSequence();

/* New-user registration: 1 when the caller rejected his name (the name is
** asked again), 0 when he is registered.  Refusals end the call inside. */
int NewUserRegistration();

/* The terminal text of the logon line: "Non", "B&W", "Color" or "7E1". */
std::string TerminalText();

#endif

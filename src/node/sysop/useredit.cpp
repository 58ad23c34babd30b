/*
** useredit.cpp -- 9, the sysop's quick user editor.  See useredit.h.
**
** The editor works on a copy of the record as it read it (before) and
** the sysop's answers (edited).  Saving locks the record, reads it again
** and carries in only the fields the sysop changed (MergeUserChanges): a
** node where that caller is on line may have written his time or his
** last-read pointers meanwhile, and those stay.  That node's own save
** works the same way round, so it keeps the sysop's fields and takes them
** on.
*/
#include "sysop/useredit.h"

#include <string>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "conference/scan.h"
#include "platform/text.h"
#include "records/user_record.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/settings.h"
#include "users/userfile.h"

static const int MAX_LEVEL = 255;
static const int MAX_COUNT = 32767;

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* ------------------------------------------------------- finding one */

/* A record number typed as digits, or a name looked up in the index;
** -1 when neither names a record of the user file. */
static int32_t FindUserByNameOrNumber(const std::string &answer) {
  bool digits = answer.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return FindUser(UpperText(answer));
  if (answer.size() > 7) return -1;
  int32_t n = static_cast<int32_t>(LeadingNumber(answer));
  return n < UserRecordCount(&DataFiles.UserFile) ? n : -1;
}

/* The user named on the command line (9 JOHN SMITH, 9 12), or asked. */
static std::string UserToEdit() {
  std::string answer;
  for (int w = 1; w < Term.WordCount; w++) answer += (answer.empty() ? "" : " ") + Term.InputWords[w];
  if (!answer.empty()) return answer;
  PrintNewlines(1);
  SetColor(COLOR_YELLOW);
  InputLine(25, 25, 0, "User Name or Record Number, (Enter)=none", nullptr);
  return Term.InputBuffer;
}

/* ---------------------------------------------------------- showing */

/* The conferences whose bit is set, as numbers. */
static std::string ConferenceList(const ConferenceMap &map) {
  std::string list;
  for (int c = 0; c < CONFERENCE_COUNT; c++)
    if (ConferenceMapBitSet(map, c)) list += (list.empty() ? "" : " ") + std::to_string(c);
  return list.empty() ? "None" : list;
}

static void ShowUser(int32_t n, const UserRecord &u) {
  PrintNewlines(1);
  Say(COLOR_YELLOW, 0, "Record #" + std::to_string(n) + "  " + u.FullName);
  Say(COLOR_RED, 1, u.SecurityLevel < 1 ? "  (Locked Out)" : "");
  Say(COLOR_GREEN, 1, "City/State  : " + u.CityState);
  Say(COLOR_GREEN, 1,
      "Security    : " + PaddedTo(std::to_string(u.SecurityLevel), 7) + "Expires: " + PaddedTo(u.ExpireDate, 10) +
          "Expired Level: " + std::to_string(u.ExpiredSecurity));
  Say(COLOR_GREEN, 1,
      "Times On    : " + PaddedTo(std::to_string(u.TimesOn), 7) + "Last On: " + u.LastDateOn + " " + u.LastTimeOn);
  Say(COLOR_GREEN, 1,
      "Mins Today  : " + PaddedTo(std::to_string(u.MinutesUsedToday), 7) +
          "Time Bank: " + std::to_string(u.TimeBankMinutes));
  Say(COLOR_GREEN, 1,
      "Uploads     : " + PaddedTo(std::to_string(u.UploadCount), 7) + "Downloads: " + std::to_string(u.DownloadCount) +
          "   Upload K: " + std::to_string(static_cast<long long>(u.UploadKTotal / 1024)) +
          "  Download K: " + std::to_string(static_cast<long long>(u.DownloadKTotal / 1024)));
  Say(COLOR_GREEN, 1, "Conferences : " + ConferenceList(u.RegisteredMap));
  Say(COLOR_GREEN, 2, "Comment     : " + u.SysopComment);
}

/* ---------------------------------------------------------- editing */

/* A text field, its value the default; Enter keeps it. */
static void EditText(const char *prompt, size_t width, std::string *value) {
  SetColor(COLOR_YELLOW);
  InputLine(static_cast<int>(width), static_cast<int>(width), 0, prompt, *value);
  if (Term.WordCount > 0) *value = Term.InputBuffer;
}

/* A number from 0 to max; Enter keeps it, an answer that is no number
** is told and changes nothing. */
static void EditNumber(const char *prompt, int max, int16_t *value) {
  SetColor(COLOR_YELLOW);
  InputLine(5, 5, 0, prompt, std::to_string(*value));
  if (Term.WordCount == 0) return;
  bool digits = false;
  long v = LeadingNumber(Term.InputBuffer, &digits);
  if (!digits || v < 0) {
    Say(COLOR_RED, 1, "Not a Number, Kept " + std::to_string(*value) + ".");
    return;
  }
  *value = static_cast<int16_t>(v > max ? max : v);
}

/* "MM/DD/YY" with digits where they belong, months 1-12 and days 1-31,
** or "00/00/00" for never. */
static bool SoundDate(const std::string &d) {
  if (d.size() != 8 || d[2] != '/' || d[5] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (d[i] < '0' || d[i] > '9') return false;
  if (d == "00/00/00") return true;
  int month = (d[0] - '0') * 10 + d[1] - '0', day = (d[3] - '0') * 10 + d[4] - '0';
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

static void EditExpiration(std::string *date) {
  SetColor(COLOR_YELLOW);
  InputLine(8, 8, 0, "Expiration Date (MM/DD/YY, 00/00/00=never)", *date);
  if (Term.WordCount == 0) return;
  if (SoundDate(Term.InputBuffer))
    *date = Term.InputBuffer;
  else
    Say(COLOR_RED, 1, "Invalid Date, Kept " + *date + ".");
}

static void EditRegistrations(UserRecord *u) {
  AskYesNo("Change Conference Registrations", "N");
  if (!Term.AnsweredYes) return;
  std::string flags;
  UnpackFlags(u->RegisteredMap, &flags);
  EditRegistrationRows(&flags);
  PackFlags(flags, &u->RegisteredMap);
}

static void EditPassword(UserRecord *u) {
  SetColor(COLOR_YELLOW);
  AskYesNo("Give a New Password", "N");
  if (Term.AnsweredYes) ChangePasswordOf(u, 1);
}

static void EditFields(UserRecord *u) {
  EditText("City/State", 20, &u->CityState);
  EditNumber("Security Level (0=locked out)", MAX_LEVEL, &u->SecurityLevel);
  EditExpiration(&u->ExpireDate);
  EditNumber("Expired Security Level", MAX_LEVEL, &u->ExpiredSecurity);
  EditNumber("Minutes Used Today", MAX_COUNT, &u->MinutesUsedToday);
  EditNumber("Time Bank Minutes", MAX_COUNT, &u->TimeBankMinutes);
  EditNumber("Uploads", MAX_COUNT, &u->UploadCount);
  EditNumber("Downloads", MAX_COUNT, &u->DownloadCount);
  EditText("Comment", 60, &u->SysopComment);
  EditRegistrations(u);
  EditPassword(u);
}

/* ----------------------------------------------------------- saving */

enum StoreResult { STORED, STORE_BUSY, STORE_GONE, STORE_FAILED };

/* Under the record lock: the record as it is now, with the sysop's
** changes (edited against before) carried in. */
static StoreResult StoreUserEdit(int32_t n, const UserRecord &before, const UserRecord &edited) {
  if (LockUserRecord(&DataFiles.UserFile, n) != 0) return STORE_BUSY;
  StoreResult result = STORED;
  UserRecord stored;
  if (ReadUser(n, &stored) != 0 || stored.FullName != before.FullName) {
    result = STORE_GONE;
  } else {
    MergeUserChanges(before, edited, &stored);
    if (WriteUser(n, stored) != 0) result = STORE_FAILED;
  }
  UnlockUserRecord(&DataFiles.UserFile, n);
  return result;
}

static void TellStored(StoreResult result, int32_t n) {
  switch (result) {
    case STORED: Say(COLOR_GREEN, 1, "Record #" + std::to_string(n) + " Saved."); break;
    case STORE_BUSY: Say(COLOR_RED, 1, "The User Record is Busy, Nothing Saved!  Try Again."); break;
    case STORE_GONE: Say(COLOR_RED, 1, "The User Record has Changed Hands, Nothing Saved!"); break;
    case STORE_FAILED: Say(COLOR_RED, 1, "Sorry, the User File cannot be Written!"); break;
  }
}

int QuickUserEditor() {
  std::string answer = UserToEdit();
  if (answer.empty()) return 1;
  int32_t n = FindUserByNameOrNumber(answer);
  bool own = n >= 0 && n == Caller.RecordNumber;
  /* The sysop's own record: what the call has changed goes in first, so
  ** that the editor shows it and the session takes the edit back. */
  if (own) SaveUser();
  UserRecord before;
  if (n < 0 || ReadUser(n, &before) != 0 || before.FullName.empty()) {
    PrintNewlines(1);
    Say(COLOR_RED, 2, "User Not Found!");
    return 1;
  }
  LogCaller(0, "Quick User Edit: " + before.FullName);
  ShowUser(n, before);
  UserRecord edited = before;
  EditFields(&edited);
  PrintNewlines(1);
  if (SameUserRecord(edited, before)) {
    Say(COLOR_GREEN, 1, "No Changes.");
    return 1;
  }
  SetColor(COLOR_YELLOW);
  AskYesNo("Save Changes", "Y");
  if (Term.AnsweredNo) {
    Say(COLOR_GREEN, 1, "Nothing Saved.");
    return 1;
  }
  StoreResult result = StoreUserEdit(n, before, edited);
  TellStored(result, n);
  if (result == STORED && own) TakeStoredRecord();
  return 1;
}

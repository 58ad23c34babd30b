/*
** doors.cpp -- OpenDoor, FindDoorByName and the commands that reach them.
** See doors.h.
*/
#include "doors/doors.h"

#include <cctype>
#include <vector>

#include "conference/conference.h"
#include "display/displayfile.h"
#include "doors/doorfile.h"
#include "doors/external.h"
#include "platform/files.h"
#include "records/door_record.h"
#include "session/callerlog.h"
#include "session/commands_pending.h"
#include "session/logon.h"
#include "session/logon_pending.h"
#include "session/state.h"
#include "startup/config.h"
#include "startup/fatal.h"
#include "terminal/console.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/serial.h"
#include "users/userfile.h"

/* Records read at a time by the name search (39,984 bytes). */
static const size_t DOOR_SEARCH_RECORDS = 408;

/* DoorsEntered stops here. */
static const int16_t DOORS_ENTERED_MAX = 32767;

static std::string UpperCase(std::string s) {
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

static void Refuse(const std::string &text) {
  SetColor(COLOR_RED);
  Print(2, text);
}

/* ------------------------------------------------- the door data file */

int32_t FindDoorByName(DosFile *doorFile, const std::string &text) {
  std::string wanted = UpperCase(text);
  std::vector<uint8_t> chunk(DOOR_SEARCH_RECORDS * DOOR_RECORD_SIZE);
  int64_t offset = 0;
  int32_t number = 0;
  for (;;) {
    long got = FileReadAt(doorFile, offset, chunk.data(), chunk.size());
    if (got <= 0) return 0;
    size_t records = static_cast<size_t>(got) / DOOR_RECORD_SIZE;
    for (size_t i = 0; i < records; i++) {
      DoorRecord r;
      DecodeDoorRecord(&chunk[i * DOOR_RECORD_SIZE], &r);
      number++;
      if (UpperCase(r.Name).find(wanted) != std::string::npos) return number;
    }
    if (records < DOOR_SEARCH_RECORDS) return 0; /* the end (a cut record is no door) */
    offset += static_cast<int64_t>(records * DOOR_RECORD_SIZE);
  }
}

/* Open the door data file for reading; a file that is there but cannot be
** read is fatal. */
static void OpenDoorFile(const std::string &path, DosFile *f) {
  if (FileOpen(f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    FatalError("Cannot Open Door Data File");
}

/* The number of doors in the file, or -1 when there is no file. */
static int32_t DoorCount(const std::string &path) {
  if (path.empty() || !FileExists(path)) return -1;
  DosFile f;
  OpenDoorFile(path, &f);
  int64_t length = FileLength(&f);
  FileClose(&f);
  return length > 0 ? static_cast<int32_t>(length / static_cast<int64_t>(DOOR_RECORD_SIZE)) : 0;
}

/* The decimal number at the start of text (blanks, a sign, digits); 0
** without digits, past any door when too large. */
static int32_t LeadingNumber(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') i++;
  int sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  int64_t n = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); i++) {
    n = n * 10 + (text[i] - '0');
    if (n > INT32_MAX) return sign > 0 ? INT32_MAX : INT32_MIN;
  }
  return static_cast<int32_t>(sign * n);
}

static bool IsLetter(const std::string &s, size_t i) {
  return i < s.size() && isalpha(static_cast<unsigned char>(s[i]));
}

/* ---------------------------------------------------------- the checks */

/* The level and the password; false (refusal shown and logged) when the
** caller may not open the door. */
static bool MayOpen(const DoorRecord &door) {
  bool ok = door.Security <= SessionState.User.SecurityLevel;
  if (ok && !door.Password.empty()) ok = AskClearPassword(door.Password) == 1;
  if (ok) return true;
  std::string refusal = "Insufficient Security to Open Door # " + std::to_string(SessionState.DoorNumber) + "!";
  SetColor(COLOR_RED);
  LogCaller(0, refusal);
  Print(2, refusal);
  return false;
}

/* -------------------------------------------------------- the opening */

/* Steps 7-13 of an opening: the files, the count, the node record, the
** program, and the return. */
static void StartDoor(const DoorRecord &door) {
  SessionValues &s = SessionState;
  SetColor(COLOR_RED);
  Print(0, "Loading " + door.Name + " ...");
  SetColor(COLOR_WHITE);
  LogCaller(0, "Door Opened: " + door.Name);
  if (WriteDoorInfoFile() != 0) {
    ReportNotStarted(DOOR_FILE_NAME);
    return;
  }
  if (WriteRunDoorBatch("CONVERT " + door.ConverterArgument + "\n" + door.CommandLine + "\n") != 0) {
    FileDelete(DOOR_FILE_NAME);
    ReportNotStarted(RUN_DOOR_FILE_NAME);
    return;
  }
  if (s.User.DoorsEntered < DOORS_ENTERED_MAX) s.User.DoorsEntered++;
  SaveUser();
  MarkNodeAway('g', door.Name);
  RunDoorBatch(SystemConfig.ShellToDoors);
  ReturnFromExternal();
}

/* The door the caller names: from the command line, or asked for.  False
** when there is nothing more to do (the caller pressed Enter, or named no
** door: answered here); otherwise *number is the number he gave, which may
** be out of range. */
static bool ChooseDoor(const std::string &path, int32_t count, int32_t *number) {
  SessionValues &s = SessionState;
  std::string argument;
  if (s.WordCount > 1) {
    argument = JoinArgumentOf(s.InputBuffer);
  } else {
    SetColor(COLOR_GREEN);
    InputLine(20, 20, 0, "Open Door: (1-" + std::to_string(count) + "), (Door Name), (Enter)=abort", nullptr);
    if (s.InputBuffer.empty()) {
      PrintNewlines(1);
      return false;
    }
    argument = s.InputBuffer;
  }
  if (!IsLetter(argument, 0) && !IsLetter(argument, 1)) {
    *number = LeadingNumber(argument);
    return true;
  }
  DosFile f;
  OpenDoorFile(path, &f);
  *number = FindDoorByName(&f, argument);
  FileClose(&f);
  if (*number != 0) return true;
  Refuse("Invalid Door Name!");
  return false;
}

void OpenDoor(int32_t number, bool skipChecks) {
  SessionValues &s = SessionState;
  const std::string path = s.CurrentConferenceRecord.DoorDataFile;
  if (number == 0 && s.WordCount < 2) {
    PrintNewlines(1);
    DisplayFile(s.CurrentConferenceRecord.DoorMenuFile);
    PrintNewlines(1);
  }
  int32_t count = DoorCount(path);
  if (count <= 0) {
    if (number == 0) Refuse(count < 0 ? "Sorry, no Doors are Available" : "Sorry, no Doors are Available!");
    return;
  }
  s.DoorNumber = number;
  if (number == 0 && !ChooseDoor(path, count, &s.DoorNumber)) return;
  if (s.DoorNumber < 1 || s.DoorNumber > count) {
    if (number == 0) Refuse("Invalid Door Number!");
    return;
  }
  PrintNewlines(1);
  DosFile f;
  OpenDoorFile(path, &f);
  uint8_t raw[DOOR_RECORD_SIZE];
  int64_t at = static_cast<int64_t>(s.DoorNumber - 1) * static_cast<int64_t>(DOOR_RECORD_SIZE);
  long got = FileReadAt(&f, at, raw, sizeof raw);
  FileClose(&f);
  if (got != static_cast<long>(sizeof raw)) return; /* the file shrank meanwhile */
  DoorRecord door;
  DecodeDoorRecord(raw, &door);
  if (!skipChecks && !MayOpen(door)) return;
  StartDoor(door);
}

/* --------------------------------------------------- the hooks served */

int CommandDoors() {
  OpenDoor(0, false);
  return 1;
}

int CommandDoorByName(const std::string &line) {
  SessionValues &s = SessionState;
  if (s.User.SecurityLevel < CommandLevel("DO")) return 0;
  const std::string &path = s.CurrentConferenceRecord.DoorDataFile;
  if (path.empty() || !FileExists(path)) return 0;
  DosFile f;
  if (FileOpen(&f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0) return 0;
  int32_t number = FindDoorByName(&f, line);
  FileClose(&f);
  if (number == 0) return 0;
  OpenDoor(number, false);
  return 1;
}

void RunLogonDoor(int door) { OpenDoor(door, true); }

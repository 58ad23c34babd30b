/*
** doors.cpp -- OpenDoor, FindDoorByName and the commands that reach them.
** See doors.h.
*/
#include "doors/doors.h"

#include <memory>
#include <new>

#include "call/callerlog.h"
#include "call/fatal.h"
#include "call/state.h"
#include "conference/conference.h"
#include "display/displayfile.h"
#include "doors/external.h"
#include "platform/files.h"
#include "platform/text.h"
#include "records/config.h"
#include "records/door_record.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

DoorState Doors;

/* Records read at a time by the name search (39,984 bytes). */
static const size_t DOOR_SEARCH_RECORDS = 408;

/* DoorsEntered stops here. */
static const int16_t DOORS_ENTERED_MAX = 32767;

static void Refuse(const std::string &text) {
  SetColor(COLOR_RED);
  Print(2, text);
}

/* ------------------------------------------------- the door data file */

int32_t FindDoorByName(DosFile *doorFile, const std::string &text) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[DOOR_SEARCH_RECORDS * DOOR_RECORD_SIZE]);
  if (!buffer) FatalError("Unable to Allocate Search Buffer");
  int64_t n = FindRecordByName(doorFile, DOOR_RECORD_SIZE, DoorRecordOffset::Name, DoorRecordWidth::Name, buffer.get(),
                               DOOR_SEARCH_RECORDS, text);
  if (n < 0) return 0;
  return n >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(n + 1);
}

/* The door data file, open for one opening and closed on every way out
** (the call may end at any question). */
namespace {
struct OpenDoorData {
  DosFile file;
  ~OpenDoorData() { FileClose(&file); }
};
}  // namespace

/* Open the door data file for reading: 0, or -1 when there is none (no
** name, no such file).  A file that is there but cannot be read is
** fatal. */
static int OpenDoorFile(const std::string &path, DosFile *f) {
  if (path.empty()) return -1;
  if (FileOpen(f, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) == 0) return 0;
  if (!FileExists(path)) return -1;
  FatalError("Cannot Open Door Data File");
}

/* The number of doors in the open file. */
static int32_t DoorCount(DosFile *f) {
  int64_t n = WholeRecords(f, DOOR_RECORD_SIZE);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

static bool IsLetter(const std::string &s, size_t i) { return i < s.size() && IsAsciiLetter(s[i]); }

/* ---------------------------------------------------------- the checks */

/* The level and the password; false (refusal shown and logged) when the
** caller may not open the door. */
static bool MayOpen(const DoorRecord &door) {
  bool ok = door.Security <= Caller.User.SecurityLevel;
  if (ok && !door.Password.empty()) ok = AskClearPassword(door.Password) == 1;
  if (ok) return true;
  std::string refusal = "Insufficient Security to Open Door # " + std::to_string(Doors.DoorNumber) + "!";
  SetColor(COLOR_RED);
  LogCaller(0, refusal);
  Print(2, refusal);
  return false;
}

/* -------------------------------------------------------- the opening */

/* Steps 7-13 of an opening: the files, the count, the node record, the
** program, and the return. */
static void StartDoor(const DoorRecord &door) {
  SetColor(COLOR_RED);
  Print(0, "Loading " + door.Name + " ...");
  SetColor(COLOR_WHITE);
  LogCaller(0, "Door Opened: " + door.Name);
  if (PrepareExternal("CONVERT " + door.ConverterArgument + "\n" + door.CommandLine + "\n") != 0) return;
  int16_t &entered = Caller.User.DoorsEntered;
  if (entered < DOORS_ENTERED_MAX) entered++;
  RunExternal('g', door.Name, SystemConfig.ShellToDoors);
}

/* The door the caller names: from the command line, or asked for.  False
** when there is nothing more to do (the caller pressed Enter, or named no
** door: answered here); otherwise *number is the number he gave, which may
** be out of range. */
static bool ChooseDoor(DosFile *doors, int32_t count, int32_t *number) {
  std::string argument;
  if (Term.WordCount > 1) {
    argument = JoinArgumentOf(Term.InputBuffer);
  } else {
    SetColor(COLOR_GREEN);
    InputLine(20, 20, 0, "Open Door: (1-" + std::to_string(count) + "), (Door Name), (Enter)=abort", nullptr);
    if (Term.InputBuffer.empty()) {
      PrintNewlines(1);
      return false;
    }
    argument = Term.InputBuffer;
  }
  if (!IsLetter(argument, 0) && !IsLetter(argument, 1)) {
    *number = static_cast<int32_t>(LeadingNumber(argument)); /* past any door when too large */
    return true;
  }
  *number = FindDoorByName(doors, argument);
  if (*number != 0) return true;
  Refuse("Invalid Door Name!");
  return false;
}

/* An opening with the door data file open: the count, the choice, the
** record (the file is closed once it is read), the checks, the start. */
static void OpenDoorIn(DosFile *doors, int32_t number, bool skipChecks) {
  int32_t count = DoorCount(doors);
  if (count == 0) {
    if (number == 0) Refuse("Sorry, no Doors are Available!");
    return;
  }
  Doors.DoorNumber = number;
  if (number == 0 && !ChooseDoor(doors, count, &Doors.DoorNumber)) return;
  if (Doors.DoorNumber < 1 || Doors.DoorNumber > count) {
    if (number == 0) Refuse("Invalid Door Number!");
    return;
  }
  PrintNewlines(1);
  uint8_t raw[DOOR_RECORD_SIZE];
  int got = ReadRecordAt(doors, Doors.DoorNumber - 1, raw, sizeof raw);
  FileClose(doors);
  if (got != 0) return; /* the file shrank meanwhile */
  DoorRecord door;
  DecodeDoorRecord(raw, &door);
  if (!skipChecks && !MayOpen(door)) return;
  StartDoor(door);
}

void OpenDoor(int32_t number, bool skipChecks) {
  if (number == 0 && Term.WordCount < 2) {
    PrintNewlines(1);
    DisplayFile(Conference.CurrentConferenceRecord.DoorMenuFile);
    PrintNewlines(1);
  }
  OpenDoorData doors;
  if (OpenDoorFile(Conference.CurrentConferenceRecord.DoorDataFile, &doors.file) != 0) {
    if (number == 0) Refuse("Sorry, no Doors are Available");
    return;
  }
  OpenDoorIn(&doors.file, number, skipChecks);
}

/* --------------------------------------------------- the hooks served */

int CommandDoors() {
  OpenDoor(0, false);
  return 1;
}

int CommandDoorByName(const std::string &line) {
  if (Caller.User.SecurityLevel < CommandLevel("DO")) return 0;
  const std::string &path = Conference.CurrentConferenceRecord.DoorDataFile;
  OpenDoorData doors;
  if (path.empty() || FileOpen(&doors.file, path, FileAccess::Read, FileShare::DenyNone, FILE_OPEN_EXISTING) != 0)
    return 0;
  int32_t number = FindDoorByName(&doors.file, line);
  if (number == 0) return 0;
  OpenDoorIn(&doors.file, number, false);
  return 1;
}

void RunLogonDoor(int door) { OpenDoor(door, true); }

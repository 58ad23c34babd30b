/*
** doorfixture.h -- a caller at the main menu of a system with doors, for
** the door, TARN.SYS and remote DOS tests.
**
** JOHN SMITH (record 0, level 20) is logged on at 2400 bps on a non-ANSI
** terminal, an expert (no menus, no pauses), in the main board, whose
** door data file DOORS.DAT and door list DOORS are in the node's
** directory.  The node's directory holds a CONVERT that does nothing, as
** the set-up tool writes it, and is the node's home.  Doors run in exit
** mode unless a test says otherwise (nothing is started then).
*/
#ifndef TARN_TESTS_NODE_DOORS_FIXTURE_H
#define TARN_TESTS_NODE_DOORS_FIXTURE_H

#include <sys/stat.h>

#include <string>
#include <vector>

#include "../session/callfixture.h"
#include "call/home.h"
#include "call/state.h"
#include "conference/conference.h"
#include "multinode/noderecord.h"
#include "platform/files.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/door_info.h"
#include "records/door_record.h"
#include "session/dispatcher.h"
#include "startup/startup.h"
#include "users/userfile.h"

class DoorTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    HomeDirectory = dir->path();
    SystemConfig.ShellToDoors = 0;
    SystemConfig.ShellToRemoteDos = 0;
    SystemConfig.BbsName = "Tarnwick Test BBS";
    SystemConfig.SysopName = "THE SYSOP";
    SystemConfig.FossilPort = 1;

    ConferenceRecord c;
    c.Name = "Main Board";
    c.MessageBasePrefix = "MSGS/CONF0";
    c.DoorDataFile = "DOORS.DAT";
    c.DoorMenuFile = "DOORS";
    uint8_t raw[CONFERENCE_RECORD_SIZE];
    EncodeConferenceRecord(c, raw);
    dir->Write("MSGS/.keep", "");
    dir->Write("CNAMES.DAT", std::string(reinterpret_cast<const char *>(raw), sizeof raw));
    dir->Write("DOORS", "The doors of the Main Board\r\n");
    dir->Write("CONVERT", "#!/bin/sh\nexit 0\n");
    chmod((dir->path() + "/CONVERT").c_str(), 0755);
    WriteLimits({{20, 60}, {50, 60}});
    UserRecord u = StandardUser();
    u.LastFileScan = "12/01/91";
    Caller.RecordNumber = StoreUser(u);
    ASSERT_EQ(0, LoadUser());
    Caller.UserNameMixed = "John Smith";
    Caller.FirstNameMixed = "John";
    Caller.LoggedOn = Caller.Identified = Caller.FullyLoggedOn = 1;
    CallTime.AllowedSeconds = 3600;
    Caller.PreviousDateOn = "12/13/91";
    Caller.PreviousTimeOn = "20:15";
    Caller.LogonLastFileScan = "12/01/91";
    Connection.ConnectText = "2400";
    Caller.User.ExpertMode = 1;
    ASSERT_EQ(0, OpenConference(0));
  }

  /* A door as the set-up tool writes it. */
  static DoorRecord Door(const std::string &name, const std::string &command, int security = 0,
                         const std::string &password = "", const std::string &converter = "") {
    DoorRecord r;
    r.Name = name;
    r.CommandLine = command;
    r.Security = static_cast<int16_t>(security);
    r.Password = password;
    r.ConverterArgument = converter;
    return r;
  }
  void WriteDoors(const std::vector<DoorRecord> &doors) {
    std::string bytes;
    for (const DoorRecord &d : doors) {
      uint8_t raw[DOOR_RECORD_SIZE];
      EncodeDoorRecord(d, raw);
      bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    dir->Write("DOORS.DAT", bytes);
  }
  /* A shell script in the node's directory. */
  void WriteScript(const std::string &name, const std::string &body) {
    dir->Write(name, "#!/bin/sh\n" + body);
    chmod((dir->path() + "/" + name).c_str(), 0755);
  }

  /* One command line at the prompt: the exit code when the run ended in
  ** it, -1 when the caller is back at the menu. */
  int Command(const std::string &line) {
    Type(line + "\r");
    return ExitCodeOf([] { DispatchOneCommand(); });
  }

  /* The bytes of TARN.SYS, or empty. */
  std::string DoorFileBytes() { return dir->Read("TARN.SYS"); }
  static int32_t Long(const std::string &b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
                                static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
  }
  static int Word(const std::string &b, size_t at) {
    return static_cast<int16_t>(
        static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8));
  }
  static std::string Text(const std::string &b, size_t at, size_t width) {
    std::string t = b.substr(at, width);
    return t.substr(0, t.find('\0'));
  }
};

#endif

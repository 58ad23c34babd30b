/*
** callfixture.h -- a node with its data files open and a call just begun,
** for the logon, registration, conference and node list tests.
**
** The caller is on the fake serial line at 2400 bps with a non-ANSI
** terminal (so what he is sent reads as plain text), the local console is
** the fake one, the node is node 1 of 3, and the clock is the fake one at
** 12/20/91 10:42.  Helpers write the conference data file, user records
** and other nodes' records the way the sysop's tools and other nodes do.
*/
#ifndef TARN_TESTS_NODE_SESSION_CALL_FIXTURE_H
#define TARN_TESTS_NODE_SESSION_CALL_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/exit.h"
#include "call/state.h"
#include "callerfixture.h"
#include "conference/conference.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "records/conference_record.h"
#include "records/config.h"
#include "records/limits_record.h"
#include "records/password.h"
#include "records/user_index.h"
#include "records/user_record.h"
#include "session/logon.h"
#include "startup/datafiles.h"
#include "startup/startup.h"
#include "terminal/charset.h"
#include "terminal/console.h"
#include "terminal/serial.h"

class CallTest : public CallerTest {
 protected:
  void SetUp() override {
    CallerTest::SetUp();
    SystemConfig.NodeCheckInterval = 0;
    SystemConfig.NodeCount = 3;
    OpenDataFiles();
    ResetSession();
    Caller.TerminalType = TerminalKind::NonAnsi;
    Connection.ConnectBps = 2400;
    Connection.PortBps = 2400;
  }
  void TearDown() override {
    CloseConference();
    for (DosFile &f : running_) FileClose(&f);
    CallerTest::TearDown();
  }

  /* A whole logon with the caller's keys; the run's exit code. */
  int Call(const std::string &keys) {
    TypeLater(keys);
    return ExitCodeOf([] { Logon(); });
  }

  /* Whether the caller log holds a line. */
  bool Logged(const std::string &text) { return Log().find(text) != std::string::npos; }

  /* The conference data file: one record per name, conference n with the
  ** message base prefix "MSGS/CONFn" and news file newsFiles[n] when given. */
  void WriteConferences(const std::vector<std::string> &names, const std::vector<std::string> &newsFiles = {}) {
    std::string bytes;
    for (size_t n = 0; n < names.size(); n++) {
      ConferenceRecord c;
      c.Name = names[n];
      c.MessageBasePrefix = "MSGS/CONF" + std::to_string(n);
      if (n < newsFiles.size()) c.NewsFile = newsFiles[n];
      uint8_t raw[CONFERENCE_RECORD_SIZE];
      EncodeConferenceRecord(c, raw);
      bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    dir->Write("MSGS/.keep", "");
    dir->Write("CNAMES.DAT", bytes);
  }

  /* A caller's record as the user file holds it, registered in the index;
  ** returns its number. */
  int32_t StoreUser(const UserRecord &u) {
    int32_t n = UserRecordCount(&DataFiles.UserFile);
    EXPECT_EQ(0, WriteUser(&DataFiles.UserFile, n, u));
    EXPECT_EQ(0, AppendUserIndex(SystemConfig.UserFileBase, u.FullName, n));
    return n;
  }
  /* The raw bytes of record n. */
  std::string RecordBytes(int32_t n) {
    uint8_t raw[USER_RECORD_SIZE];
    if (ReadUserBytes(&DataFiles.UserFile, n, raw) != 0) return "";
    return std::string(reinterpret_cast<const char *>(raw), sizeof raw);
  }
  UserRecord RecordOf(int32_t n) {
    UserRecord u;
    EXPECT_EQ(0, ReadUser(&DataFiles.UserFile, n, &u));
    return u;
  }

  /* The caller types keys once the banner is out (the logon discards
  ** what arrives before it). */
  void TypeLater(const std::string &keys) { FakeSerialFeedAt(MonotonicMs() + 1, keys); }

  /* The next call on the same node: the run ended, the data files are
  ** opened again and a new session begins. */
  void NextCall() {
    CloseConference();
    CloseDataFiles();
    ClearSessionState();
    LogEntryCount = 0;
    FakeSerialReset();
    VideoInit();
    OpenDataFiles();
    ResetSession();
    Connection.ConnectBps = 2400;
    Connection.PortBps = 2400;
  }

  /* The limits file: minutes per day for each level. */
  void WriteLimits(const std::vector<std::pair<int, int>> &levels) {
    std::string bytes;
    for (const auto &l : levels) {
      LimitsRecord r;
      r.SecurityLevel = static_cast<int16_t>(l.first);
      r.MinutesPerDay = static_cast<int16_t>(l.second);
      uint8_t raw[LIMITS_RECORD_SIZE];
      EncodeLimitsRecord(r, raw);
      bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
    }
    dir->Write("LIMITS.DAT", bytes);
  }

  /* JOHN SMITH, level 20, password "Secret" (hashed), registered in
  ** conferences 0 and 1, last on a week ago, his birthday long known. */
  UserRecord StandardUser() {
    UserRecord u;
    u.FullName = "JOHN SMITH";
    EXPECT_EQ(0, SetUserPassword(&u, "Secret"));
    u.SecurityLevel = 20;
    u.CityState = "TARNWICK, OH";
    u.LastDateOn = "12/13/91";
    u.LastTimeOn = "20:15";
    u.ExpireDate = "00/00/00";
    u.BirthDate = "04/01/65";
    u.PageLength = 24;
    u.TimesOn = 41;
    u.AutoPage = 'N';
    u.RegisteredMap[0] = 0x03;
    u.ScanMap[0] = 0x01;
    return u;
  }

  /* Another node's record, written whole as that node would.  A status
  ** other than 0 is a running node's: the node's running lock is held
  ** (by an open of the file of its own) until a status 0 or the test's
  ** end. */
  void PutNode(int node, uint8_t status, const std::string &name, const std::string &door = "") {
    PutStaleNode(node, status, name, door);
    DosFile &running = running_[node];
    if (status == 0) {
      FileClose(&running);
    } else if (!FileIsOpen(&running)) {
      ASSERT_EQ(0, FileOpen(&running, SystemConfig.NodeInfoPath, FileAccess::ReadWrite, FileShare::DenyNone,
                            FILE_OPEN_EXISTING));
      ASSERT_EQ(0, FileLockRegion(&running, NodeRunningLockOffset(node), 1));
    }
  }
  /* The record as a node killed in the middle of a call left it: no
  ** program holds its running lock. */
  void PutStaleNode(int node, uint8_t status, const std::string &name, const std::string &door = "") {
    FileClose(&running_[node]);
    NodeRecord r;
    r.Status = status;
    r.UserName = name;
    r.DoorName = door;
    uint8_t raw[NODE_RECORD_SIZE];
    EncodeNodeRecord(r, raw);
    ASSERT_EQ(static_cast<long>(sizeof raw),
              FileWriteAt(&DataFiles.NodeInfo, static_cast<int64_t>(node - 1) * NODE_RECORD_SIZE, raw, sizeof raw));
  }
  NodeRecord NodeOnDisk(int node) {
    uint8_t raw[NODE_RECORD_SIZE];
    NodeRecord r;
    EXPECT_EQ(static_cast<long>(sizeof raw),
              FileReadAt(&DataFiles.NodeInfo, static_cast<int64_t>(node - 1) * NODE_RECORD_SIZE, raw, sizeof raw));
    DecodeNodeRecord(raw, &r);
    return r;
  }

 private:
  DosFile running_[NODE_FILE_RECORDS + 1];
};

#endif

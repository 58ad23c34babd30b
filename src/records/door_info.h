/*
** door_info.h -- the layout of TARN.SYS, the state of a call handed to a
** door or remote DOS and read back when the node returns.  Shared by tarn
** (which writes and restores it) and usrpatch (which changes a few fields
** in place while the caller is in the door).
**
** 2,855 bytes, little-endian, no padding; words are int16 and longs int32,
** texts NUL-terminated inside their width.  The restore part (0-1574) is
** what the node reads back; the information part (1575-2854) is for the
** external programs only.
**
**   OFFSET WIDTH FIELD                  CONTENT
**        0     4 PortBps                bps the port is programmed with
**        4     4 ConnectBps             connect rate, at least 300
**        8     2 EightBitLine           1 = 8N1, 0 = 7E1
**       10     6 CallStartTime          "HH:MM"
**       16     9 CallStartDate          "MM/DD/YY"
**       25     2 DlKbRatio              K ratio (usrpatch replaces it)
**       27     2 DlFileRatio            file ratio (usrpatch replaces it)
**       29     4 DailyDownloadK         daily K (usrpatch replaces it)
**       33     2 TerminalType           0 non-ANSI, 1 B&W ANSI, 2 colour
**       35     4 UserRecordNumber       caller's record, -1 = none
**       39     2 LocalLogon             1 = local log-on
**       41     2 CurrentConference
**       43   200 ConferenceMarks        one character per conference
**      243     9 LastCallDate           LastDateOn before this log-on
**      252     6 LastCallTime           LastTimeOn before this log-on
**      258     2 RemoteKeyboardOff
**      260     2 ChatAvailable
**      262     4 LogonTime              clock seconds the call counts from
**      266     4 AllowedSeconds
**      270     4 SecondsUsedBefore      usrpatch lowers it to grant time
**      274     4 EventCut
**      278  1287 SessionBlock           carried unchanged
**     1565     1 SessionByte            carried unchanged
**     1566     9 PreviousFileScanDate   LastFileScan at the start of call
**     ---- information part ----
**     1575    31 BbsName
**     1606    26 SysopName
**     1632     6 WriteTime              "HH:MM" the file was written
**     1638     1 PageBell
**     1639     1 BeepsOn
**     1640     2 InfoChatAvailable      ChatAvailable again
**     1642     4 ElapsedMinutes
**     1646     6 NextEventTime          "HH:MM"
**     1652     2 EventsEnabled
**     1654     2 PortNumber             0 = COM1
**     1656    26 UserNameMixed
**     1682     2 MinutesLeft
**     1684     1 NodeNumber
**     1685  1170 User                   the caller's UserRecord
**
** Decoding never fails: the file is whatever its bytes say, and the reader
** checks the values it applies (a record number, a terminal type).  The
** User field is carried as its raw 1,170 bytes, so that a rewrite keeps
** every byte; DecodeUserRecord gives its fields.
*/
#ifndef TARN_RECORDS_DOOR_INFO_H
#define TARN_RECORDS_DOOR_INFO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/user_record.h"

constexpr size_t DOOR_INFO_SIZE = 2855;
constexpr size_t DOOR_RESTORE_PART_SIZE = 1575;
constexpr size_t DOOR_SESSION_BLOCK_SIZE = 1287;

namespace DoorOffset {
constexpr size_t PortBps = 0, ConnectBps = 4, EightBitLine = 8, CallStartTime = 10, CallStartDate = 16, DlKbRatio = 25,
                 DlFileRatio = 27, DailyDownloadK = 29, TerminalType = 33, UserRecordNumber = 35, LocalLogon = 39,
                 CurrentConference = 41, ConferenceMarks = 43, LastCallDate = 243, LastCallTime = 252,
                 RemoteKeyboardOff = 258, ChatAvailable = 260, LogonTime = 262, AllowedSeconds = 266,
                 SecondsUsedBefore = 270, EventCut = 274, SessionBlock = 278, SessionByte = 1565,
                 PreviousFileScanDate = 1566;
constexpr size_t BbsName = 1575, SysopName = 1606, WriteTime = 1632, PageBell = 1638, BeepsOn = 1639,
                 InfoChatAvailable = 1640, ElapsedMinutes = 1642, NextEventTime = 1646, EventsEnabled = 1652,
                 PortNumber = 1654, UserNameMixed = 1656, MinutesLeft = 1682, NodeNumber = 1684, User = 1685;
}  // namespace DoorOffset
static_assert(DoorOffset::PreviousFileScanDate + 9 == DOOR_RESTORE_PART_SIZE, "restore part");
static_assert(DoorOffset::SessionBlock + DOOR_SESSION_BLOCK_SIZE == DoorOffset::SessionByte, "session block");
static_assert(DoorOffset::User + USER_RECORD_SIZE == DOOR_INFO_SIZE, "TARN.SYS is 2855 bytes");

struct DoorInfo {
  /* ---- restore part ---- */
  int32_t PortBps = 0;
  int32_t ConnectBps = 0;
  int16_t EightBitLine = 1;
  std::string CallStartTime;
  std::string CallStartDate;
  int16_t DlKbRatio = 0;
  int16_t DlFileRatio = 0;
  int32_t DailyDownloadK = 0;
  int16_t TerminalType = 0;
  int32_t UserRecordNumber = -1;
  int16_t LocalLogon = 0;
  int16_t CurrentConference = 0;
  std::array<uint8_t, 200> ConferenceMarks; /* spaces unless set */
  std::string LastCallDate;
  std::string LastCallTime;
  int16_t RemoteKeyboardOff = 0;
  int16_t ChatAvailable = 0;
  int32_t LogonTime = 0;
  int32_t AllowedSeconds = 0;
  int32_t SecondsUsedBefore = 0;
  int32_t EventCut = 0;
  std::array<uint8_t, DOOR_SESSION_BLOCK_SIZE> SessionBlock{};
  uint8_t SessionByte = 0;
  std::string PreviousFileScanDate;
  /* ---- information part ---- */
  std::string BbsName;
  std::string SysopName;
  std::string WriteTime;
  uint8_t PageBell = 0;
  uint8_t BeepsOn = 0;
  int16_t InfoChatAvailable = 0;
  int32_t ElapsedMinutes = 0;
  std::string NextEventTime;
  int16_t EventsEnabled = 0;
  int16_t PortNumber = 0;
  std::string UserNameMixed;
  int16_t MinutesLeft = 0;
  uint8_t NodeNumber = 0;
  std::array<uint8_t, USER_RECORD_SIZE> User{};

  DoorInfo() { ConferenceMarks.fill(' '); }
};

/* Encode the whole file. */
void EncodeDoorInfo(const DoorInfo &d, uint8_t out[DOOR_INFO_SIZE]);

/* Decode the restore part from its 1,575 bytes (the information part of
** *d is left as it was), or the whole file. */
void DecodeDoorRestorePart(const uint8_t in[DOOR_RESTORE_PART_SIZE], DoorInfo *d);
void DecodeDoorInfo(const uint8_t in[DOOR_INFO_SIZE], DoorInfo *d);

/* The User field from and to a UserRecord. */
void SetDoorInfoUser(DoorInfo *d, const UserRecord &u);
void GetDoorInfoUser(const DoorInfo &d, UserRecord *u);

#endif

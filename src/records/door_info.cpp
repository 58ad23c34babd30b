/*
** door_info.cpp -- encode and decode TARN.SYS at its offsets.  See
** door_info.h for the layout.
*/
#include "records/door_info.h"

#include "records/bytes.h"

using namespace DoorOffset;

// Converts between a DoorInfo and the fixed byte layout of TARN.SYS, field by field. Inside these
// functions a bare name such as PortBps is the offset from DoorOffset, while d.PortBps is the
// value, so each call pairs the two by name. Encoding writes the whole file; decoding can stop
// after the restore part, and the full decode builds on that one. The caller's user record travels
// as raw bytes and is turned into fields by the last two functions alone.
void EncodeDoorInfo(const DoorInfo &d, uint8_t *out) {
  // Bytes that no later call writes go out as 0 instead of whatever the caller's buffer held.
  memset(out, 0, DOOR_INFO_SIZE);
  PutInt32(out, PortBps, d.PortBps);
  PutInt32(out, ConnectBps, d.ConnectBps);
  PutInt16(out, EightBitLine, d.EightBitLine);
  // The widths include the NUL: "HH:MM" needs 6 bytes and "MM/DD/YY" needs 9. They must match the
  // widths used in decoding.
  PutText(out, CallStartTime, 6, d.CallStartTime);
  PutText(out, CallStartDate, 9, d.CallStartDate);
  PutInt16(out, DlKbRatio, d.DlKbRatio);
  PutInt16(out, DlFileRatio, d.DlFileRatio);
  PutInt32(out, DailyDownloadK, d.DailyDownloadK);
  PutInt16(out, TerminalType, d.TerminalType);
  PutInt32(out, UserRecordNumber, d.UserRecordNumber);
  PutInt16(out, LocalLogon, d.LocalLogon);
  PutInt16(out, CurrentConference, d.CurrentConference);
  // Raw bytes without a NUL: 200 from offset 43 end at 243, where LastCallDate starts.
  memcpy(out + ConferenceMarks, d.ConferenceMarks.data(), d.ConferenceMarks.size());
  PutText(out, LastCallDate, 9, d.LastCallDate);
  PutText(out, LastCallTime, 6, d.LastCallTime);
  PutInt16(out, RemoteKeyboardOff, d.RemoteKeyboardOff);
  PutInt16(out, ChatAvailable, d.ChatAvailable);
  PutInt32(out, LogonTime, d.LogonTime);
  PutInt32(out, AllowedSeconds, d.AllowedSeconds);
  PutInt32(out, SecondsUsedBefore, d.SecondsUsedBefore);
  PutInt32(out, EventCut, d.EventCut);
  memcpy(out + SessionBlock, d.SessionBlock.data(), d.SessionBlock.size());
  PutUint8(out, SessionByte, d.SessionByte);
  PutText(out, PreviousFileScanDate, 9, d.PreviousFileScanDate);
  /* the information part */
  PutText(out, BbsName, 31, d.BbsName);
  PutText(out, SysopName, 26, d.SysopName);
  PutText(out, WriteTime, 6, d.WriteTime);
  PutUint8(out, PageBell, d.PageBell);
  PutUint8(out, BeepsOn, d.BeepsOn);
  PutInt16(out, InfoChatAvailable, d.InfoChatAvailable);
  PutInt32(out, ElapsedMinutes, d.ElapsedMinutes);
  PutText(out, NextEventTime, 6, d.NextEventTime);
  PutInt16(out, EventsEnabled, d.EventsEnabled);
  PutInt16(out, PortNumber, d.PortNumber);
  PutText(out, UserNameMixed, 26, d.UserNameMixed);
  PutInt16(out, MinutesLeft, d.MinutesLeft);
  PutUint8(out, NodeNumber, d.NodeNumber);
  // 1685 + 1170 = 2855, so this copy ends exactly at the end of the file.
  memcpy(out + User, d.User.data(), d.User.size());
}

// Reads no byte past 1574, so a buffer of DOOR_RESTORE_PART_SIZE is enough. A field from the
// information part must not be read here, or such a buffer would be overrun.
void DecodeDoorRestorePart(const uint8_t *in, DoorInfo *d) {
  d->PortBps = GetInt32(in, PortBps);
  d->ConnectBps = GetInt32(in, ConnectBps);
  d->EightBitLine = GetInt16(in, EightBitLine);
  d->CallStartTime = GetText(in, CallStartTime, 6);
  d->CallStartDate = GetText(in, CallStartDate, 9);
  d->DlKbRatio = GetInt16(in, DlKbRatio);
  d->DlFileRatio = GetInt16(in, DlFileRatio);
  d->DailyDownloadK = GetInt32(in, DailyDownloadK);
  d->TerminalType = GetInt16(in, TerminalType);
  d->UserRecordNumber = GetInt32(in, UserRecordNumber);
  d->LocalLogon = GetInt16(in, LocalLogon);
  d->CurrentConference = GetInt16(in, CurrentConference);
  memcpy(d->ConferenceMarks.data(), in + ConferenceMarks, d->ConferenceMarks.size());
  d->LastCallDate = GetText(in, LastCallDate, 9);
  d->LastCallTime = GetText(in, LastCallTime, 6);
  d->RemoteKeyboardOff = GetInt16(in, RemoteKeyboardOff);
  d->ChatAvailable = GetInt16(in, ChatAvailable);
  d->LogonTime = GetInt32(in, LogonTime);
  d->AllowedSeconds = GetInt32(in, AllowedSeconds);
  d->SecondsUsedBefore = GetInt32(in, SecondsUsedBefore);
  d->EventCut = GetInt32(in, EventCut);
  memcpy(d->SessionBlock.data(), in + SessionBlock, d->SessionBlock.size());
  d->SessionByte = GetUint8(in, SessionByte);
  // The last restore field: 1566 + 9 = 1575, the size of the part.
  d->PreviousFileScanDate = GetText(in, PreviousFileScanDate, 9);
}

// Needs all 2,855 bytes. Sharing the restore decode keeps both readers in step when a field
// changes.
void DecodeDoorInfo(const uint8_t *in, DoorInfo *d) {
  DecodeDoorRestorePart(in, d);
  d->BbsName = GetText(in, BbsName, 31);
  d->SysopName = GetText(in, SysopName, 26);
  d->WriteTime = GetText(in, WriteTime, 6);
  d->PageBell = GetUint8(in, PageBell);
  d->BeepsOn = GetUint8(in, BeepsOn);
  d->InfoChatAvailable = GetInt16(in, InfoChatAvailable);
  d->ElapsedMinutes = GetInt32(in, ElapsedMinutes);
  d->NextEventTime = GetText(in, NextEventTime, 6);
  d->EventsEnabled = GetInt16(in, EventsEnabled);
  d->PortNumber = GetInt16(in, PortNumber);
  d->UserNameMixed = GetText(in, UserNameMixed, 26);
  d->MinutesLeft = GetInt16(in, MinutesLeft);
  d->NodeNumber = GetUint8(in, NodeNumber);
  // Copied without interpretation, so encoding the structure again writes the same 1,170 bytes
  // unless SetDoorInfoUser has run in between.
  memcpy(d->User.data(), in + User, d->User.size());
}

// Changes the bytes in *d alone; EncodeDoorInfo has to follow before they are in a file image.
// UserNameMixed is a separate field and is not updated here.
void SetDoorInfoUser(DoorInfo *d, const UserRecord &u) { EncodeUserRecord(u, d->User.data()); }

// Works on a DoorInfo filled by DecodeDoorInfo. After DecodeDoorRestorePart alone, User still
// holds its earlier bytes, which are zeros in a new DoorInfo.
void GetDoorInfoUser(const DoorInfo &d, UserRecord *u) { DecodeUserRecord(d.User.data(), u); }

/*
** door_record.cpp -- encode and decode the DoorRecord at its offsets
** (layout in door_record.h).
*/
#include "records/door_record.h"

#include "records/bytes.h"

using namespace DoorRecordOffset;

// out needs room for all DOOR_RECORD_SIZE bytes, as no length is passed or checked.
void EncodeDoorRecord(const DoorRecord &r, uint8_t *out) {
  // Cleared first, so that a byte no field writer touches goes out as zero and not as what the
  // buffer held before.
  memset(out, 0, DOOR_RECORD_SIZE);
  PutText(out, Name, DoorRecordWidth::Name, r.Name);
  PutText(out, CommandLine, DoorRecordWidth::CommandLine, r.CommandLine);
  PutInt16(out, Security, r.Security);
  PutText(out, Password, DoorRecordWidth::Password, r.Password);
  PutText(out, ConverterArgument, DoorRecordWidth::ConverterArgument, r.ConverterArgument);
  PutInt16(out, Watchdog, r.Watchdog);
}

// Assigns all six fields, so one DoorRecord can be reused from record to record without keeping
// anything of the last door.
void DecodeDoorRecord(const uint8_t *in, DoorRecord *r) {
  r->Name = GetText(in, Name, DoorRecordWidth::Name);
  r->CommandLine = GetText(in, CommandLine, DoorRecordWidth::CommandLine);
  r->Security = GetInt16(in, Security);
  r->Password = GetText(in, Password, DoorRecordWidth::Password);
  r->ConverterArgument = GetText(in, ConverterArgument, DoorRecordWidth::ConverterArgument);
  r->Watchdog = GetInt16(in, Watchdog);
}

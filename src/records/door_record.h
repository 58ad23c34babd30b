/*
** door_record.h -- the DoorRecord of a conference's door data file: a
** door's name, the command that starts it, its level, password, the
** argument of the door-information converter and the carrier watchdog.
**
** The door data file is a flat array of 98-byte records, no header; door
** k (from 1) is the record at (k - 1) x 98, and the number of doors is the
** file size / 98 in whole records.  The node only reads it; the setup tool
** writes it.
**
**   OFFSET WIDTH FIELD              TYPE
**        0    21 Name               text: shown, searched, copied to the
**                                   node record's DoorName
**       21    41 CommandLine        text: second line of RUNDOOR.BAT
**       62     2 Security           int16: minimum security level
**       64    21 Password           text: empty = none
**       85    11 ConverterArgument  text: "CONVERT %s", first line of
**                                   RUNDOOR.BAT
**       96     2 Watchdog           int16 flag: carrier watchdog while the
**                                   door runs
**
** Texts are NUL-terminated inside their width; a field filled to the brim
** by another tool decodes whole, and bytes behind a NUL are not kept.
*/
#ifndef TARN_RECORDS_DOOR_RECORD_H
#define TARN_RECORDS_DOOR_RECORD_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t DOOR_RECORD_SIZE = 98;

namespace DoorRecordOffset {
constexpr size_t Name = 0, CommandLine = 21, Security = 62, Password = 64, ConverterArgument = 85, Watchdog = 96;
}
namespace DoorRecordWidth {
constexpr size_t Name = 21, CommandLine = 41, Password = 21, ConverterArgument = 11;
}
static_assert(DoorRecordOffset::CommandLine == DoorRecordOffset::Name + DoorRecordWidth::Name);
static_assert(DoorRecordOffset::Security == DoorRecordOffset::CommandLine + DoorRecordWidth::CommandLine);
static_assert(DoorRecordOffset::ConverterArgument == DoorRecordOffset::Password + DoorRecordWidth::Password);
static_assert(DoorRecordOffset::Watchdog == DoorRecordOffset::ConverterArgument + DoorRecordWidth::ConverterArgument);
static_assert(DoorRecordOffset::Watchdog + 2 == DOOR_RECORD_SIZE, "DoorRecord is 98 bytes");

struct DoorRecord {
  std::string Name;
  std::string CommandLine;
  int16_t Security = 0;
  std::string Password;
  std::string ConverterArgument;
  int16_t Watchdog = 0;
};

/* Encode every field at its offset; texts longer than their field are cut
** to width - 1 (callers that must not lose text check the length first). */
void EncodeDoorRecord(const DoorRecord &r, uint8_t out[DOOR_RECORD_SIZE]);

/* Decode 98 bytes.  Never fails: a record is whatever its bytes say. */
void DecodeDoorRecord(const uint8_t in[DOOR_RECORD_SIZE], DoorRecord *r);

#endif

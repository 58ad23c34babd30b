/*
** serial_open.cpp -- choose the serial backend that SerialPort names.
*/
#include "platform/serial.h"

int OpenSerialDriver(const std::string &serialPort, std::string *error) {
  if (serialPort == "none") {
    InstallSerialDriver(NullSerialDriver());
    return 0;
  }
  *error = "Serial Port " + serialPort + " is not Supported by this Build";
  return -1;
}

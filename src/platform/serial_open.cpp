/*
** serial_open.cpp -- choose the serial backend that SerialPort names, and
** put it in use.
**
**   "none"             no port (the null driver)
**   "/dev/..."         a serial device (serial_tty.cpp)
**   "tcp:ADDRESS:PORT" the virtual modem (serial_vmodem.cpp)
**   "stdio", "fd:N"    a caller already connected (serial_stdio.cpp)
*/
#include <cctype>
#include <cstdlib>

#include "platform/serial.h"

static bool Digits(const std::string &s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void CloseSerialLines() {
  InstallSerialDriver(nullptr);
  CloseTtyLine();
  CloseVirtualModemLine();
  CloseStdioLine();
}

int OpenSerialDriver(const std::string &serialPort, SerialCarrierWay way, std::string *error) {
  const SerialDriver *driver = nullptr;
  if (serialPort == "none") {
    driver = NullSerialDriver();
  } else if (serialPort == "stdio") {
    driver = OpenStdioDriver(0, 1, error);
  } else if (serialPort.rfind("fd:", 0) == 0 && Digits(serialPort.substr(3))) {
    int fd = atoi(serialPort.c_str() + 3);
    driver = OpenStdioDriver(fd, fd, error);
  } else if (serialPort.rfind("tcp:", 0) == 0) {
    driver = OpenVirtualModem(serialPort.substr(4), error);
  } else if (!serialPort.empty() && serialPort[0] == '/') {
    driver = OpenTtyDriver(serialPort, way, error);
  } else {
    *error = "Serial Port " + serialPort + " is not Supported";
  }
  if (!driver) return -1;
  InstallSerialDriver(driver);
  return 0;
}

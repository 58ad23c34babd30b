/*
** terminalfixture.h -- a node with a scripted caller on the fake serial
** driver and the fake local console, for the terminal tests.  The caller
** has carrier and a colour ANSI terminal; the caller's day has time to
** spare; the caller log is open.
*/
#ifndef TARN_TESTS_NODE_TERMINAL_FIXTURE_H
#define TARN_TESTS_NODE_TERMINAL_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/exit.h"
#include "call/state.h"
#include "callerfixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "records/config.h"
#include "terminal/charset.h"
#include "terminal/console.h"
#include "terminal/serial.h"

class TerminalTest : public CallerTest {
 protected:
  void SetUp() override {
    CallerTest::SetUp();
    Caller.TerminalType = TerminalKind::AnsiColour;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 24 * 3600;
    ASSERT_EQ(0, FileOpen(&DataFiles.CallerLog, "CALLER1", FileAccess::ReadWrite, FileShare::DenyWrite, FILE_CREATE));
  }
  std::string Row(int row) { return ScreenRowText(&LocalScreen(), row); }
  const ConsoleCell &Cell(int row, int col) { return LocalScreen().screen.cells[row - 1][col - 1]; }
};

#endif

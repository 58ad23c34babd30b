/*
** displayfixture.h -- a remote caller on the fake serial line with the
** fake local console, for the display and dispatcher tests.  The caller
** is at level 20 on a non-ANSI terminal with 24-line pages and has an
** hour left; the node checks no notices from Print.
*/
#ifndef TARN_TESTS_NODE_DISPLAY_FIXTURE_H
#define TARN_TESTS_NODE_DISPLAY_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "call/callernumber.h"
#include "call/exit.h"
#include "call/state.h"
#include "callerfixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "terminal/charset.h"
#include "terminal/console.h"

class DisplayTest : public CallerTest {
 protected:
  void SetUp() override {
    CallerTest::SetUp();
    SystemConfig.NodeCheckInterval = 0;
    Caller.TerminalType = TerminalKind::NonAnsi;
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 3600;
    Caller.User.SecurityLevel = 20;
    Caller.User.PageLength = 24;
  }
};

#endif

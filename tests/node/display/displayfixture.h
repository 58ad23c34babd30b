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

#include "nodefixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "session/callernumber.h"
#include "session/exit.h"
#include "session/state.h"
#include "startup/config.h"
#include "terminal/charset.h"
#include "terminal/console.h"

class DisplayTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    FakeSerialReset();
    InstallSerialDriver(FakeSerialDriver());
    SystemConfig.NoModem = 0;
    SystemConfig.NodeCheckInterval = 0;
    ResetCallerInput();
    FakeConsoleReset();
    InstallConsoleBackend(FakeConsoleBackend());
    VideoInit();
    SessionState.TerminalType = 0;
    SessionState.LogonTime = ClockSeconds();
    SessionState.AllowedSeconds = 3600;
    SessionState.User.SecurityLevel = 20;
    SessionState.User.PageLength = 24;
  }
  void TearDown() override {
    CallerNumber = 0; /* a global of the run: the next test starts afresh */
    VideoShutdown();
    InstallConsoleBackend(nullptr);
    InstallSerialDriver(nullptr);
    NodeTest::TearDown();
  }
  /* What the caller was sent since the last look. */
  std::string Sent() { return FakeSerialTakeOutput(); }
  /* The caller types. */
  void Type(const std::string &keys) { FakeSerialFeed(keys); }
  /* Run f, which must end the run: its exit code, or -1 if it returned. */
  int ExitCodeOf(const std::function<void()> &f) {
    try {
      f();
    } catch (const NodeExit &e) {
      return e.code;
    }
    return -1;
  }
};

/* The number of times needle occurs in haystack. */
inline int Count(const std::string &haystack, const std::string &needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) n++;
  return n;
}

#endif

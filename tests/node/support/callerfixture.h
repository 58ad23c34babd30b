/*
** callerfixture.h -- a node with a caller on line: the scripted caller on
** the fake serial driver (carrier up), the fake local console drawn by
** VideoInit, and the helpers every test of a call uses.  The fixtures of
** the terminal, display and session tests build on it.
*/
#ifndef TARN_TESTS_NODE_CALLER_FIXTURE_H
#define TARN_TESTS_NODE_CALLER_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "call/exit.h"
#include "call/state.h"
#include "nodefixture.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "terminal/charset.h"
#include "terminal/console.h"

class CallerTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    FakeSerialReset();
    InstallSerialDriver(FakeSerialDriver());
    SystemConfig.NoModem = 0;
    ResetCallerInput();
    FakeConsoleReset();
    InstallConsoleBackend(FakeConsoleBackend());
    VideoInit();
  }
  void TearDown() override {
    VideoShutdown();
    InstallConsoleBackend(nullptr);
    InstallSerialDriver(nullptr);
    NodeTest::TearDown();
  }
  /* What the caller was sent since the last look. */
  std::string Sent() { return FakeSerialTakeOutput(); }
  /* Everything the caller was sent so far. */
  const std::string &AllSent() { return FakeSerialOutput(); }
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
  /* The caller log of node 1 as text. */
  std::string Log() { return dir->Read("CALLER1"); }
};

#endif

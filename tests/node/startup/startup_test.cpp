// The argument table and the checks before anything else.
#include "startup/startup.h"

#include <gtest/gtest.h>

#include "call/exit.h"
#include "nodefixture.h"
#include "platform/dos.h"

// Each row becomes an argv of its own: the program name, the row's arguments and a closing null
// pointer that argc leaves out. A number counts only when all of it is digits and above zero, so
// "24x" waits for a call instead of connecting at 24 bps.
TEST(Arguments, OnlyTheFirstArgumentAndItsFirstLetterCount) {
  struct Case {
    std::vector<const char *> args;
    StartMode mode;
    long bps;
  } cases[] = {
      {{}, StartMode::WaitForCall, 0},        {{"L"}, StartMode::Local, 0},
      {{"l"}, StartMode::Local, 0},           {{"Local"}, StartMode::Local, 0},
      {{"s"}, StartMode::LocalWatchRings, 0}, {{"Snoop", "L"}, StartMode::LocalWatchRings, 0},
      {{"EVENT"}, StartMode::Event, 0},       {{"e"}, StartMode::Event, 0},
      {{"2400"}, StartMode::Connected, 2400}, {{"0"}, StartMode::WaitForCall, 0},
      {{"-5"}, StartMode::WaitForCall, 0},    {{"abc"}, StartMode::WaitForCall, 0},
      {{"24x"}, StartMode::WaitForCall, 0},   {{"abc", "L"}, StartMode::WaitForCall, 0},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv = {const_cast<char *>("tarn")};
    for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    StartRequest r = ParseArguments(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(c.mode, r.mode) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(c.bps, r.connectBps);
  }
}

using DosCheck = NodeTest;

// A refusal is a NodeExit with code 3; an exit with another code leaves refused false and fails
// the rows that expect one. The pair 2, 11 is refused although 11 is above 10, since the major
// number decides first.
TEST_F(DosCheck, VersionBelow310IsRefusedAndTheScratchFileStays) {
  struct Case {
    int major, minor;
    bool refused;
  } cases[] = {{3, 0, true}, {2, 11, true}, {3, 10, false}, {3, 30, false}, {5, 0, false}};
  for (const Case &c : cases) {
    SetFakeDosVersion(c.major, c.minor);
    bool refused = false;
    try {
      CheckDosAndShare();
    } catch (const NodeExit &e) {
      refused = e.code == 3;
    }
    EXPECT_EQ(c.refused, refused) << c.major << "." << c.minor;
  }
  SetFakeDosVersion(-1, 0);
  // Five checks ran in this one directory, yet the file holds 10 bytes, so repeated checks do not
  // make it grow.
  EXPECT_EQ(10, dir->Size("SCRATCH.FIL"));
  EXPECT_NE(std::string::npos, dir->Read("TARN.ERR").find("DOS 3.1+ Required"));
}

/*
** infofixture.h -- a caller at the command prompt of node 1 of 3, for the
** bulletin, viewer, BBS listing and caller log tests.
**
** The caller (JOHN SMITH, level 20, an expert, so no pause follows a
** command) is on the fake serial line with a non-ANSI terminal and
** 24-line pages; the data files are open, so the caller log is written.
** Run types a command line and what follows it, runs one turn of the
** dispatcher and returns what the caller saw after the echo of the line.
*/
#ifndef TARN_TESTS_NODE_INFO_FIXTURE_H
#define TARN_TESTS_NODE_INFO_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../display/displayfixture.h"
#include "call/callerlog.h"
#include "call/datafiles.h"
#include "call/state.h"
#include "conference/conference.h"
#include "session/dispatcher.h"
#include "startup/datafiles.h"

class InfoTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    SystemConfig.NodeCount = 3;
    Caller.User.ExpertMode = 1;
    Conference.CurrentConferenceRecord.Name = "Main Board";
    Caller.UserName = "JOHN SMITH";
    Caller.LoggedOn = 1;
    OpenDataFiles();
  }

  /* One command line and the keys that follow it; what the caller saw
  ** after the line's echo. */
  std::string Run(const std::string &line, const std::string &moreKeys = "") {
    Type(line + "\r" + moreKeys);
    DispatchOneCommand();
    std::string sent = Sent();
    size_t end = sent.find(line + "\r\n");
    return end == std::string::npos ? sent : sent.substr(end + line.size() + 2);
  }

  /* The texts of the own caller log's lines: the time, the indent and
  ** the blanks at the end cut off. */
  std::vector<std::string> LogTexts() {
    std::vector<std::string> texts;
    std::string log = Log();
    for (size_t at = 0; at + CALLER_LOG_ENTRY_SIZE <= log.size(); at += CALLER_LOG_ENTRY_SIZE) {
      std::string text = log.substr(at + 6, 71);
      text.erase(text.find_last_not_of(' ') + 1);
      text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
      texts.push_back(text);
    }
    return texts;
  }
};

#endif

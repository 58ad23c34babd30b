/*
** messagefixture.h -- a caller at the command prompt of conference 0 with
** a small message base, for the message command tests.
**
** JOHN SMITH (level 20, record 0) is on line with a non-ANSI terminal in
** expert mode (no menus, no pauses); conference 0 "Main Board" and 1
** "Vintage" exist, and MARY JONES and the sysop have accounts too.
** Post() writes messages as another node would.
*/
#ifndef TARN_TESTS_NODE_MESSAGES_FIXTURE_H
#define TARN_TESTS_NODE_MESSAGES_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../session/callfixture.h"
#include "call/state.h"
#include "messages/msgstore.h"
#include "platform/text.h"
#include "records/msgcheck.h"
#include "session/dispatcher.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

class MessageTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Vintage"});
    UserRecord u = StandardUser();
    u.ExpertMode = 1;
    u.ScanMap[0] = 0x03;
    john = StoreUser(u);
    UserRecord mary = StandardUser();
    mary.FullName = "MARY JONES";
    StoreUser(mary);
    Caller.RecordNumber = john;
    TakeUserRecord(u);
    Caller.UserName = "JOHN SMITH";
    CallTime.LogonTime = ClockSeconds();
    CallTime.AllowedSeconds = 3600;
    Caller.LoggedOn = Caller.Identified = Caller.FullyLoggedOn = 1;
    ASSERT_EQ(0, OpenConference(0));
  }

  /* A message in conference c's base as another node writes it. */
  int32_t Post(const std::string &from, const std::string &to, const std::string &subject,
               const std::vector<std::string> &lines, int priv = 0, int32_t refer = 0, int c = 0) {
    MessageBase b;
    EXPECT_EQ(MSGBASE_OK, OpenMessageBase(&b, "MSGS/CONF" + std::to_string(c), 1));
    NewMessage m;
    m.From = from;
    m.To = to;
    m.Subject = subject;
    m.Lines = lines;
    m.Private = priv;
    m.ReferTo = refer;
    int32_t number = 0;
    EXPECT_EQ(MSGBASE_OK, StoreMessage(&b, m, &number, nullptr, nullptr));
    CloseMessageBase(&b);
    return number;
  }

  /* One command line at the prompt and the keys that follow; what the
  ** caller was sent. */
  std::string Run(const std::string &line, const std::string &keys = "") {
    FakeSerialReset(); /* keys left over from the command before go */
    Term.TypeAheadBuffer.clear();
    Type(line + "\r" + keys);
    DispatchOneCommand();
    return Sent();
  }

  /* The same, for a command that ends the call (the keys run out): the
  ** exit code; the output is in AllSent(). */
  int RunToEnd(const std::string &line, const std::string &keys = "") {
    Type(line + "\r" + keys);
    return ExitCodeOf([] { DispatchOneCommand(); });
  }

  /* The numbers of the messages shown in text, in order. */
  static std::vector<int> Shown(const std::string &text) {
    std::vector<int> numbers;
    const std::string mark = "Number: ";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
      numbers.push_back(static_cast<int>(LeadingNumber(text.substr(at + mark.size(), 10))));
    return numbers;
  }

  /* Message m of conference c as stored. */
  StoredMessage Stored(int32_t m, int c = 0) {
    MessageBase b;
    StoredMessage s;
    EXPECT_EQ(MSGBASE_OK, OpenMessageBase(&b, "MSGS/CONF" + std::to_string(c), 0));
    PeekBaseHeader(&b);
    s.Number = ReadStoredMessage(&b, m, &s) == MSGBASE_OK ? m : 0;
    CloseMessageBase(&b);
    return s;
  }

  /* The base of conference c checked against its invariants: "" when sound. */
  std::string Problem(int c = 0) {
    MessageBase b;
    std::string problem;
    EXPECT_EQ(MSGBASE_OK, OpenMessageBase(&b, "MSGS/CONF" + std::to_string(c), 0));
    PeekBaseHeader(&b);
    if (CheckMessageBase(&b, &problem) == MSGBASE_OK) problem.clear();
    CloseMessageBase(&b);
    return problem;
  }

  int32_t john = 0;
};

#endif

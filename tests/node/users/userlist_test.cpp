// The user list: the order of the index files, the search string, the
// current conference's registrations, the caller's own latest data, the
// caller log line, paging with the More prompt, and damaged index entries.
#include "users/userlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../session/callfixture.h"
#include "call/state.h"
#include "conference/conference.h"
#include "terminal/termstate.h"
#include "users/userfile.h"

namespace {

class UserListTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    WriteConferences({"Main Board", "Amiga Users"});
    ASSERT_EQ(0, OpenConference(0));
    UserRecord caller = StandardUser();  // JOHN SMITH, in 0 and 1
    caller.PageLength = 0;               // no More prompts unless a test wants them
    Caller.RecordNumber = StoreUser(caller);
    ASSERT_EQ(0, LoadUser());
    Sent();
  }
  // A user registered in the given conferences.
  int32_t Add(const std::string &name, std::initializer_list<int> conferences = {0},
              const std::string &city = "SOMEWHERE", const std::string &date = "11/30/91") {
    UserRecord u;
    u.FullName = name;
    u.CityState = city;
    u.LastDateOn = date;
    for (int c : conferences) u.RegisteredMap[static_cast<size_t>(c / 8)] |= static_cast<uint8_t>(1 << (c % 8));
    return StoreUser(u);
  }
  // The list with the caller's keys: the names listed, in order.
  std::vector<std::string> List(const std::string &keys) {
    Type(keys);
    ListUsers();
    shown = Sent();
    std::vector<std::string> names;
    const std::string rule = "------------------------- -------------------- ------------\r\n";
    size_t at = shown.find(rule);
    if (at == std::string::npos) return names;
    at += rule.size();
    for (;;) {
      size_t end = shown.find("\r\n", at);
      if (end == std::string::npos || end == at) break;
      std::string line = shown.substr(at, end - at);
      size_t more = line.find("More: ");
      if (more != std::string::npos) line = line.substr(line.rfind('\r') + 1);  // the wiped prompt
      at = end + 2;
      if (line.empty()) continue;  // the list ended at the prompt
      names.push_back(line.substr(0, line.find_last_not_of(' ', 25) + 1));
    }
    return names;
  }
  // A line of the list: name in 26 columns, city in 21, the date.
  static std::string Row(const std::string &name, const std::string &city = "SOMEWHERE",
                         const std::string &date = "11/30/91") {
    return name + std::string(26 - name.size(), ' ') + city + std::string(21 - city.size(), ' ') + date + "\r\n";
  }
  std::string shown;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(UserListTest, EveryoneOfTheConferenceInOrderOfTheIndexFiles) {
  Add("ZED ALPHA");
  Add("ADAM BAKER");
  Add("1ST CALLER");
  Add("NOT HERE", {1});  // another conference only
  Add("ANNA COLE");
  Add("~TILDE MAN");
  Add(".DOT USER");  // a first character no DOS file name could take
  Add("\x8E"
      "RIK OLSEN");  // code page 437 above the tilde
  Add("MARY JONES");
  EXPECT_EQ((Names{".DOT USER", "1ST CALLER", "ADAM BAKER", "ANNA COLE", "JOHN SMITH", "MARY JONES", "ZED ALPHA",
                   "~TILDE MAN",
                   "\x8E"
                   "RIK OLSEN"}),
            List("\r"));
  EXPECT_EQ(0u, shown.find("\r\nSearch Limited to Users with Access to the Main Board Conference.\r\n\r\n"
                           "Enter Search String for User List, (Enter)=all users? \r\n\r\n"
                           "User Name                 City/State           Last Date On\r\n"
                           "------------------------- -------------------- ------------\r\n" +
                           Row(".DOT USER")));
  std::string last = Row("~TILDE MAN") +
                     Row("\x8E"
                         "RIK OLSEN") +
                     "\r\n";
  EXPECT_EQ(last, shown.substr(shown.size() - last.size()));
  EXPECT_TRUE(Logged("   User List (Full)"));

  // In conference 1 the other registrations count.
  ASSERT_EQ(0, OpenConference(1));
  EXPECT_EQ((Names{"JOHN SMITH", "NOT HERE"}), List("\r"));
  EXPECT_NE(std::string::npos, shown.find("Access to the Amiga Users Conference."));
}

TEST_F(UserListTest, TheSearchStringMatchesAnywhereInTheName) {
  Add("ADAM BAKER");
  Add("1ST CALLER");
  Add("NOT HERE", {1});  // matches, but not registered here
  Add("MARY JONES");
  Add(".DOT USER");
  EXPECT_EQ((Names{".DOT USER", "1ST CALLER", "ADAM BAKER"}), List("er\r"));
  EXPECT_TRUE(Logged("   User List (Search String: ER)"));
  EXPECT_EQ((Names{}), List("nobody\r"));
  EXPECT_TRUE(Logged("   User List (Search String: NOBODY)"));
}

TEST_F(UserListTest, TheCallersOwnChangesShowAlready) {
  Caller.User.CityState = "NEWTOWN, VT";  // changed in this call, not saved yet
  List("smith\r");
  EXPECT_NE(std::string::npos, shown.find(Row("JOHN SMITH", "NEWTOWN, VT", "12/13/91")));
  EXPECT_EQ("NEWTOWN, VT", RecordOf(Caller.RecordNumber).CityState);
}

TEST_F(UserListTest, NamesAndCitiesAreShownAsTheyAre) {
  Add("ROGUE CALLER", {0}, "$CLS$$USERNAME$");
  List("rogue\r");
  EXPECT_NE(std::string::npos, shown.find(Row("ROGUE CALLER", "$CLS$$USERNAME$")));
}

TEST_F(UserListTest, PagesOfTheCallersLength) {
  for (int i = 0; i < 29; i++) Add("USER " + std::to_string(100 + i));
  // 30 users with JOHN SMITH.  A page of 15 lines holds 13 counted lines:
  // the heading's 2 and 11 users, then 13 users a page.
  struct Case {
    const char *keys;
    size_t listed;
    size_t prompts;
  } cases[] = {
      {"y ", 30, 2},  // Y and any other key go on
      {"n", 11, 1},   // No stops
      {"N", 11, 1},
      {"c", 30, 1},  // Continuous: no more prompts
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    Caller.User.PageLength = 15;
    Names names = List(std::string("\r") + c.keys);
    EXPECT_EQ(c.listed, names.size());
    EXPECT_EQ(c.prompts, Count(shown, "More: (Y)es, (N)o, (C)ontinuous, (F)lag Files, (V)iew File? "));
    EXPECT_EQ(0, Term.MoreOff);  // the paging state is reset afterwards
    EXPECT_EQ(0, Term.LineCount);
  }
}

TEST_F(UserListTest, CtrlXStopsTheList) {
  Add("ANNA COLE");
  Add("MARY JONES");
  EXPECT_EQ((Names{"ANNA COLE"}), List("\r\x18"));
}

TEST_F(UserListTest, DamagedEntriesAreSkipped) {
  Add("ANNA COLE");
  // An entry naming a record the user file does not hold, one with a
  // negative number, and a torn last entry.
  UserIndexEntry e;
  uint8_t raw[USER_INDEX_ENTRY_SIZE];
  std::string bytes = dir->Read("USERS.A");
  for (int32_t n : {500, -3}) {
    e.Name = "ALAN GHOST";
    e.RecordNumber = n;
    EncodeUserIndexEntry(e, raw);
    bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
  }
  bytes.append("AXEL TORN", 9);
  dir->Write("USERS.A", bytes);
  Add("ALMA DOE");  // lands on the next whole entry after the torn one
  EXPECT_EQ((Names{"ANNA COLE", "ALMA DOE", "JOHN SMITH"}), List("\r"));
}

TEST_F(UserListTest, AnIndexLongerThanOneReadIsListedWhole) {
  std::string bytes;
  for (int i = 0; i < USER_LIST_CHUNK_ENTRIES + 3; i++) {
    UserIndexEntry e;
    e.Name = "BOB " + std::to_string(i);
    e.RecordNumber = Caller.RecordNumber;  // all name the caller's record
    uint8_t raw[USER_INDEX_ENTRY_SIZE];
    EncodeUserIndexEntry(e, raw);
    bytes.append(reinterpret_cast<const char *>(raw), sizeof raw);
  }
  dir->Write("USERS.B", bytes);
  EXPECT_EQ(USER_LIST_CHUNK_ENTRIES + 4u, List("\r").size());  // and JOHN SMITH of USERS.J
}

TEST_F(UserListTest, IndexFilesAreFoundInAnyLetterCase) {
  // Index files written by another system's tools, in other letter cases,
  // and a user file base named DOS-style in a directory of its own.
  Add("ANNA COLE");
  Add("BOB KING");
  std::filesystem::rename("USERS.A", "users.a");
  EXPECT_EQ((Names{"ANNA COLE", "BOB KING", "JOHN SMITH"}), List("\r"));

  std::filesystem::create_directory("Data");
  std::filesystem::rename("users.a", "Data/USERS.A");
  std::filesystem::rename("USERS.B", "Data/Users.b");
  std::filesystem::rename("USERS.J", "Data/users.J");
  SystemConfig.UserFileBase = "DATA\\USERS";
  EXPECT_EQ((Names{"ANNA COLE", "BOB KING", "JOHN SMITH"}), List("\r"));

  // A directory with an index file's name is no index file.
  std::filesystem::create_directory("Data/USERS.C");
  SystemConfig.UserFileBase = "data/users";
  EXPECT_EQ((Names{"ANNA COLE", "BOB KING", "JOHN SMITH"}), List("\r"));
}

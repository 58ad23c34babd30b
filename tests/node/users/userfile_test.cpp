// The caller's record in the node: FindUser, LoadUser, SaveUser, the idle
// status LoadUser sets, and a new user's record number.
#include "users/userfile.h"

#include <gtest/gtest.h>

#include "call/datafiles.h"
#include "call/state.h"
#include "nodefixture.h"
#include "platform/files.h"
#include "records/config.h"
#include "records/user_index.h"

namespace {

// The tests share the globals Caller, Node and SystemConfig besides the file on disk. A test
// stores records first and then sets Caller.RecordNumber, since LoadUser and SaveUser take no
// argument and work on that record.
class UserFileNodeTest : public NodeTest {
 protected:
  void SetUp() override {
    NodeTest::SetUp();
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without an
    // open user file.
    ASSERT_EQ(0, FileOpen(&DataFiles.UserFile, "USERS.DAT", FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE));
  }
  // Record n on disk: name, level and the registered conferences.
  void Store(int32_t n, const std::string &name, int level, std::initializer_list<int> conferences) {
    UserRecord u;
    u.FullName = name;
    u.SecurityLevel = static_cast<int16_t>(level);
    // Conference c is bit c % 8 of byte c / 8, lowest bit first: 199 gives byte 24 and 0x80. The
    // OR keeps conferences that share a byte, so 0 and 7 together make 0x81.
    for (int c : conferences) u.RegisteredMap[static_cast<size_t>(c / 8)] |= static_cast<uint8_t>(1 << (c % 8));
    // Fixed marks for the tests to find again: scan bit 1 is conference 1, the expired bit is
    // conference 199, and 0x55 shows whether a block survives a load and save.
    u.ScanMap[0] = 0x02;
    u.ExpiredRegisteredMap[24] = 0x80;
    u.PerConferenceBlock[5] = 0x55;
    ASSERT_EQ(0, WriteUser(n, u));
  }
};

}  // namespace

TEST_F(UserFileNodeTest, FindUserLooksInTheIndexOfUserFileBase) {
  SystemConfig.UserFileBase = "DATA/USERS";
  dir->Write("DATA/.keep", "");
  // With no index file yet, the answer is the same -1 as for a name that is not in the index.
  EXPECT_EQ(-1, FindUser("JOHN SMITH"));
  ASSERT_EQ(0, AppendUserIndex("JOHN SMITH", 3));
  // The first letter of the name becomes the extension of the index file.
  EXPECT_TRUE(dir->Exists("DATA/USERS.J"));
  EXPECT_EQ(3, FindUser("JOHN SMITH"));
  EXPECT_EQ(-1, FindUser("john smith"));  // the index holds upper case
}

TEST_F(UserFileNodeTest, LoadUserExpandsTheRecord) {
  Store(0, "MARY JONES", 10, {});
  Store(1, "JOHN SMITH", 20, {0, 7, 199});
  Caller.RecordNumber = 1;
  // A different name beforehand proves that LoadUser replaces it with the one in the record.
  Caller.UserName = "TYPED NAME";
  ASSERT_EQ(0, LoadUser());
  EXPECT_EQ("JOHN SMITH", Caller.UserName);
  EXPECT_EQ(20, Caller.User.SecurityLevel);
  ASSERT_EQ(200u, Caller.RegisteredFlags.size());
  EXPECT_EQ("X      X ", Caller.RegisteredFlags.substr(0, 9));
  EXPECT_EQ('X', Caller.RegisteredFlags[199]);
  EXPECT_EQ(" X ", Caller.ScanFlags.substr(0, 3));
  EXPECT_EQ('X', Caller.ExpiredRegisteredFlags[199]);
  EXPECT_EQ(std::string(199, ' '), Caller.ExpiredRegisteredFlags.substr(0, 199));
}

TEST_F(UserFileNodeTest, LoadUserSetsTheIdleStatus) {
  // Status 'd' needs both a level of at least 15 and chat available. Level 15 itself passes, while
  // 14, or level 20 with chat off, gives 'e'.
  SystemConfig.CommandLevels["CH"] = 15;
  struct Case {
    int level;
    int chatAvailable;
    char status;
  } cases[] = {{20, 1, 'd'}, {15, 1, 'd'}, {14, 1, 'e'}, {20, 0, 'e'}};
  for (const Case &c : cases) {
    Store(0, "JOHN SMITH", c.level, {0});
    Caller.RecordNumber = 0;
    Node.ChatAvailable = c.chatAvailable;
    // Neither expected value, so a LoadUser that left the status alone would fail here.
    Node.NodeBuffer.Status = 'o';
    ASSERT_EQ(0, LoadUser());
    EXPECT_EQ(c.status, Node.NodeBuffer.Status) << "level " << c.level;
  }
}

TEST_F(UserFileNodeTest, LoadUserOfAMissingRecordWritesNothingLater) {
  Store(0, "JOHN SMITH", 20, {0});
  std::string before = dir->Read("USERS.DAT");
  Caller.RecordNumber = 5;  // e.g. from a damaged TARN.SYS
  EXPECT_EQ(-1, LoadUser());
  // The reset to -1 is what protects the file: with 5 still there, SaveUser would have a record
  // number to write to.
  EXPECT_EQ(-1, Caller.RecordNumber);
  SaveUser();
  EXPECT_EQ(before, dir->Read("USERS.DAT"));
}

TEST_F(UserFileNodeTest, SaveUserWritesTheSessionsNameAndFlags) {
  Store(0, "MARY JONES", 10, {});
  Store(1, "OLD NAME", 20, {0});
  Caller.RecordNumber = 1;
  // The load has to come first, because SaveUser writes back the whole of Caller.User, including
  // fields this test never sets.
  ASSERT_EQ(0, LoadUser());
  Caller.UserName = "JOHN SMITH";
  // Flag 8 is the lowest bit of byte 1, so byte 0 keeps its 0x01 for conference 0. Scan flag 0
  // joins the stored 0x02 to make 0x03.
  Caller.RegisteredFlags[8] = 'X';
  Caller.ScanFlags[0] = 'X';
  Caller.User.CityState = "SPRINGFIELD";
  SaveUser();
  UserRecord back;
  ASSERT_EQ(0, ReadUser(1, &back));
  EXPECT_EQ("JOHN SMITH", back.FullName);
  EXPECT_EQ(0x01, back.RegisteredMap[0]);
  EXPECT_EQ(0x01, back.RegisteredMap[1]);
  EXPECT_EQ(0x03, back.ScanMap[0]);
  EXPECT_EQ(0x80, back.ExpiredRegisteredMap[24]);
  EXPECT_EQ(0x55, back.PerConferenceBlock[5]);  // carried unchanged
  EXPECT_EQ("SPRINGFIELD", back.CityState);
  ASSERT_EQ(0, ReadUser(0, &back));
  EXPECT_EQ("MARY JONES", back.FullName);  // the neighbour is untouched
}

TEST_F(UserFileNodeTest, SaveUserWithoutARecordDoesNothing) {
  Store(0, "JOHN SMITH", 20, {0});
  std::string before = dir->Read("USERS.DAT");
  Caller.RecordNumber = -1;
  Caller.UserName = "SOMEONE ELSE";
  SaveUser();
  EXPECT_EQ(before, dir->Read("USERS.DAT"));
}

TEST_F(UserFileNodeTest, NewUserClaimsTheNextRecordWithItsData) {
  Store(0, "MARY JONES", 10, {});
  Caller.UserName = "JOHN SMITH";
  Caller.RegisteredFlags = SystemConfig.DefaultConferenceFlags;
  Caller.ScanFlags = SystemConfig.DefaultConferenceFlags;
  Caller.ExpiredRegisteredFlags = SystemConfig.DefaultConferenceFlags;
  Caller.User.SecurityLevel = 10;
  // Record 0 is taken, so the claim returns 1. It also writes the caller's data, which is read
  // back below without any SaveUser.
  int32_t n = ClaimNewUserRecord();
  ASSERT_EQ(1, n);
  Caller.RecordNumber = n;
  ASSERT_EQ(0, AppendUserIndex(Caller.UserName, n));
  EXPECT_EQ(1, FindUser("JOHN SMITH"));
  UserRecord back;
  ASSERT_EQ(0, ReadUser(1, &back));
  EXPECT_EQ("JOHN SMITH", back.FullName);
  EXPECT_EQ(0x01, back.RegisteredMap[0]);
  EXPECT_EQ(0x01, back.ScanMap[0]);
  EXPECT_EQ(0x01, back.ExpiredRegisteredMap[0]);
  EXPECT_EQ(2 * 1170, dir->Size("USERS.DAT"));
}

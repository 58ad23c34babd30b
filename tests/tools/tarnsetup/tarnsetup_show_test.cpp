// tarnsetup show: the kind of a file from its name or size, records as
// text, and nothing unsafe on the sysop's terminal: no password, no raw
// control bytes.
#include <gtest/gtest.h>

#include <string>

#include "cp437.h"
#include "records/bulletin_record.h"
#include "records/door_record.h"
#include "records/node_call_record.h"
#include "records/node_record.h"
#include "records/password.h"
#include "records/user_record.h"
#include "show.h"

namespace {

// Checks how tarnsetup show names, prints and masks data files, without touching the disk. Most
// tests fill record structs, turn them into bytes with the Encode functions, join these into the
// contents of a file and search the text ShowBytes returns for what must or must not be there.
// This helper does the encoding for user records; the node tests have lambdas that do the same for
// theirs. GuessFileKind, which picks the kind from path and size, and the two code page 437
// conversions are tested directly.
std::string UserBytes(const UserRecord &u) {
  uint8_t b[USER_RECORD_SIZE];
  EncodeUserRecord(u, b);
  // The length is passed explicitly because a record may hold zero bytes, which would end a plain
  // C string early.
  return std::string(reinterpret_cast<const char *>(b), sizeof b);
}

}  // namespace

TEST(Show, KindFromNameOrSize) {
  struct Case {
    const char *path;
    // In bytes. A known name decides before the size does: USERS.DAT with size 0 is still "users".
    int64_t size;
    // Empty when no kind can be chosen. 64 * 98 bytes could be 98 bulletins or 64 doors, so no
    // guess is made.
    const char *kind;
  } cases[] = {
      {"/x/data/USERS.DAT", 0, "users"},
      {"data/USERS.J", 60, "userindex"},
      {"NODEINFO.DAT", 7227, "nodeinfo"},
      {"data/NODECALL.DAT", 72 * 3, "nodecall"},
      {"cnames.dat", 2717, "conferences"},
      {"LIMITS.DAT", 28, "limits"},
      {"data/CONF0/BLTS.DAT", 64, "bulletins"},
      {"data/CONF0/DOORS.DAT", 98, "doors"},
      {"BBSLIST.DAT", 77, "bbslist"},
      {"CALLERS.NUM", 4, "callernum"},
      {"CALLER12", 790, "callerlog"},
      {"TARN.SYS", 2855, "doorinfo"},
      {"SOMETHING", 2717 * 3, "conferences"}, /* by size: only one kind fits */
      {"SOMETHING", 7227, "nodeinfo"},
      {"SOMETHING", 4, "callernum"},
      {"SOMETHING", 64 * 98, ""}, /* bulletins or doors: ask */
      {"SOMETHING", 13, ""},
  };
  // The directory part and the case of the name do not matter, as "/x/data/USERS.DAT" and
  // "cnames.dat" show.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.size));
    std::string why;
    EXPECT_EQ(c.kind, GuessFileKind(c.path, c.size, &why));
    // A refusal to guess must come with a reason in why.
    if (!*c.kind) {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(Show, PasswordsAreNeverShown) {
  UserRecord hashed;
  hashed.FullName = "JOHN SMITH";
  hashed.SecurityLevel = 20;
  hashed.RegisteredMap[0] = 0x0B; /* conferences 0, 1, 3 */
  ASSERT_EQ(0, SetUserPassword(&hashed, "swordfish"));
  // This password is put into the record directly, without SetUserPassword, so it lies there in
  // the clear; show must hide that form too.
  UserRecord clear;
  clear.FullName = "JANE DOE";
  clear.UserPassword = "HUNTER2";
  UserRecord none;
  none.FullName = "NO PASSWORD";
  std::string text = ShowBytes("users", "USERS.DAT", UserBytes(hashed) + UserBytes(clear) + UserBytes(none));
  EXPECT_NE(std::string::npos, text.find("user file, 3 records of 1170 bytes"));
  EXPECT_NE(std::string::npos, text.find("Record 0: \"JOHN SMITH\""));
  // 0x0B is binary 1011, so bits 0, 1 and 3 are set; neighbours are joined into a range, giving
  // "0-1 3".
  EXPECT_NE(std::string::npos, text.find("RegisteredMap         0-1 3"));
  // Counts every "(set)" in the text: two of the three records have a password, the hashed one and
  // the clear one.
  EXPECT_EQ(2u, [&] {
    size_t n = 0;
    for (size_t p = text.find("(set)"); p != std::string::npos; p = text.find("(set)", p + 1)) n++;
    return n;
  }());
  EXPECT_NE(std::string::npos, text.find("UserPassword          (none)"));
  EXPECT_EQ(std::string::npos, text.find("HUNTER2"));
  EXPECT_EQ(std::string::npos, text.find("SWORDFISH"));
  // The stored hash must stay hidden as well. The search takes 19 characters and leaves out the
  // first, so it would find the hash however that first character is printed.
  std::string hash = hashed.UserPassword.substr(1, 19);
  EXPECT_EQ(std::string::npos, text.find(hash));

  // The fields are filled by position, so a change of their order in the struct would put the
  // password elsewhere.
  BulletinRecord b{"BLT1", "SESAME", 10};
  uint8_t bb[BULLETIN_RECORD_SIZE];
  EncodeBulletinRecord(b, bb);
  DoorRecord d{"HELLO", "sh x", 10, "KNOCK", "", 0};
  uint8_t db[DOOR_RECORD_SIZE];
  EncodeDoorRecord(d, db);
  std::string bt = ShowBytes("bulletins", "BLTS.DAT", std::string(reinterpret_cast<char *>(bb), sizeof bb));
  std::string dt = ShowBytes("doors", "DOORS.DAT", std::string(reinterpret_cast<char *>(db), sizeof db));
  EXPECT_EQ(std::string::npos, bt.find("SESAME"));
  EXPECT_NE(std::string::npos, bt.find("BulletinPassword      (set)"));
  EXPECT_EQ(std::string::npos, dt.find("KNOCK"));
  EXPECT_NE(std::string::npos, dt.find("Password              (set)"));
}

// A hostile or damaged record cannot send escape sequences to the
// terminal, and code page 437 arrives as the characters it means.
TEST(Show, BytesAreSafeOnTheTerminal) {
  UserRecord u;
  // ESC [2J clears the screen on an ANSI terminal and 0x07 rings the bell.
  u.FullName = "EVIL\x1b[2J\x07";
  u.CityState = "Z\x81rich";
  std::string text = ShowBytes("users", "USERS.DAT", UserBytes(u));
  EXPECT_EQ(std::string::npos, text.find('\x1b'));
  EXPECT_EQ(std::string::npos, text.find('\x07'));
  // A control byte is spelled out as visible text with upper case hex digits; the harmless "[2J"
  // after it stays as it is.
  EXPECT_NE(std::string::npos, text.find("EVIL\\x1B[2J\\x07"));
  // Byte 0x81 is u with diaeresis in code page 437, which is C3 BC in UTF-8.
  EXPECT_NE(std::string::npos, text.find("Z\xC3\xBCrich"));
  // The loop variable must be unsigned: as a signed char the UTF-8 bytes from 0x80 up would be
  // negative and fail c >= 32. Newline is the one control character let through.
  for (unsigned char c : text) EXPECT_TRUE(c >= 32 || c == '\n') << static_cast<int>(c);
}

TEST(Show, ShortAndOddFiles) {
  // One full record: 36 characters of text, 41 blanks and CR LF make 79 bytes.
  std::string log = std::string("10:42 12/20/91 JOHN SMITH Logged Off") + std::string(41, ' ') + "\r\n";
  // The first 30 bytes of a second record follow, to be reported as a partial record and not
  // counted.
  std::string text = ShowBytes("callerlog", "CALLER1", log + log.substr(0, 30));
  EXPECT_NE(std::string::npos, text.find("caller log, 1 record of 79 bytes"));
  // The blanks that pad the record are cut off before the line end.
  EXPECT_NE(std::string::npos, text.find("     1  10:42 12/20/91 JOHN SMITH Logged Off\n"));
  EXPECT_NE(std::string::npos, text.find("30 bytes of a partial record"));

  // The number is little-endian: 39 30 00 00 is 0x3039, or 12345. The length 4 is needed to keep
  // the two zero bytes.
  EXPECT_NE(std::string::npos, ShowBytes("callernum", "CALLERS.NUM", std::string("\x39\x30\x00\x00", 4)).find("12345"));
  EXPECT_NE(std::string::npos, ShowBytes("callernum", "CALLERS.NUM", "").find("taken as 0"));
  EXPECT_NE(std::string::npos, ShowBytes("doorinfo", "TARN.SYS", "short").find("too short"));

  // One index entry: the name starts at byte 0 and the record number fills bytes 26 to 29, low
  // byte first, so FF FF FF 7F is 2147483647.
  std::string index(30, '\0');
  index.replace(0, 8, "JOHN DOE");
  index[26] = '\xFF';
  index[27] = '\xFF';
  index[28] = '\xFF';
  index[29] = '\x7F'; /* record number far beyond 999999 */
  EXPECT_NE(std::string::npos, ShowBytes("userindex", "USERS.J", index).find("(damaged"));

  // 99 records of 73 bytes, 7227 in all. Records of zeros are listed as not running, which is
  // different from the blank records of the next test.
  std::string nodes(99 * 73, '\0');
  std::string text2 = ShowBytes("nodeinfo", "NODEINFO.DAT", nodes);
  EXPECT_NE(std::string::npos, text2.find("Node 1: 0 (not running)"));
}

// A node's status reads as its code and the who's-on-line text, a door's
// name stays in its own field, and runs of never-used nodes take a line.
TEST(Show, NodeStatusAndBlankRuns) {
  auto bytes = [](const NodeRecord &r) {
    uint8_t b[NODE_RECORD_SIZE];
    EncodeNodeRecord(r, b);
    return std::string(reinterpret_cast<const char *>(b), sizeof b);
  };
  NodeRecord door, chat, waiting;
  // Status is one byte that holds either a letter, as here, or a small number, such as the chat
  // channel 5 below.
  door.Status = 'g';
  door.DoorName = "TRADEWARS";
  chat.Status = 5;
  waiting.Status = 'm';
  std::string blank = bytes(BlankNodeRecord());
  // The position in the file gives the node number: door is 1, chat 2, the three blanks 3 to 5 and
  // waiting 6. Folding the blanks into one line must not shift the number of node 6.
  std::string text = ShowBytes("nodeinfo", "NODEINFO.DAT",
                               bytes(door) + bytes(chat) + blank + blank + blank + bytes(waiting));
  EXPECT_NE(std::string::npos, text.find("Node 1: 'g' In a Door\n"));
  EXPECT_NE(std::string::npos, text.find("DoorName              \"TRADEWARS\""));
  EXPECT_NE(std::string::npos, text.find("Node 2: 5 Node Chat - Channel # 5\n"));
  EXPECT_NE(std::string::npos, text.find("Nodes 3-5: blank (never ran)\n"));
  EXPECT_NE(std::string::npos, text.find("Node 6: 'm' Waiting for Calls\n"));
}

// How each node's call came: the way and the address per node, runs of
// nodes without a call on one line.
TEST(Show, NodeCalls) {
  auto bytes = [](const NodeCallRecord &r) {
    uint8_t b[NODE_CALL_RECORD_SIZE];
    EncodeNodeCallRecord(r, b);
    return std::string(reinterpret_cast<const char *>(b), sizeof b);
  };
  std::string none = bytes(NodeCallRecord());
  // The fourth record has no way but does have an address, so it counts as a call and must break
  // the run of empty records around it.
  std::string text = ShowBytes("nodecall", "NODECALL.DAT",
                               bytes({"ssh", "192.0.2.1:50022"}) + none + none + bytes({"", "tty"}) + none);
  // 72 bytes is the size of one record, not of the file.
  EXPECT_NE(std::string::npos, text.find("node call file, 5 records of 72 bytes\n"));
  EXPECT_NE(std::string::npos, text.find("Node 1: came by ssh\n"));
  EXPECT_NE(std::string::npos, text.find("\"192.0.2.1:50022\""));
  EXPECT_NE(std::string::npos, text.find("Nodes 2-3: no call\n"));
  EXPECT_NE(std::string::npos, text.find("Node 4: a local or serial call\n"));
  // A run of one is written as a single node, not as a range.
  EXPECT_NE(std::string::npos, text.find("Node 5: no call\n"));
}

TEST(Show, Cp437BothWays) {
  std::string out;
  uint32_t bad = 0;
  // Characters of two and three UTF-8 bytes each become one byte: the accented e 82, the double
  // line CD, the full block DB and the half AB.
  ASSERT_EQ(0, Utf8ToCp437("Caf\xC3\xA9 \xE2\x95\x90\xE2\x96\x88 \xC2\xBD", &out, &bad));
  EXPECT_EQ("Caf\x82 \xCD\xDB \xAB", out);
  EXPECT_EQ("Caf\xC3\xA9 \xE2\x95\x90\xE2\x96\x88 \xC2\xBD", Cp437ToPrintable(out));
  // The euro sign is valid UTF-8 without a code page 437 byte, so bad receives its code point,
  // 0x20AC.
  EXPECT_EQ(-1, Utf8ToCp437("\xE2\x82\xAC", &out, &bad));
  EXPECT_EQ(0x20ACu, bad);
  // A lone lead byte is not valid UTF-8 and has no code point to report; bad is then 0xFFFFFFFF,
  // which lies beyond the last Unicode code point, 0x10FFFF.
  EXPECT_EQ(-1, Utf8ToCp437("bad \xC3", &out, &bad));
  EXPECT_EQ(0xFFFFFFFFu, bad);
}

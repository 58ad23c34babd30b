// Passwords in the user record: hashed with a salt, case-insensitive, never
// in the clear, and clear-text records from other tools still accepted.
#include "records/password.h"

#include <gtest/gtest.h>

#include "records/bytes.h"

namespace {

// Pads with NULs to the field's 21 bytes. The text may have at most 21 characters, as a longer one
// would make the unsigned subtraction wrap round.
UserRecord WithClearText(const std::string &clear) {
  UserRecord u;
  u.UserPassword = clear + std::string(21 - clear.size(), '\0');
  return u;
}

// The whole record as it goes to disk. The explicit length keeps the NUL bytes, so byte offsets in
// the string are offsets in the record.
std::string Encoded(const UserRecord &u) {
  uint8_t b[USER_RECORD_SIZE];
  EncodeUserRecord(u, b);
  return std::string(reinterpret_cast<char *>(b), sizeof b);
}

// SWORDFISH hashed at the older cost (64 MiB) under the salt bytes 1-7, as
// records written before the cost came down hold it.
UserRecord WithOlderHash() {
  UserRecord u;
  // One mark, 19 characters and a NUL fill the 21 bytes. The NUL is added as a string of its own
  // because a literal would end at it.
  u.UserPassword = std::string(1, OLDER_HASHED_PASSWORD_MARK) + "QrA05nBtopZevDymDQu" + std::string(1, '\0');
  // The salt has seven bytes in two places: six in SpareTail and the last in SpareByte.
  u.SpareTail = {1, 2, 3, 4, 5, 6};
  u.SpareByte = 7;
  return u;
}

}  // namespace

TEST(Passwords, AnOlderHashIsCheckedAtItsOwnCostAndRewrittenAtTheNew) {
  UserRecord u = WithOlderHash();
  EXPECT_TRUE(PasswordIsHashed(u));
  EXPECT_TRUE(PasswordNeedsRehash(u));
  struct Case {
    const char *entry;
    int match;
  } cases[] = {{"swordfish", 1}, {"SWORDFISH", 1}, {"SWORDFIS", 0}, {"", 0}};
  for (const Case &c : cases) EXPECT_EQ(c.match, CheckUserPassword(u, c.entry)) << c.entry;
  // The same characters under the new mark are another hash.
  UserRecord relabelled = u;
  // Only the mark changes, and it selects the cost the entry is hashed at. The right password then
  // gives a different hash and is refused.
  relabelled.UserPassword[0] = HASHED_PASSWORD_MARK;
  EXPECT_EQ(0, CheckUserPassword(relabelled, "SWORDFISH"));
  ASSERT_EQ(0, SetUserPassword(&u, "swordfish"));
  EXPECT_EQ(HASHED_PASSWORD_MARK, u.UserPassword[0]);
  EXPECT_FALSE(PasswordNeedsRehash(u));
  EXPECT_EQ(1, CheckUserPassword(u, "Swordfish"));
}

// A rewrite is due for clear text and for the older mark. An empty field has nothing to hash and
// must stay empty, or a record without a password would gain one.
TEST(Passwords, WhatTheLogonRewrites) {
  UserRecord hashed;
  ASSERT_EQ(0, SetUserPassword(&hashed, "LETMEIN"));
  struct Case {
    const char *what;
    UserRecord record;
    bool rewrite;
  } cases[] = {{"no password", UserRecord(), false},
               {"clear text", WithClearText("Secret"), true},
               {"older hash", WithOlderHash(), true},
               {"current hash", hashed, false}};
  for (const Case &c : cases) EXPECT_EQ(c.rewrite, PasswordNeedsRehash(c.record)) << c.what;
}

TEST(Passwords, HashedRecordMatchesInAnyCaseAndNothingElse) {
  UserRecord u;
  // The name is filled in so that the last case can show it does not pass for the password.
  u.FullName = "JOHN SMITH";
  ASSERT_EQ(0, SetUserPassword(&u, "Swordfish"));
  EXPECT_TRUE(PasswordIsHashed(u));
  struct Case {
    const char *entry;
    int match;
  } cases[] = {{"SWORDFISH", 1},  {"swordfish", 1},  {"SwOrDfIsH", 1}, {"SWORDFIS", 0},
               {"SWORDFISH2", 0}, {"SWORDFISH ", 0}, {"", 0},          {"JOHN SMITH", 0}};
  for (const Case &c : cases) EXPECT_EQ(c.match, CheckUserPassword(u, c.entry)) << c.entry;
}

TEST(Passwords, NeverInTheClearInTheRecord) {
  UserRecord u;
  ASSERT_EQ(0, SetUserPassword(&u, "TOPSECRET"));
  std::string bytes = Encoded(u);
  // Both cases are searched for, since matching ignores case and either form would give the
  // password away.
  EXPECT_EQ(std::string::npos, bytes.find("TOPSECRET"));
  EXPECT_EQ(std::string::npos, bytes.find("topsecret"));
  // The field: the mark, 19 base64 characters, a NUL.
  EXPECT_EQ(HASHED_PASSWORD_MARK, bytes[26]);
  // Bytes 27 to 45 are the 19 characters; '-' and '_' are the two signs of the URL-safe base64
  // alphabet.
  for (size_t i = 27; i < 46; i++) {
    char c = bytes[i];
    EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << i;
  }
  EXPECT_EQ('\0', bytes[46]);
  EXPECT_EQ(0, GetInt16(reinterpret_cast<const uint8_t *>(bytes.data()), 47));  // SecurityLevel untouched
}

// The hash can be recomputed only with its salt, so the spare bytes must come back from the file
// as well as the password field.
TEST(Passwords, SurvivesTheUserFileRoundTrip) {
  UserRecord u;
  ASSERT_EQ(0, SetUserPassword(&u, "OPEN SESAME"));
  uint8_t b[USER_RECORD_SIZE];
  EncodeUserRecord(u, b);
  UserRecord back;
  DecodeUserRecord(b, &back);
  EXPECT_EQ(1, CheckUserPassword(back, "open sesame"));
}

TEST(Passwords, SaltMakesEqualPasswordsDiffer) {
  UserRecord a, b;
  ASSERT_EQ(0, SetUserPassword(&a, "LETMEIN"));
  ASSERT_EQ(0, SetUserPassword(&b, "LETMEIN"));
  EXPECT_NE(a.UserPassword, b.UserPassword);
  EXPECT_NE(a.SpareTail, b.SpareTail);
  // The salt is part of the password: another record's salt breaks it.
  UserRecord moved = a;
  // Flipping one bit changes the byte whatever random value it holds, so the test cannot pass or
  // fail by chance.
  moved.SpareByte = static_cast<uint8_t>(moved.SpareByte ^ 1);
  EXPECT_EQ(0, CheckUserPassword(moved, "LETMEIN"));
}

TEST(Passwords, OnlyTheSaltBytesChangeBesideTheField) {
  UserRecord u;
  u.SpareWord = 0;
  u.SecurityLevel = 20;
  ASSERT_EQ(0, SetUserPassword(&u, "LETMEIN"));
  std::string before = Encoded(u);
  ASSERT_EQ(0, SetUserPassword(&u, "NEWONE"));
  std::string after = Encoded(u);
  for (size_t i = 0; i < USER_RECORD_SIZE; i++) {
    // The password field is bytes 26 to 46, SpareByte is 1138, and SpareTail runs from 1164 to the
    // end of the record. A write anywhere else would damage another field.
    bool allowed = (i >= 26 && i < 47) || i == 1138 || i >= 1164;
    if (!allowed) {
      EXPECT_EQ(before[i], after[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(0, CheckUserPassword(u, "LETMEIN"));
  EXPECT_EQ(1, CheckUserPassword(u, "newone"));
}

TEST(Passwords, ClearTextFromAnotherToolIsAcceptedCaseInsensitively) {
  UserRecord u = WithClearText("Secret");
  EXPECT_FALSE(PasswordIsHashed(u));
  EXPECT_EQ(1, CheckUserPassword(u, "SECRET"));
  EXPECT_EQ(1, CheckUserPassword(u, "secret"));
  // One character too many and one too few: neither a longer entry nor a mere beginning of the
  // password may match.
  EXPECT_EQ(0, CheckUserPassword(u, "SECRETS"));
  EXPECT_EQ(0, CheckUserPassword(u, "SECRE"));
  EXPECT_EQ(0, CheckUserPassword(u, ""));
  // The logon rewrites it hashed after the good logon.
  ASSERT_EQ(0, SetUserPassword(&u, "SECRET"));
  EXPECT_TRUE(PasswordIsHashed(u));
  EXPECT_EQ(1, CheckUserPassword(u, "Secret"));
  EXPECT_EQ(std::string::npos, Encoded(u).find("SECRET"));
}

TEST(Passwords, ClearTextFilledToTheBrim) {
  UserRecord u;
  u.UserPassword = std::string(21, 'Q');  // no NUL: 21 characters
  // Without a NUL the field's size has to end the text. All 21 characters count here, unlike the
  // 20 of a password that is set, so the entry of 20 below must fail.
  EXPECT_EQ(1, CheckUserPassword(u, std::string(21, 'q')));
  EXPECT_EQ(0, CheckUserPassword(u, std::string(20, 'Q')));
}

TEST(Passwords, EmptyMeansNoPasswordThatNothingMatches) {
  UserRecord u;
  // An empty entry against an empty field would be equal as strings, yet must not count as a
  // match.
  EXPECT_EQ(0, CheckUserPassword(u, ""));
  EXPECT_EQ(0, CheckUserPassword(u, "ANYTHING"));
  ASSERT_EQ(0, SetUserPassword(&u, "SOMETHING"));
  // Setting an empty password takes the old one away: the field goes back to 21 NULs, with no
  // mark, instead of holding a hash of nothing.
  ASSERT_EQ(0, SetUserPassword(&u, ""));
  EXPECT_FALSE(PasswordIsHashed(u));
  EXPECT_EQ(0, CheckUserPassword(u, "SOMETHING"));
  EXPECT_EQ(std::string(21, '\0'), u.UserPassword);
}

TEST(Passwords, TwentyCharactersCount) {
  UserRecord u;
  std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  // 23 characters go in and the last three are dropped, so the first 20 alone match afterwards; 19
  // are too few.
  ASSERT_EQ(0, SetUserPassword(&u, twenty + "UVW"));  // the prompt takes 20
  EXPECT_EQ(1, CheckUserPassword(u, twenty));
  EXPECT_EQ(0, CheckUserPassword(u, twenty.substr(0, 19)));
}

// Whether a password is set, the one thing a status line or a listing
// shows of it: clear text or hashed alike, nothing for an empty field.
TEST(Passwords, SetOrNone) {
  UserRecord u = WithClearText("ABC");
  EXPECT_TRUE(PasswordIsSet(u));
  ASSERT_EQ(0, SetUserPassword(&u, "ABC"));
  EXPECT_TRUE(PasswordIsSet(u));
  ASSERT_EQ(0, SetUserPassword(&u, "A MUCH LONGER ONE"));
  EXPECT_TRUE(PasswordIsSet(u));
  ASSERT_EQ(0, SetUserPassword(&u, ""));
  EXPECT_FALSE(PasswordIsSet(u));
  EXPECT_FALSE(PasswordIsSet(UserRecord()));
}

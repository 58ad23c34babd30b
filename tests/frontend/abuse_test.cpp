// The limits per address: the connect rate, the cap on open calls, the
// ban after a flood or after wrong passwords, and its end.
#include <gtest/gtest.h>

#include "frontend/tarnd.h"

namespace {

FrontEndDescription Limits() {
  FrontEndDescription f;
  f.ConnectsPerMinute = 3;
  f.ConnectionsPerAddress = 2;
  f.BanAfterConnects = 6;
  f.BanAfterFailedLogons = 3;
  f.BanMinutes = 10;
  return f;
}

Admission Connect(AbuseTable *t, const char *address, int64_t ms, bool *banned = nullptr) {
  bool b = false;
  Admission a = AdmitConnect(t, Limits(), address, ms, &b);
  if (banned) *banned = b;
  return a;
}

}  // namespace

TEST(Abuse, RateAndOpenCallsAreCountedPerAddress) {
  AbuseTable t;
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.1", 0));
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.1", 10));
  EXPECT_EQ(Admission::TooMany, Connect(&t, "10.0.0.1", 20)); /* two open already */
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.2", 20));   /* another address */
  NoteCallClosed(&t, "10.0.0.1");
  EXPECT_EQ(Admission::TooFast, Connect(&t, "10.0.0.1", 30)); /* the fourth this minute */
  /* A minute later the old connects no longer count. */
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.1", 61000));
}

TEST(Abuse, AFloodBansTheAddressUntilTheBanEnds) {
  AbuseTable t;
  bool banned = false;
  int64_t ms = 0;
  for (int i = 0; i < 5; i++) EXPECT_NE(Admission::Banned, Connect(&t, "10.0.0.1", ms += 10));
  EXPECT_EQ(Admission::Banned, Connect(&t, "10.0.0.1", ms += 10, &banned));
  EXPECT_TRUE(banned);
  EXPECT_EQ(Admission::Banned, Connect(&t, "10.0.0.1", ms + 9 * 60000, &banned));
  EXPECT_FALSE(banned); /* still the same ban */
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.2", ms));
  NoteCallClosed(&t, "10.0.0.1");
  NoteCallClosed(&t, "10.0.0.1");
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.1", ms + 10 * 60000 + 1));
}

TEST(Abuse, WrongPasswordsBanOnceTheyAddUp) {
  AbuseTable t;
  FrontEndDescription f = Limits();
  EXPECT_FALSE(NoteFailedLogons(&t, f, "10.0.0.1", 2, 0));
  EXPECT_EQ(Admission::Admit, Connect(&t, "10.0.0.1", 100));
  /* Failures older than the ban's time are forgotten. */
  EXPECT_FALSE(NoteFailedLogons(&t, f, "10.0.0.1", 2, 11 * 60000));
  EXPECT_TRUE(NoteFailedLogons(&t, f, "10.0.0.1", 1, 11 * 60000 + 5));
  EXPECT_EQ(Admission::Banned, Connect(&t, "10.0.0.1", 11 * 60000 + 10));
  EXPECT_FALSE(NoteFailedLogons(&t, f, "10.0.0.3", 0, 0));
}

TEST(Abuse, TheTableForgetsQuietAddresses) {
  AbuseTable t;
  for (int i = 0; i < 5000; i++) {
    std::string a = "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    Connect(&t, a.c_str(), 0);
    NoteCallClosed(&t, a);
  }
  Connect(&t, "10.9.9.9", 120000);
  EXPECT_LT(t.addresses.size(), 4200u);
}

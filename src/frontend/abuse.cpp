/*
** abuse.cpp -- the limits per caller address: a connect rate, a cap on
** calls open at once, and a ban for a while after a flood of connects or
** repeated wrong passwords.  Only network callers are counted; the
** sysop's local logon never passes through here.
**
** Invariants:
**   1. The table stays bounded: past ADDRESS_TABLE_MAX addresses, those
**      with nothing open, no ban and no connect this minute are dropped.
**   2. A connect refused for its rate still counts towards a flood ban,
**      so a loop of connects ends banned rather than refused forever.
*/
#include "frontend/tarnd.h"

static const size_t ADDRESS_TABLE_MAX = 4096;
static const int64_t MINUTE_MS = 60000;

static void Forget(std::deque<int64_t> *times, int64_t olderThan) {
  while (!times->empty() && times->front() < olderThan) times->pop_front();
}

static void Sweep(AbuseTable *t, int64_t nowMs) {
  if (t->addresses.size() <= ADDRESS_TABLE_MAX) return;
  for (auto i = t->addresses.begin(); i != t->addresses.end();) {
    AddressRecord &r = i->second;
    bool idle = r.open == 0 && r.bannedUntil <= nowMs && nowMs - r.lastSeenMs > MINUTE_MS;
    i = idle ? t->addresses.erase(i) : std::next(i);
  }
}

static void Ban(AddressRecord *r, const FrontEndDescription &f, int64_t nowMs) {
  r->bannedUntil = nowMs + static_cast<int64_t>(f.BanMinutes) * MINUTE_MS;
  r->failures.clear();
}

Admission AdmitConnect(AbuseTable *t, const FrontEndDescription &f, const std::string &address, int64_t nowMs,
                       bool *banned) {
  *banned = false;
  Sweep(t, nowMs);
  AddressRecord &r = t->addresses[address];
  r.lastSeenMs = nowMs;
  if (r.bannedUntil > nowMs) return Admission::Banned;
  Forget(&r.connects, nowMs - MINUTE_MS);
  r.connects.push_back(nowMs);
  if (static_cast<int>(r.connects.size()) >= f.BanAfterConnects) {
    Ban(&r, f, nowMs);
    *banned = true;
    return Admission::Banned;
  }
  if (static_cast<int>(r.connects.size()) > f.ConnectsPerMinute) return Admission::TooFast;
  if (r.open >= f.ConnectionsPerAddress) return Admission::TooMany;
  r.open++;
  return Admission::Admit;
}

void NoteCallClosed(AbuseTable *t, const std::string &address) {
  auto i = t->addresses.find(address);
  if (i != t->addresses.end() && i->second.open > 0) i->second.open--;
}

bool NoteFailedLogons(AbuseTable *t, const FrontEndDescription &f, const std::string &address, int count,
                      int64_t nowMs) {
  if (count <= 0) return false;
  AddressRecord &r = t->addresses[address];
  r.lastSeenMs = nowMs;
  int64_t window = static_cast<int64_t>(f.BanMinutes > 0 ? f.BanMinutes : 1) * MINUTE_MS;
  Forget(&r.failures, nowMs - window);
  for (int i = 0; i < count; i++) r.failures.push_back(nowMs);
  if (static_cast<int>(r.failures.size()) < f.BanAfterFailedLogons) return false;
  Ban(&r, f, nowMs);
  return true;
}

const char *AdmissionText(Admission a) {
  switch (a) {
    case Admission::TooFast: return "\r\nToo many calls from your address just now.  Please wait a minute.\r\n";
    case Admission::TooMany: return "\r\nYour address already has all the calls it may have open.\r\n";
    case Admission::Banned: return "\r\nCalls from your address are refused for a while.\r\n";
    case Admission::Admit: break;
  }
  return "";
}

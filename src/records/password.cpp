/*
** password.cpp -- hash, check and recognise passwords in a UserRecord.
** See password.h for the stored form.
*/
#include "records/password.h"

#include <sodium.h>

#include <cstring>

#include "platform/text.h"

using namespace UserOffset;

/* The Argon2id costs by their mark (password.h): a stored hash is checked
** at the cost it was made with. */
struct HashCost {
  char mark;
  unsigned long long opslimit;
  size_t memlimit;
};
static const HashCost HASH_COSTS[] = {
    {HASHED_PASSWORD_MARK, 2, 19922944},       /* 19 MiB */
    {OLDER_HASHED_PASSWORD_MARK, 2, 67108864}, /* 64 MiB */
};

/* The cost a mark names, or null for clear text. */
static const HashCost *CostOf(char mark) {
  for (const HashCost &c : HASH_COSTS)
    if (c.mark == mark) return &c;
  return nullptr;
}

static const size_t SALT_BYTES = 7;          /* SpareTail + SpareByte */
static const char SALT_TAIL[] = "TARNWICK."; /* 9 bytes to make 16 */
static const size_t HASH_KEPT = 14;          /* bytes of the hash kept */
static const size_t HASH_TEXT = 19;          /* their base64 length */
static const size_t FIELD_WIDTH = 21;

static_assert(SALT_BYTES + sizeof SALT_TAIL - 1 == crypto_pwhash_SALTBYTES, "16-byte salt");
static_assert(1 + HASH_TEXT + 1 == FIELD_WIDTH, "mark, hash text and NUL fill the field");

static bool SodiumReady() {
  static int ready = -1;
  if (ready < 0) ready = sodium_init() >= 0 ? 1 : 0;
  return ready == 1;
}

/* The password as it is hashed: ASCII letters upper-cased, at most 20. */
static std::string Normalise(const std::string &clear) { return UpperText(clear.substr(0, PASSWORD_MAX_LENGTH)); }

/* The salt of a record: its 7 salt bytes and the fixed tail. */
static void RecordSalt(const UserRecord &u, unsigned char salt[crypto_pwhash_SALTBYTES]) {
  memcpy(salt, u.SpareTail.data(), 6);
  salt[6] = u.SpareByte;
  memcpy(salt + SALT_BYTES, SALT_TAIL, sizeof SALT_TAIL - 1);
}

/* The 19 characters of the hash of clear under the record's salt at a
** cost; false when the hash cannot be made (no memory). */
static bool HashText(const UserRecord &u, const HashCost &cost, const std::string &clear, char text[HASH_TEXT + 1]) {
  if (!SodiumReady()) return false;
  unsigned char salt[crypto_pwhash_SALTBYTES];
  RecordSalt(u, salt);
  std::string pw = Normalise(clear);
  unsigned char hash[crypto_pwhash_BYTES_MIN];
  if (crypto_pwhash(hash, sizeof hash, pw.data(), pw.size(), salt, cost.opslimit, cost.memlimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  sodium_bin2base64(text, HASH_TEXT + 1, hash, HASH_KEPT, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(hash, sizeof hash);
  sodium_memzero(&pw[0], pw.size());
  return true;
}

/* The field's bytes up to its first NUL. */
static std::string FieldText(const UserRecord &u) {
  const std::string &f = u.UserPassword;
  size_t n = 0;
  while (n < f.size() && n < FIELD_WIDTH && f[n] != 0) n++;
  return f.substr(0, n);
}

bool PasswordIsHashed(const UserRecord &u) { return !u.UserPassword.empty() && CostOf(u.UserPassword[0]); }

bool PasswordNeedsRehash(const UserRecord &u) {
  if (PasswordIsHashed(u)) return u.UserPassword[0] != HASHED_PASSWORD_MARK;
  return !FieldText(u).empty();
}

int SetUserPassword(UserRecord *u, const std::string &clear) {
  if (clear.empty()) {
    u->UserPassword.assign(FIELD_WIDTH, '\0');
    return 0;
  }
  if (!SodiumReady()) return -1;
  UserRecord salted = *u;
  unsigned char fresh[SALT_BYTES];
  randombytes_buf(fresh, sizeof fresh);
  memcpy(salted.SpareTail.data(), fresh, 6);
  salted.SpareByte = fresh[6];
  char text[HASH_TEXT + 1];
  if (!HashText(salted, *CostOf(HASHED_PASSWORD_MARK), clear, text)) return -1;
  u->SpareTail = salted.SpareTail;
  u->SpareByte = salted.SpareByte;
  u->UserPassword.assign(FIELD_WIDTH, '\0');
  u->UserPassword[0] = HASHED_PASSWORD_MARK;
  memcpy(&u->UserPassword[1], text, HASH_TEXT);
  return 0;
}

bool ClearPasswordsEqual(const std::string &a, const std::string &b) {
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < a.size(); i++)
    diff |= static_cast<unsigned>(AsciiUpper(a[i]) ^ AsciiUpper(i < b.size() ? b[i] : '\0'));
  return diff == 0;
}

/* Clear text from another tool: equal without regard to case. */
static int CheckClearText(const UserRecord &u, const std::string &entry) {
  std::string stored = FieldText(u);
  if (stored.empty()) return 0;
  return ClearPasswordsEqual(stored, entry) ? 1 : 0;
}

int CheckUserPassword(const UserRecord &u, const std::string &entry) {
  if (entry.empty()) return 0;
  if (!PasswordIsHashed(u)) return CheckClearText(u, entry);
  if (u.UserPassword.size() < 1 + HASH_TEXT) return 0;
  char text[HASH_TEXT + 1];
  if (!HashText(u, *CostOf(u.UserPassword[0]), entry, text)) return 0;
  return sodium_memcmp(text, u.UserPassword.data() + 1, HASH_TEXT) == 0 ? 1 : 0;
}

bool PasswordIsSet(const UserRecord &u) { return PasswordIsHashed(u) || !FieldText(u).empty(); }

/*
** password.h -- callers' passwords in the user record, never in the clear.
**
** A password is set and checked only through these functions.  The record
** holds a salted Argon2id hash of the upper-cased password, so that a copy
** of the user file (or of TARN.SYS, which carries the record to doors)
** gives nobody a caller's password, and passwords stay case-insensitive.
**
** The hashed form, in the 21 bytes of UserPassword and the spare bytes:
**
**   FIELD          OFFSET WIDTH CONTENT
**   UserPassword       26     1 the mark of the hash's cost: 0x02
**                               (HASHED_PASSWORD_MARK), or 0x01 for the
**                               older cost
**                      27    19 the first 14 bytes of the hash, URL-safe
**                               base64 without padding ('A'-'Z', 'a'-'z',
**                               '0'-'9', '-', '_')
**                      46     1 NUL
**   SpareTail        1164     6 salt bytes 0-5 (random per password)
**   SpareByte        1138     1 salt byte 6
**
** The hash is crypto_pwhash (Argon2id 1.3) at the cost the mark names, a
** 16-byte salt made of the 7 salt bytes followed by the 9 bytes
** "TARNWICK.", and the password upper-cased (ASCII letters) and cut to its
** first 20 characters, the most the password prompt takes.  The costs, as
** numbers because the stored hashes depend on them:
**
**   MARK  PASSES  MEMORY
**   0x02       2  19 MiB   new passwords: the common guidance for
**                          interactive logons; about 20 ms a check
**   0x01       2  64 MiB   older hashes, checked at their own cost and
**                          rewritten at 0x02 after the next good logon
**
** The hash's memory is mapped for the check and unmapped after it, so a
** node's memory is back to its size once the password is checked.
**
** A record whose UserPassword does not begin with the mark holds a clear
** text password written by another tool (or an older system).  It is
** accepted by comparing clear text without regard to case; the logon code
** rewrites it hashed (SetUserPassword) after the caller's next successful
** logon, as it does a hash of the older cost (PasswordNeedsRehash).  An
** empty field is no password: no entry matches it.
**
** Invariants:
**   1. SetUserPassword never leaves the clear text in the record.
**   2. CheckUserPassword compares in constant time for hashed records.
**   3. SpareWord is not touched: registration sets it to 0 before the
**      password is chosen.
*/
#ifndef TARN_RECORDS_PASSWORD_H
#define TARN_RECORDS_PASSWORD_H

#include <string>

#include "records/user_record.h"

/* The mark of a hash made now, and of one made at the older cost. */
constexpr char HASHED_PASSWORD_MARK = '\x02';
constexpr char OLDER_HASHED_PASSWORD_MARK = '\x01';

/* Most characters of a password that count. */
constexpr size_t PASSWORD_MAX_LENGTH = 20;

/* Stars shown for a password: the length of a hashed one is not kept, so
** none is shown by its length. */
constexpr int PASSWORD_DISPLAY_LENGTH = 8;

/* Store clear (any case) hashed with a new salt.  An empty clear text
** clears the password.  0, or -1 when no hash could be made (the record's
** password is then unchanged). */
int SetUserPassword(UserRecord *u, const std::string &clear);

/* 1 when entry (any case) is the record's password, 0 when it is not.
** An empty entry never matches. */
int CheckUserPassword(const UserRecord &u, const std::string &entry);

/* True when the record holds the hashed form, at either cost; false for
** clear text. */
bool PasswordIsHashed(const UserRecord &u);

/* True when a set password is in clear text or hashed at the older cost:
** the logon rewrites it with SetUserPassword once its owner has given it. */
bool PasswordNeedsRehash(const UserRecord &u);

/* True when the record holds a password, hashed or in clear text; false
** for an empty field.  Wherever a password is shown it is only this: as
** PASSWORD_DISPLAY_LENGTH stars, or "(set)". */
bool PasswordIsSet(const UserRecord &u);

/* Two clear-text passwords (of a door, a bulletin, the node, or a record
** another tool wrote) equal without regard to case, compared in a time
** that depends on the lengths only. */
bool ClearPasswordsEqual(const std::string &a, const std::string &b);

#endif

/*
** hostkeys.cpp -- MakeHostKeys, through libssh's key functions.
*/
#include "hostkeys.h"

#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// Makes the SSH host keys that a system directory lacks. HostKeyFiles and MakeHostKeys walk this
// one table, so the files listed are those that get made.
static const struct {
  const char *file;
  enum ssh_keytypes_e type;
  // Only RSA takes a length; an ed25519 key has one fixed size, hence 0.
  int bits;
} HOST_KEYS[] = {
    {"ssh_host_ed25519_key", SSH_KEYTYPE_ED25519, 0},
    {"ssh_host_rsa_key", SSH_KEYTYPE_RSA, 3072},
};

std::vector<std::string> HostKeyFiles(const std::string &root) {
  std::vector<std::string> files;
  for (const auto &k : HOST_KEYS) files.push_back(root + "/" + k.file);
  return files;
}

// When the second key fails, the first stays in place, and the next run skips it.
int MakeHostKeys(const std::string &root, std::vector<std::string> *report, std::string *error) {
  for (const auto &k : HOST_KEYS) {
    std::string path = root + "/" + k.file;
    if (access(path.c_str(), F_OK) == 0) continue;
    ssh_key key = nullptr;
    if (ssh_pki_generate(k.type, k.bits, &key) != SSH_OK) {
      *error = std::string("cannot make the SSH host key ") + k.file;
      return -1;
    }
    /* The key is written beside its final name with only the owner's
    ** modes, then renamed: a half-written key is never taken. */
    std::string part = path + ".new";
    // The mask belongs to the whole process, so it is put back right after the export.
    mode_t old = umask(077);
    int rc = ssh_pki_export_privkey_file(key, nullptr, nullptr, nullptr, part.c_str());
    umask(old);
    // Freed before rc is looked at, so the failing path does not leak it.
    ssh_key_free(key);
    if (rc != SSH_OK || chmod(part.c_str(), 0600) != 0 || rename(part.c_str(), path.c_str()) != 0) {
      remove(part.c_str());
      *error = "cannot write " + path;
      return -1;
    }
    report->push_back(std::string("made    ") + k.file);
  }
  return 0;
}

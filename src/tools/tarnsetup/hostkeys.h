/*
** hostkeys.h -- the SSH host keys of a system: made once by tarnsetup
** build, read by tarnd's SSH listener.
*/
#ifndef TARN_TARNSETUP_HOSTKEYS_H
#define TARN_TARNSETUP_HOSTKEYS_H

#include <string>
#include <vector>

/* The host key files in the system directory: an ed25519 key, and an RSA
** key for clients older than ed25519. */
std::vector<std::string> HostKeyFiles(const std::string &root);

/* Make each host key of root that is missing (private key files, mode
** 0600; a key that is there is never replaced, so callers' clients keep
** trusting the board).  Each key made goes into *report.  0, or -1 with
** the reason in *error. */
int MakeHostKeys(const std::string &root, std::vector<std::string> *report, std::string *error);

#endif

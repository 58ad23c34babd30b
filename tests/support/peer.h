/*
** peer.h -- the far end of a line in a test: what arrives on a
** descriptor within a while.
*/
#ifndef TARN_TESTS_SUPPORT_PEER_H
#define TARN_TESTS_SUPPORT_PEER_H

#include <string>

/* What arrives on fd within ms milliseconds (then as long as more follows
** within 50 ms); *closed is set when the other end closed. */
std::string PeerRead(int fd, int ms, bool *closed = nullptr);

#endif

/*
** peer.cpp -- see peer.h.
*/
#include "peer.h"

#include <poll.h>
#include <unistd.h>

std::string PeerRead(int fd, int ms, bool *closed) {
  std::string got;
  if (closed) *closed = false;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    // A timeout and a failed poll both return what has come so far and leave *closed false; only
    // the read below reports closing.
    if (poll(&p, 1, ms) <= 0) return got;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (closed) *closed = true;
      return got;
    }
    got.append(buf, static_cast<size_t>(n));
    ms = 50;
  }
}

// Walks of a message base of 1,000,000 messages on the local disk, the
// real paths:
//
//   walk     every index entry in order through WalkMessages, counting the
//            messages to the caller (the count of new mail above a pointer
//            of 0).  Compared with a sequential read of the .NDX.
//   thread   the thread of message 1 (ThreadOf): every later message's
//            header looked at for its ReferTo.  Compared with a sequential
//            read of the .NDX and the .DAT.
//
// Each is the median of a few runs, printed with its reference and ratio.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "messages/msgstore.h"
#include "messages/reader.h"
#include "platform/clock.h"
#include "support/bigbase.h"
#include "support/tempnode.h"

namespace {

using Clock = std::chrono::steady_clock;

const int32_t kMessages = 1000000;

double MedianMs(int runs, const std::function<void()> &run) {
  std::vector<double> ms;
  for (int i = 0; i < runs; i++) {
    Clock::time_point t0 = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The files read from start to end a megabyte at a time, as cat would.
void ReadSequentially(std::initializer_list<const char *> paths) {
  static std::vector<char> buf(1 << 20);
  for (const char *path : paths) {
    int fd = open(path, O_RDONLY);
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }
}

}  // namespace

int main() {
  UseFakeClock(ClockSeconds());
  TempNode node(20);
  WriteBase("BIG", kMessages);
  MessageBase b;
  OpenMessageBase(&b, "BIG", 0);
  ReadSequentially({"BIG.NDX", "BIG.DAT"}); /* both in the page cache, for every run alike */

  int mail = 0;
  const std::string caller = "JOHN SMITH"; /* the reader's name, made once as the node's is */
  double walk = MedianMs(5, [&] {
    mail = 0;
    WalkMessages(&b, 1, kMessages, [&](int32_t, const MessageIndexEntry &e) {
      if (IsToReader(e, caller)) mail++;
      return true;
    });
  });
  double ndx = MedianMs(5, [] { ReadSequentially({"BIG.NDX"}); });
  printf("walk of %d index entries: %.1f ms, %d to the caller; sequential read of the .NDX %.1f ms; ratio %.1f\n",
         kMessages, walk, mail, ndx, walk / ndx);

  size_t members = 0;
  double thread = MedianMs(3, [&] { members = ThreadOf(&b, 1).size(); });
  double both = MedianMs(3, [] { ReadSequentially({"BIG.NDX", "BIG.DAT"}); });
  printf(
      "thread of message 1 over %d messages: %.1f ms, %zu in it; sequential read of the .NDX and .DAT %.1f ms; "
      "ratio %.1f\n",
      kMessages, thread, members, both, thread / both);
  CloseMessageBase(&b);
  return 0;
}

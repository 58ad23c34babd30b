// The message reader and editor on large bases, the real paths on the
// local disk with the fake caller line:
//
//   next new   R + in a base of 1,000,000 messages: the next message above
//              the last-read pointer found, read and shown.  Compared with
//              the 5 ms a caller may wait for it.
//   search     R S over 100,000 messages (one in a thousand holds the
//              word): every message judged.  Compared with grep -c for
//              the word over the same .DAT, run in the same process.
//   editor     the bytes the full-screen editor sends for a character
//              typed at the end of a line and for a redraw of its window.
//
// Each prints the reference and the ratio.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "call/state.h"
#include "conference/conference.h"
#include "messages/editor.h"
#include "messages/reader.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/config.h"
#include "records/user_record.h"
#include "startup/startup.h"
#include "support/bigbase.h"
#include "support/tempnode.h"
#include "terminal/console.h"
#include "terminal/termstate.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct BenchNode : TempNode {
  BenchNode() : TempNode(20) { Caller.UserName = "JOHN SMITH"; }
  MessagePlace Open(const std::string &prefix, MessageBase *b) {
    OpenMessageBase(b, prefix, 1);
    MessagePlace p;
    p.Base = b;
    return p;
  }
};

void NextNew(BenchNode &node) {
  const int32_t count = 1000000;
  WriteBase("BIG", count);
  MessageBase b;
  MessagePlace place = node.Open("BIG", &b);
  const MessageReader reader = CallerAsReader();
  const int rounds = 2000;
  std::vector<double> times;
  for (int i = 0; i < rounds; i++) {
    int32_t pointer = count - 1 - (i * 397) % 5000;
    SetLastReadPointer(&Caller.User, 0, pointer);
    ReadSelection sel;
    sel.Mode = READ_NEW;
    Clock::time_point t0 = Clock::now();
    int32_t m = NextSelected(&b, &sel, reader, 0, 1, pointer);
    StoredMessage msg;
    ReadStoredMessage(&b, m, &msg);
    ShowMessage(place, msg);
    times.push_back(MsSince(t0));
    FakeSerialTakeOutput();
  }
  std::sort(times.begin(), times.end());
  double median = times[times.size() / 2], worst = times.back();
  printf("next new message, base of %d: median %.3f ms, worst %.3f ms; limit 5 ms, ratio %.3f (worst %.3f)\n", count,
         median, worst, median / 5.0, worst / 5.0);
  CloseMessageBase(&b);
  std::filesystem::remove("BIG.DAT");
  std::filesystem::remove("BIG.NDX");
}

double GrepMs(const std::string &word, const std::string &file, long *matches) {
  std::vector<double> runs;
  for (int i = 0; i < 5; i++) {
    Clock::time_point t0 = Clock::now();
    FILE *p = popen(("grep -c " + word + " " + file).c_str(), "r");
    char line[64] = {0};
    if (p && fgets(line, sizeof line, p)) *matches = atol(line);
    if (p) pclose(p);
    runs.push_back(MsSince(t0));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void Search(BenchNode &node) {
  const int32_t count = 100000;
  WriteBase("MID", count);
  MessageBase b;
  node.Open("MID", &b);
  const MessageReader reader = CallerAsReader();
  std::vector<double> runs;
  int found = 0;
  for (int i = 0; i < 5; i++) {
    ReadSelection sel = ParseReadSelection({"R", "S", "ZEBRA"}, 1, 0);
    found = 0;
    Clock::time_point t0 = Clock::now();
    for (int32_t m = NextSelected(&b, &sel, reader, 0, 1, 0); m != 0; m = NextSelected(&b, &sel, reader, m, 1, 0))
      found++;
    runs.push_back(MsSince(t0));
  }
  std::sort(runs.begin(), runs.end());
  long grepped = 0;
  double grep = GrepMs("ZEBRA", "MID.DAT", &grepped);
  double ours = runs[runs.size() / 2];
  printf("R S ZEBRA over %d messages (%lld bytes): %.1f ms, %d found; grep -c %.1f ms, %ld found; ratio %.2f\n", count,
         static_cast<long long>(std::filesystem::file_size("MID.DAT")), ours, found, grep, grepped, ours / grep);
  CloseMessageBase(&b);
}

void EditorBytes(BenchNode &) {
  EditorContext ctx;
  ctx.To = "ALL";
  ctx.Subject = "Bytes";
  // Both runs start the same; the difference is what the last keys sent.
  auto sent = [&](const std::string &keys) {
    LoadMessageLines({"The first line of the text"});
    FakeSerialReset();
    FakeSerialFeed(keys + "\x1b");
    RunFullScreenEditor(ctx);
    std::string out = FakeSerialTakeOutput();
    return out.substr(0, out.rfind("\x1b[2J"));
  };
  std::string base = sent("");
  std::string typed = sent("abcdefghij");
  std::string redraw = sent("\x0c");
  size_t perChar = (typed.size() - base.size()) / 10;
  size_t window = redraw.size() - base.size();
  printf("editor: a character typed at the end of a line sends %zu byte(s); limit 1, ratio %.2f\n", perChar,
         static_cast<double>(perChar));
  printf("editor: a redraw of the screen sends %zu bytes for its 18 rows and the header (%zu a row on average)\n",
         window, window / 18);
}

}  // namespace

int main() {
  UseFakeClock(ClockSeconds());
  BenchNode node;
  EditorBytes(node);
  Search(node);
  NextNew(node);
  return 0;
}

// The watchers' keys at the monitor socket: each key is decoded whole,
// however the bytes of its sequence reach the node.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/console_keys.h"
#include "tempdir.h"

namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

int Attach(const std::string &path) {
  struct sockaddr_un sa;
  memset(&sa, 0, sizeof sa);
  sa.sun_family = AF_UNIX;
  memcpy(sa.sun_path, path.c_str(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(0, connect(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa)) << strerror(errno);
  return fd;
}

/* A watcher attaches and types `typed` in one write; the key bytes the
** node reads. */
std::string KeysOf(const std::string &typed) {
  TempDir dir;
  std::string path = dir.path() + "/MONITOR";
  setenv("TARN_MONITOR", path.c_str(), 1);
  const ConsoleBackend *b = MonitorConsoleBackend();
  std::string error;
  EXPECT_EQ(0, b->Open(&error)) << error;
  int fd = Attach(path);
  EXPECT_EQ(static_cast<ssize_t>(typed.size()), send(fd, typed.data(), typed.size(), 0));
  std::string keys;
  for (int k; (k = b->ReadKey()) >= 0;) keys.push_back(static_cast<char>(k));
  close(fd);
  b->Close();
  unsetenv("TARN_MONITOR");
  return keys;
}

}  // namespace

TEST(ConsoleMonitor, AWatchersKeysAreDecodedWhole) {
  std::string text(255, 'a'); /* a paste that ends one read a byte short of F5 */
  struct Case {
    const char *what;
    std::string typed, keys;
  } cases[] = {
      {"a function key", "\x1b[15~", Ext(SCAN_F5)},
      {"a function key cut by the end of a read", text + "\x1b[15~", text + Ext(SCAN_F5)},
      {"an Alt key cut by the end of a read", text + "\x1bp", text + Ext(SCAN_ALT_P)},
      {"a lone Esc after text", "ab\x1b", "ab\x1b"},
      {"a lone Esc at the end of a read", text + "\x1b", text + "\x1b"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.keys, KeysOf(c.typed)) << c.what;
}

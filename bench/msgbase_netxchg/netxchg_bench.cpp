// netxchg on a directory of 10,000 FidoNet messages: messages imported per
// second, and messages exported per second from a base of 10,000 echo
// messages.  The real program is run; setting up the files is not timed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/fidomsg.h"
#include "records/msgbase.h"

namespace {

const int MESSAGES = 10000;

std::string MakeTempDir() {
  char templ[] = "/tmp/tarnbench-XXXXXX";
  char *p = mkdtemp(templ);
  if (!p) abort();
  return p;
}

int Run(const std::string &cwd, const std::vector<std::string> &args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(NETXCHG_PATH));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(NETXCHG_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TypicalText() {
  std::string t = "\x01MSGID: 1:234/5 1234abcd\r";
  for (int i = 0; i < 12; i++) t += "A line of a typical echo mail message, about sixty characters.\r";
  t += "--- SomeTosser 1.0\r * Origin: A BBS somewhere (1:234/5)\rSEEN-BY: 234/5 6 7 8\r\x01PATH: 234/5\r";
  return t;
}

void WriteFidoFiles(const std::string &dir) {
  FidoMessage m;
  m.FromUserName = "Some Sender";
  m.ToUserName = "All";
  m.Subject = "A subject line";
  m.DateTime = "14 Mar 24  09:26:53";
  m.Text = TypicalText();
  std::string bytes = EncodeFidoMessage(m);
  for (int n = 2; n < MESSAGES + 2; n++) {
    DosFile f;
    FileOpen(&f, dir + "/" + std::to_string(n) + ".msg", FileAccess::ReadWrite, FileShare::DenyNone,
             FILE_CREATE | FILE_TRUNCATE);
    FileWrite(&f, bytes.data(), bytes.size());
    FileClose(&f);
  }
}

void BM_Import(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = MakeTempDir();
    std::filesystem::create_directory(dir + "/fido");
    WriteFidoFiles(dir + "/fido");
    state.ResumeTiming();
    if (Run(dir, {"/I", "BASE", "fido"}) != 0) state.SkipWithError("netxchg /I failed");
    state.PauseTiming();
    MessageBase b;
    OpenMessageBase(&b, dir + "/BASE", 0);
    PeekBaseHeader(&b);
    if (b.Header.HighMessage != MESSAGES) state.SkipWithError("not every message was imported");
    CloseMessageBase(&b);
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Export(benchmark::State &state) {
  std::string dir = MakeTempDir();
  MessageBase b;
  OpenMessageBase(&b, dir + "/BASE", 1);
  AcquireMessageBase(&b, nullptr, nullptr);
  std::vector<std::string> lines(12, "A line of a typical echo mail message, about sixty characters.");
  for (int i = 0; i < MESSAGES; i++) {
    MessageHeader h;
    h.From = "SOME SENDER";
    h.To = "ALL";
    h.Subject = "A subject line";
    h.Date = "03/14/24";
    h.Time = "09:26";
    h.Echo = 1;
    AppendMessage(&b, &h, lines);
  }
  UnlockMessageBase(&b);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir + "/fido");
    std::filesystem::create_directory(dir + "/fido");
    AcquireMessageBase(&b, nullptr, nullptr);
    b.Header.LastExported = 0;
    WriteBaseHeader(&b);
    UnlockMessageBase(&b);
    state.ResumeTiming();
    if (Run(dir, {"/E", "BASE", "fido"}) != 0) state.SkipWithError("netxchg /E failed");
  }
  if (!FileExists(dir + "/fido/" + std::to_string(MESSAGES + 1) + ".msg"))
    state.SkipWithError("not every message was exported");
  CloseMessageBase(&b);
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// netxchg on a directory of 10,000 FidoNet messages: messages imported per
// second, and messages exported per second from a base of 10,000 echo
// messages.  The real program is run; setting up the files is not timed,
// and they are synced to disk before the clock starts.
//
// The reference, in the same run: Debian's crashmail tossing the same
// 10,000 messages from one packet into a *.msg area (skipped where it is
// not installed).  The rates and their ratio are printed at the end,
// beside the rate at which the same synced files are merely deleted one
// by one, and the time netxchg's background remover takes to give their
// space back after the run (waited for outside the timing).
//
// TARN_NETXCHG_BEFORE=/path/to/an/older/netxchg adds BM_ImportBefore: the
// same import by that program, for a before-and-after in one run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/setaside.h"
#include "records/fidomsg.h"
#include "records/msgbase.h"
#include "support/runprogram.h"

namespace {

const int MESSAGES = 10000;

std::string MakeTempDir() {
  char templ[] = "/tmp/tarnbench-XXXXXX";
  char *p = mkdtemp(templ);
  if (!p) abort();
  return p;
}

const char *const CRASHMAIL = "/usr/bin/crashmail";

int Run(const std::string &cwd, const std::vector<std::string> &args) { return RunProgram(NETXCHG_PATH, cwd, args); }

double NowSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Seconds, summed over the runs, that the set-aside folders took to go.
double removerSeconds = 0;
int removerRuns = 0;

// Wait for the background remover of a run to finish with the folder.
void WaitForRemover(const std::string &fido) {
  double start = NowSeconds();
  std::string folder = fido + "/" + SET_ASIDE_FOLDER;
  while (std::filesystem::exists(folder) && NowSeconds() - start < 120) usleep(5000);
  removerSeconds += NowSeconds() - start;
  removerRuns++;
}

// Message n's text; each has its own MSGID, as real echo mail has.
std::string TypicalText(int n) {
  char id[64];
  snprintf(id, sizeof id, "\x01MSGID: 2:200/2 %08x\r", static_cast<unsigned>(n));
  std::string t = id;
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
  for (int n = 2; n < MESSAGES + 2; n++) {
    m.Text = TypicalText(n);
    std::string bytes = EncodeFidoMessage(m);
    DosFile f;
    FileOpen(&f, dir + "/" + std::to_string(n) + ".msg", FileAccess::ReadWrite, FileShare::DenyNone,
             FILE_CREATE | FILE_TRUNCATE);
    FileWrite(&f, bytes.data(), bytes.size());
    FileClose(&f);
  }
}

void ImportWith(benchmark::State &state, const char *program, bool waitForRemover) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = MakeTempDir();
    std::filesystem::create_directory(dir + "/fido");
    WriteFidoFiles(dir + "/fido");
    sync();
    state.ResumeTiming();
    if (RunProgram(program, dir, {"/I", "BASE", "fido"}) != 0) state.SkipWithError("netxchg /I failed");
    state.PauseTiming();
    if (waitForRemover) WaitForRemover(dir + "/fido");
    MessageBase b;
    OpenMessageBase(&b, dir + "/BASE", 0);
    PeekBaseHeader(&b);
    if (b.Header.HighMessage != MESSAGES) state.SkipWithError("not every message was imported");
    CloseMessageBase(&b);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}

void BM_Import(benchmark::State &state) { ImportWith(state, NETXCHG_PATH, true); }
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportBefore(benchmark::State &state) { ImportWith(state, getenv("TARN_NETXCHG_BEFORE"), false); }

void BM_DeleteFiles(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = MakeTempDir();
    WriteFidoFiles(dir);
    sync();
    state.ResumeTiming();
    for (int n = 2; n < MESSAGES + 2; n++) unlink((dir + "/" + std::to_string(n) + ".msg").c_str());
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}
BENCHMARK(BM_DeleteFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Put16(std::string *out, unsigned v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

// One type 2 packet from 2:200/2 to 2:200/1 holding the same messages as
// WriteFidoFiles, in echo area TEST_ECHO.
std::string FidoPacket() {
  std::string p;
  for (unsigned v : {2u, 1u, 2024u, 2u, 14u, 9u, 26u, 53u, 0u, 2u, 200u, 200u}) Put16(&p, v);
  p.append(10, '\0');  // product, serial, password
  Put16(&p, 2);
  Put16(&p, 2);
  p.append(20, '\0');
  for (int n = 2; n < MESSAGES + 2; n++) {
    for (unsigned v : {2u, 2u, 1u, 200u, 200u, 0u, 0u}) Put16(&p, v);
    std::string date = "14 Mar 24  09:26:53";
    p.append(date.c_str(), date.size() + 1);
    for (const char *s : {"All", "Some Sender", "A subject line"}) p.append(s, strlen(s) + 1);
    std::string text = "AREA:TEST_ECHO\r" + TypicalText(n);
    p.append(text.c_str(), text.size() + 1);
  }
  Put16(&p, 0);
  return p;
}

// One FidoNet system 2:200/1 linked with 2:200/2, echo area TEST_ECHO kept
// as *.msg files in <dir>/echo.
std::string CrashmailPrefs(const std::string &d) {
  for (const char *sub : {"/in", "/out", "/tmp", "/echo", "/bad", "/net", "/pkt"})
    std::filesystem::create_directory(d + sub);
  return "SYSOP \"Bench Sysop\"\nLOGFILE \"" + d +
         "/cm.log\"\nLOGLEVEL 1\n"
         "DUPEFILE \"" +
         d +
         "/cm.dupes\" 200\nDUPEMODE IGNORE\n"
         "INBOUND \"" +
         d + "/in\"\nOUTBOUND \"" + d +
         "/out\"\n"
         "TEMPDIR \"" +
         d + "/tmp\"\nCREATEPKTDIR \"" + d + "/tmp\"\nPACKETDIR \"" + d +
         "/out\"\n"
         "STATSFILE \"" +
         d +
         "/cm.stats\"\nDEFAULTZONE 2\nAKA 2:200/1.0\nDOMAIN \"FidoNet\"\n"
         "NODE 2:200/2.0 \"\" \"\"\n"
         "NETMAIL \"NETMAIL\" 2:200/1.0 MSG \"" +
         d +
         "/net\"\n"
         "AREA \"BAD\" 2:200/1.0 MSG \"" +
         d +
         "/bad\"\n"
         "AREA \"TEST_ECHO\" 2:200/1.0 MSG \"" +
         d +
         "/echo\"\n"
         "EXPORT 2:200/2.0\n";
}

void BM_CrashmailToss(benchmark::State &state) {
  if (access(CRASHMAIL, X_OK) != 0) {
    state.SkipWithError("crashmail is not installed (scripts/deps.sh installs it)");
    return;
  }
  const std::string packet = FidoPacket();
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = MakeTempDir();
    std::string prefs = CrashmailPrefs(dir);
    for (const auto &[name, text] :
         {std::pair{std::string("/crashmail.prefs"), prefs}, std::pair{std::string("/pkt/00000001.pkt"), packet}}) {
      FILE *f = fopen((dir + name).c_str(), "wb");
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    sync();
    state.ResumeTiming();
    if (RunProgram(CRASHMAIL, dir, {"SETTINGS", dir + "/crashmail.prefs", "TOSSDIR", dir + "/pkt", "NOSECURITY"}) != 0)
      state.SkipWithError("crashmail failed");
    state.PauseTiming();
    if (!std::filesystem::exists(dir + "/echo/" + std::to_string(MESSAGES + 1) + ".msg"))
      state.SkipWithError("crashmail did not toss every message");
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}
BENCHMARK(BM_CrashmailToss)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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

class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (!r.error_occurred && r.counters.count("items_per_second"))
        rate[r.run_name.function_name] = r.counters.at("items_per_second");
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (getenv("TARN_NETXCHG_BEFORE"))
    benchmark::RegisterBenchmark("BM_ImportBefore", BM_ImportBefore)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto &rate = reporter.rate;
  if (rate.count("BM_Import") && rate.count("BM_CrashmailToss"))
    printf("import of %d messages, after a sync: netxchg %.0f/s; crashmail %.0f/s; ratio %.2f\n", MESSAGES,
           rate["BM_Import"], rate["BM_CrashmailToss"], rate["BM_Import"] / rate["BM_CrashmailToss"]);
  if (rate.count("BM_ImportBefore") && rate.count("BM_CrashmailToss"))
    printf("the same import by %s: %.0f/s; ratio to crashmail %.2f\n", getenv("TARN_NETXCHG_BEFORE"),
           rate["BM_ImportBefore"], rate["BM_ImportBefore"] / rate["BM_CrashmailToss"]);
  if (rate.count("BM_DeleteFiles"))
    printf("deleting the same %d synced files one by one: %.0f/s\n", MESSAGES, rate["BM_DeleteFiles"]);
  if (removerRuns > 0)
    printf("after each import the background remover gave the files' space back in %.0f ms (%.0f files/s)\n",
           1000 * removerSeconds / removerRuns, MESSAGES / (removerSeconds / removerRuns));
  benchmark::Shutdown();
  return 0;
}

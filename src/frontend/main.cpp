/*
** main.cpp -- tarnd DIR: the front end of the system in DIR, in the
** foreground (systemd, tmux or a terminal holds it), until SIGTERM.
**
** The node program is $TARN, else the tarn beside tarnd (or in the
** build's node folder beside tarnd's), else tarn on PATH.
*/
#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/tarnd.h"
#include "hostkeys.h"
#include "platform/files.h"

/* Every caller holds a descriptor, a half-open connection too, and each
** node its line and monitor: the usual soft limit of 1,024 open files is
** lifted to what the system lets this process have (up to 65,536, which
** keeps the web listener's table of descriptors small). */
static void RaiseDescriptorLimit() {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return;
  rlim_t want = r.rlim_max == RLIM_INFINITY || r.rlim_max > 65536 ? 65536 : r.rlim_max;
  if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < want) {
    r.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

static bool Executable(const std::string &path) { return access(path.c_str(), X_OK) == 0; }

static std::string FindNodeProgram() {
  const char *env = getenv("TARN");
  if (env && *env) return env;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of('/'));
    for (const std::string &p : {dir + "/tarn", dir + "/../node/tarn"})
      if (Executable(p)) return p;
  }
  const char *path = getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= rest.size();) {
    size_t colon = rest.find(':', at);
    std::string dir = rest.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!dir.empty() && Executable(dir + "/tarn")) return dir + "/tarn";
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return "tarn";
}

/* The busy file, with its lines ending in CR LF. */
static std::string BusyText(const FrontEndSettings &s) {
  std::string path = s.frontEnd.BusyFile, text;
  if (!path.empty() && path[0] != '/') path = s.systemDir + "/" + path;
  if (path.empty() || !ReadWholeFile(path, &text)) {
    if (!s.frontEnd.BusyFile.empty()) TarndLog("%s: cannot be read; callers get the standard busy line", path.c_str());
    return "\r\nEvery node is busy just now.  Please call again in a few minutes.\r\n";
  }
  std::string out = "\r\n";
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

/* A listener that cannot open stops tarnd; the sysop is told which key
** of which file names its port, since the usual cause is another program
** (another tarnd, or a test) on the port.  Exit code 1. */
static int CannotListen(const char *callers, const char *key, const std::string &error, const FrontEndSettings &s) {
  TarndLog("cannot listen for %s callers: %s", callers, error.c_str());
  TarndLog("(the port is %s in [frontend] of %s/system.toml: stop what holds it, or choose another there)", key,
           s.systemDir.c_str());
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: tarnd DIR\n  answers every caller of the system in DIR (system.toml, [frontend])\n");
    return 2;
  }
  RaiseDescriptorLimit();
  Daemon d;
  std::string error;
  if (LoadFrontEndSettings(argv[1], &d.settings, &error) != 0) {
    fprintf(stderr, "tarnd: %s\n", error.c_str());
    return 1;
  }
  OpenTarndLog(d.settings.systemDir);
  d.tarnProgram = FindNodeProgram();
  d.busyText = BusyText(d.settings);
  for (const NodePlace &p : d.settings.nodes) {
    NodeSlot n;
    n.place = p;
    d.nodes.push_back(n);
  }
  const FrontEndDescription &f = d.settings.frontEnd;
  if (!f.Telnet.empty()) {
    Listener l;
    if (OpenTelnetListener(f.Telnet, &l, &error) != 0) return CannotListen("telnet", "Telnet", error, d.settings);
    d.listeners.push_back(l);
  }
  if (!f.Ssh.empty()) {
    Listener l;
    if (OpenSshListener(f.Ssh, HostKeyFiles(d.settings.systemDir), f.SshOldClients, &l, &error) != 0)
      return CannotListen("ssh", "Ssh", error, d.settings);
    d.listeners.push_back(l);
  }
  if (!f.Web.empty()) {
    Listener l;
    auto inSystem = [&](const std::string &p) { return p.empty() || p[0] == '/' ? p : d.settings.systemDir + "/" + p; };
    if (OpenWebListener(f.Web, inSystem(f.WebCertificate), inSystem(f.WebKey), &l, &error) != 0)
      return CannotListen("web", "Web", error, d.settings);
    d.listeners.push_back(l);
  }
  if (d.listeners.empty()) {
    TarndLog("no listener: [frontend] Telnet, Ssh and Web are empty");
    return 1;
  }
  int status = RunDaemon(&d);
  for (Listener &l : d.listeners)
    if (l.Shutdown) l.Shutdown(&l);
  return status;
}

/*
** netxchg_support.cpp -- see netxchg_support.h.
*/
#include "netxchg_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "records/msgcheck.h"

// Helpers that let a test prepare messages, run a program to its end and inspect what it left
// behind. The two program wrappers go through RunProgram, which forks, executes the program and
// gathers its output through a pipe. The other helpers work directly on message files or on a
// message base named by its prefix, and report failure through default or sentinel results, not by
// failing the test.
ProgramRun RunProgram(const std::string &path, const std::vector<std::string> &args) {
  ProgramRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    // Both streams share one pipe, so error text lands in run.out among the normal output.
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the caller sees code 127.
    _exit(127);
  }
  // While the parent holds a write end, read never reports end of file and the loop below would
  // hang.
  close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  // Wait only after draining the pipe, as a child blocked on a full pipe would never exit. Exit 3
  // gives 3; death by signal 9 gives 128 + 9 = 137.
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun Netxchg(const std::vector<std::string> &args) { return RunProgram(NETXCHG_PATH, args); }
ProgramRun Msgview(const std::vector<std::string> &args) { return RunProgram(MSGVIEW_PATH, args); }

FidoMessage Fido(const std::string &from, const std::string &to, const std::string &subject, const std::string &text,
                 uint16_t attribute, int16_t replyTo, const std::string &date) {
  FidoMessage m;
  m.FromUserName = from;
  m.ToUserName = to;
  m.Subject = subject;
  m.DateTime = date;
  m.Attribute = attribute;
  m.ReplyTo = replyTo;
  m.Text = text;
  return m;
}

void WriteFido(const std::string &path, const FidoMessage &m) {
  DosFile f;
  if (FileOpen(&f, path, FileAccess::ReadWrite, FileShare::DenyNone, FILE_CREATE | FILE_TRUNCATE) != 0) return;
  std::string bytes = EncodeFidoMessage(m);
  FileWrite(&f, bytes.data(), bytes.size());
  FileClose(&f);
}

FidoMessage ReadFido(const std::string &path) {
  std::string bytes;
  FidoMessage m;
  // Set before decoding, so an unreadable file comes back as unterminated.
  m.TextTerminated = false;
  if (ReadWholeFile(path, &bytes)) DecodeFidoMessage(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &m);
  return m;
}

MessageBaseHeader BaseHeaderOf(const std::string &prefix) {
  MessageBase b;
  MessageBaseHeader h;
  // Stays -1 when the base cannot be opened or its header read.
  h.NextFreeBlock = -1;
  if (OpenMessageBase(&b, prefix, 0) == MSGBASE_OK && PeekBaseHeader(&b) == MSGBASE_OK) h = b.Header;
  CloseMessageBase(&b);
  return h;
}

StoredMessage MessageOf(const std::string &prefix, int32_t m) {
  StoredMessage s;
  MessageBase b;
  if (OpenMessageBase(&b, prefix, 0) == MSGBASE_OK && PeekBaseHeader(&b) == MSGBASE_OK)
    s.Status = ReadMessage(&b, m, &s.Entry, &s.Header, &s.Lines);
  CloseMessageBase(&b);
  return s;
}

int32_t AddMessage(const std::string &prefix, const std::string &from, const std::string &to,
                   const std::string &subject, const std::vector<std::string> &lines, int echo, int priv) {
  MessageBase b;
  if (OpenMessageBase(&b, prefix, 1) != MSGBASE_OK) return -1;
  if (AcquireMessageBase(&b, nullptr, nullptr) != MSGBASE_OK) return -1;
  MessageHeader h;
  h.From = from;
  h.To = to;
  h.Subject = subject;
  h.Date = "07/04/23";
  h.Time = "18:05";
  h.Echo = static_cast<uint8_t>(echo);
  h.Private = static_cast<uint8_t>(priv);
  int r = AppendMessage(&b, &h, lines);
  CloseMessageBase(&b);
  // The number comes from h as AppendMessage leaves it.
  return r == MSGBASE_OK ? h.MessageNumber : -1;
}

std::string BaseProblem(const std::string &prefix) {
  MessageBase b;
  std::string problem;
  if (OpenMessageBase(&b, prefix, 0) != MSGBASE_OK) return "cannot open";
  if (PeekBaseHeader(&b) != MSGBASE_OK) return "cannot read the base header";
  CheckMessageBase(&b, &problem);
  CloseMessageBase(&b);
  return problem;
}

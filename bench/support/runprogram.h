/*
** runprogram.h -- running one of the system's programs (or a reference
** program) from a benchmark: in a directory, its standard output thrown
** away, waited for.
*/
#ifndef TARN_BENCH_SUPPORT_RUNPROGRAM_H
#define TARN_BENCH_SUPPORT_RUNPROGRAM_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The program's exit code, -1 when it did not exit.  What the benchmark
// has buffered for its own output goes out first, else the child would
// write it once more.
inline int RunProgram(const char *program, const std::string &cwd, const std::vector<std::string> &args) {
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

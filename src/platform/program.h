/*
** program.h -- a program run with a fixed argument vector on three pipes:
** the file transfer programs, whose data stream the node carries between
** them and the caller's line byte for byte.
**
** Unlike the programs of child.h, these never see a command interpreter
** or a terminal: nothing a caller typed can change what runs, and the
** data is not touched by any line discipline.
**
** Invariants:
**   1. argv[0] is run as given (searched on PATH when it has no '/'),
**      with argv as its arguments: no shell, no word splitting, no
**      globbing.
**   2. The program starts in the given directory with the default signal
**      dispositions, an empty signal mask and a session of its own; its
**      standard input, output and error are the three pipes, and no other
**      descriptor of the node reaches it.
**   3. The node's ends of the pipes never block; a program that has ended
**      is reaped exactly once, and ProgramClose never leaves it running.
**   4. Writing to a program that has closed its input (or ended) fails;
**      it never raises SIGPIPE in the node.
*/
#ifndef TARN_PLATFORM_PROGRAM_H
#define TARN_PLATFORM_PROGRAM_H

#include <cstddef>
#include <string>
#include <vector>

struct PipedProgram {
  int pid = -1;
  int input = -1;      /* the program's standard input (node writes) */
  int output = -1;     /* its standard output (node reads) */
  int errors = -1;     /* its standard error (node reads) */
  bool exited = false; /* reaped; status holds its exit status */
  int status = -1;     /* exit status, -1 when killed by a signal */
};

/* Start argv in directory dir with env entries ("NAME=VALUE") put into
** the node's environment.  0, or -1 with the reason in *error. */
int ProgramStart(const std::vector<std::string> &argv, const std::string &dir, const std::vector<std::string> &env,
                 PipedProgram *p, std::string *error);

/* Read what the program wrote on fd (p->output or p->errors): the count
** (> 0), 0 when nothing waits now, -1 once that pipe is closed. */
long ProgramRead(int fd, char *buf, size_t n);

/* Write to the program's input: the count taken (maybe fewer than n),
** -1 once it has closed its input. */
long ProgramWrite(PipedProgram *p, const char *data, size_t n);

/* True once the program has ended (it is reaped then). */
bool ProgramEnded(PipedProgram *p);

/* Stop the program: SIGTERM to its session, SIGKILL after graceMs. */
void ProgramStop(PipedProgram *p, int graceMs);

/* Close the pipes and reap the program, stopping it first if it runs. */
void ProgramClose(PipedProgram *p);

/* True when name can be run: an executable file on PATH (or the path
** itself when it has a '/'). */
bool ProgramInstalled(const std::string &name);

#endif

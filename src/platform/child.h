/*
** child.h -- the programs the node starts and waits for: doors, remote
** DOS and the sysop's DOS commands on a pseudo-terminal of their own, and
** the sysop's shell on the node's own terminal.
**
** A program on a pseudo-terminal sees an ordinary terminal: the node holds
** the master side and relays between it and the caller's line (and the
** local screen), so a door reaches a caller on any line, the telnet socket
** of the virtual modem included, without knowing what the line is.
**
** Invariants:
**   1. Every program is run through the command interpreter
**      (CommandInterpreter: $COMSPEC, else /bin/sh) as "INTERPRETER -c
**      LINE", the line as given: the node never rewrites it.
**   2. The program on a pseudo-terminal leads a session of its own with
**      the terminal as its controlling terminal, the default signal
**      dispositions and an empty signal mask; no descriptor of the node
**      reaches it (the node opens everything close-on-exec).
**   3. The terminal starts as a login terminal would: canonical input with
**      echo, CR read as a line end, NL written as CR LF, Ctrl-C an
**      interrupt.  A program that wants raw keys sets raw mode itself.
**   4. Nothing here blocks the node for long: reads and writes on the
**      master never wait, and ChildHangUp gives the program a short grace
**      before it is killed.
*/
#ifndef TARN_PLATFORM_CHILD_H
#define TARN_PLATFORM_CHILD_H

#include <cstddef>
#include <string>
#include <vector>

/* A program running on a pseudo-terminal.  pid and master are -1 when
** none runs. */
struct PtyChild {
  int pid = -1;
  int master = -1;
  bool exited = false; /* reaped; status holds its exit status */
  int status = -1;     /* exit status, -1 when killed by a signal */
};

/* How the terminal looks to the program. */
struct PtyOptions {
  int rows = 24;
  int columns = 80;
  /* "NAME=VALUE" entries that replace or join the node's environment. */
  std::vector<std::string> environment;
};

/* Start "INTERPRETER -c commandLine" on a new pseudo-terminal.  0, or -1
** with the reason in *error (no terminal to be had, no process). */
int ChildStart(const std::string &commandLine, const PtyOptions &options, PtyChild *child, std::string *error);

/* What the program wrote: the count read (> 0), 0 when nothing waits now,
** -1 when its side of the terminal is closed and everything was read. */
long ChildRead(PtyChild *child, char *buf, size_t n);

/* Type bytes to the program: the count taken (possibly fewer than n when
** its input is full), -1 when its side is closed. */
long ChildWrite(PtyChild *child, const char *data, size_t n);

/* The key that erases a character while the program reads whole lines
** (canonical mode), or -1 while it reads raw keys. */
int ChildEraseKey(PtyChild *child);

/* True once the program has ended (it is reaped then). */
bool ChildEnded(PtyChild *child);

/* The caller is gone: hang the terminal up (SIGHUP to the program's
** session), and kill what is left after a grace of graceMs. */
void ChildHangUp(PtyChild *child, int graceMs);

/* Close the master and reap the program; a program still running is hung
** up first.  Safe on a child that never started. */
void ChildClose(PtyChild *child);

/* The descriptor to wait on for the program's output; -1 when none. */
int ChildDescriptor(const PtyChild *child);

/* Wait up to ms of real time for the program's output or its end, on no
** clock of the node's: the program runs in real time even while a test
** drives the node's clock. */
void ChildWaitForOutput(PtyChild *child, int ms);

/* Run the command interpreter itself on the node's own terminal and wait
** for it (the sysop's shell).  The node keeps the terminal's foreground
** afterwards even if the shell left it elsewhere.  The exit status, or -1. */
int RunInterpreterOnTerminal();

#endif

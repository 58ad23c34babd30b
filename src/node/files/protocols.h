/*
** protocols.h -- the file transfer protocols the node offers, and the
** protocol menu (the T command, the settings, a download or upload).
**
** The protocols are those of the transfer programs installed (lrzsz's
** sz and rz): ZMODEM with crash recovery, YMODEM batch, XMODEM-CRC and
** XMODEM-1K.  A protocol is offered only when both of its programs can
** be run; none of them transfers in both directions at once.
**
** Invariants:
**   1. The programs' argument vectors are fixed here; file names are
**      appended as separate arguments, never through a shell.
**   2. A letter that names no installed protocol is never used for a
**      transfer: the menu is asked instead.
*/
#ifndef TARN_NODE_FILES_PROTOCOLS_H
#define TARN_NODE_FILES_PROTOCOLS_H

#include <string>
#include <vector>

struct TransferProtocol {
  char letter;
  const char *name;
  bool batch;             /* several files in one transfer */
  bool bidirectional;     /* sends and receives at once */
  const char *send[8];    /* the sending program and its options */
  const char *receive[8]; /* the receiving program and its options */
  bool receiveNeedsName;  /* XMODEM carries no file name */
};

/* The protocols whose programs are installed, in menu order. */
std::vector<const TransferProtocol *> InstalledProtocols();

/* The installed protocol of a letter (any case), or null. */
const TransferProtocol *FindProtocol(char letter);

/* The menu: the installed protocols and (N)one, then the prompt; the
** letter chosen (upper case), 'N' for none, or 0 for Enter alone or an
** answer that names nothing offered. */
char AskProtocol(const std::string &prompt);

/* The protocol menu as the settings, the registration and T ask it: the
** letter chosen, 'N' for none, 0 for Enter alone (keep the letter). */
char ChooseTransferProtocol(const std::string &prompt);

/* T: the caller's default protocol, its letter from the command line (T Z)
** or from the menu (Enter keeps it), then said. */
void DefaultProtocolCommand();

/* The protocol of a transfer: the caller's DefaultProtocol when it is
** installed, else the menu.  Null when the caller chose none. */
const TransferProtocol *ProtocolForTransfer();

#endif

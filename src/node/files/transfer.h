/*
** transfer.h -- a file transfer program run on the caller's line: its
** data stream carried between it and the caller byte for byte, the
** node's carrier, time and idle checks kept while it runs, and its
** progress lines on the sysop's screen.
**
** Invariants:
**   1. The program is run with a fixed argument vector (protocols.h) in
**      the given directory; no shell sees any of it.
**   2. While it runs the line is transparent (no telnet line-end rules,
**      no character set translation), and afterwards it is not.
**   3. A carrier that drops, the caller's time running out, or no byte
**      either way for TRANSFER_IDLE_SECONDS stops the program; the caller
**      then gets the cancel sequence, so his side stops too.
**   4. The program never outlives the transfer.
*/
#ifndef TARN_NODE_FILES_TRANSFER_H
#define TARN_NODE_FILES_TRANSFER_H

#include <string>
#include <vector>

/* No byte either way for this long ends a transfer. */
constexpr int TRANSFER_IDLE_SECONDS = 60;

struct TransferResult {
  int started = 0;                /* the program could be started */
  int status = -1;                /* its exit status, -1 when killed */
  int carrierLost = 0;            /* stopped because the caller was gone */
  int timeUp = 0;                 /* stopped because the caller's time ran out */
  int idle = 0;                   /* stopped because nothing moved */
  std::vector<std::string> files; /* the files the program named, in order */
  std::string log;                /* what it wrote on its standard error */
};

/* Run argv in dir on the line, as above.  A program that reports its
** files ("Sending: NAME" / "Receiving: NAME") has them in files. */
TransferResult RunTransfer(const std::vector<std::string> &argv, const std::string &dir);

/* The files of a transfer that ended: all of them when it succeeded,
** otherwise those before the one it was busy with. */
std::vector<std::string> CompletedFiles(const TransferResult &r);

/* The node record shows the caller transferring files (status 'i') for
** the life of this, the idle status again afterwards. */
struct TransferStatus {
  TransferStatus();
  ~TransferStatus();
};

/* A private directory (0700) for the files of one transfer, inside
** parent, named for its purpose, the node and the process; emptied and
** removed when this goes (the end of the call included).  path is empty
** when it could not be made. */
struct TransferDirectory {
  std::string path;
  TransferDirectory(const std::string &parent, const std::string &purpose);
  ~TransferDirectory();
  TransferDirectory(const TransferDirectory &) = delete;
  TransferDirectory &operator=(const TransferDirectory &) = delete;
};

/* Tell the caller how the transfer ended (done of wanted files arrived);
** a caller who is gone ends the call here. */
void ReportTransfer(const TransferResult &r, size_t done, size_t wanted);

/* True when the transfer ran to its end without being stopped. */
bool TransferCompleted(const TransferResult &r);

#endif

/*
** telnet.h -- the telnet protocol of the virtual modem's data path, as
** protocol code that never touches a descriptor: bytes from the network
** in, the caller's data and the bytes to send back out.
**
** What a caller's telnet client is told, at the start of the connection:
** WILL ECHO and WILL SGA (the node echoes, character at a time), WILL and
** DO BINARY (8-bit code page 437 both ways), DO NAWS and DO TTYPE (the
** window size and terminal type, kept for later use).  Every other option
** the client asks for is refused.
**
** Invariants:
**   1. No IAC sequence ever reaches toNode: IAC IAC arrives as one 0xFF,
**      commands and negotiations are answered or dropped.
**   2. CR NUL and CR LF from the client arrive as CR alone, also when the
**      pair is split between two reads; except while the link is
**      transparent (a file transfer runs in binary), when the caller's
**      data arrives byte for byte.
**   3. Node data goes out with every 0xFF doubled; while the client has not
**      agreed to binary reception, a CR not followed by LF goes out as
**      CR NUL, as the network virtual terminal requires.
**   4. A malformed sequence from the client is dropped; it never ends the
**      connection or grows a buffer without bound: the protocol library
**      caps sub-negotiations, and the rest of one that passed the cap is
**      dropped up to its IAC SE rather than taken as the caller's keys.
**   5. What the node gets does not depend on how the network cut the
**      reads, malformed sequences or not, and the caller's keys after a
**      malformed sequence arrive.
*/
#ifndef TARN_PLATFORM_TELNET_H
#define TARN_PLATFORM_TELNET_H

#include <cstddef>
#include <string>

struct telnet_t;

struct TelnetLink {
  telnet_t *protocol = nullptr;
  std::string toNetwork;       /* bytes to write to the caller's connection */
  std::string toNode;          /* the caller's data for the node */
  std::string terminalType;    /* the first TTYPE IS, "" until the client says */
  int columns = 0, rows = 0;   /* the last NAWS, 0 until the client says */
  int refusedWindowSize = 0;   /* WONT NAWS: no window size will come */
  int refusedTerminalType = 0; /* WONT TTYPE: no terminal type will come */
  int clientReceivesBinary = 0;
  int clientSendsBinary = 0;
  int lastWasCr = 0;   /* the last data byte to the node was CR */
  int discarding = 0;  /* an overlong sub-negotiation: drop to IAC SE */
  int transparent = 0; /* a file transfer runs: data passes untouched */
  int restart = 0;     /* a malformed sequence: start the protocol anew */
  int inSequence = 0;  /* an IAC began a sequence not yet over */
  int sawData = 0;     /* the library handed over data (a sequence is over) */
  int errors = 0;      /* malformed sequences dropped (for tests) */
};

/* Prepare a link for a new connection and queue the opening negotiation
** into toNetwork. */
void TelnetOpen(TelnetLink *link);

/* Release the protocol state; the link may be opened again. */
void TelnetClose(TelnetLink *link);

/* Bytes that arrived from the network: the caller's data is appended to
** toNode, answers to the client to toNetwork. */
void TelnetFromNetwork(TelnetLink *link, const char *bytes, size_t n);

/* Data from the node for the caller, encoded onto toNetwork. */
void TelnetToNetwork(TelnetLink *link, const char *data, size_t n);

/* True when data goes out exactly as it is (no IAC, and no CR that the
** network virtual terminal would pad): it may be written without a copy. */
bool TelnetDataIsPlain(const TelnetLink *link, const char *data, size_t n);

#endif

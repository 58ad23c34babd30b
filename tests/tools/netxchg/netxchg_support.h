/*
** netxchg_support.h -- running netxchg (and msgview) in a temporary
** directory, building FidoNet stored messages as files and looking at the
** base they produce.
*/
#ifndef TARN_TESTS_NETXCHG_SUPPORT_H
#define TARN_TESTS_NETXCHG_SUPPORT_H

#include <string>
#include <vector>

#include "records/fidomsg.h"
#include "records/msgbase.h"

struct ProgramRun {
  int code = -1;   /* exit code, or 128 + signal */
  std::string out; /* standard output and error */
};

/* Run a program with arguments in the current directory, to its end. */
ProgramRun RunProgram(const std::string &path, const std::vector<std::string> &args);

ProgramRun Netxchg(const std::vector<std::string> &args);
ProgramRun Msgview(const std::vector<std::string> &args);

/* A stored message with the fields most tests set. */
FidoMessage Fido(const std::string &from, const std::string &to, const std::string &subject, const std::string &text,
                 uint16_t attribute = 0, int16_t replyTo = 0, const std::string &date = "14 Mar 24  09:26:53");

/* Write a message file (bytes as encoded). */
void WriteFido(const std::string &path, const FidoMessage &m);
FidoMessage ReadFido(const std::string &path);

/* One message of a base as a reader sees it. */
struct StoredMessage {
  MessageIndexEntry Entry;
  MessageHeader Header;
  std::vector<std::string> Lines;
  int Status = MSGBASE_NOT_FOUND;
};

MessageBaseHeader BaseHeaderOf(const std::string &prefix);
StoredMessage MessageOf(const std::string &prefix, int32_t m);

/* Append messages to a base as a node would. */
int32_t AddMessage(const std::string &prefix, const std::string &from, const std::string &to,
                   const std::string &subject, const std::vector<std::string> &lines, int echo, int priv = 0);

/* Check the base's invariants; empty when sound, else the problem. */
std::string BaseProblem(const std::string &prefix);

#endif

/*
** offline.cpp -- the QWK command: the packet down, the replies up, each
** through the transfer protocols of the file area in a private directory
** of the node that goes with the command.  See offline.h.
**
** Invariants:
**   1. The last-read pointers move only after a transfer that ran to its
**      end and the caller's yes to "Did the Packet Arrive Whole".
**   2. A REP packet that fails any check enters nothing; the caller is
**      told why and the caller log says so.
**   3. The caller is told how many messages of his packet were entered
**      and how many were skipped as entered before (a packet sent again).
*/
#include "offline/offline.h"

#include <sys/stat.h>

#include "call/callerlog.h"
#include "call/state.h"
#include "files/download.h"
#include "files/filearea.h"
#include "files/protocols.h"
#include "files/transfer.h"
#include "lifecycle/timelimits.h"
#include "offline/qwkpacket.h"
#include "offline/reppacket.h"
#include "platform/text.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"

/* Seconds of the caller's time a packet leaves for the rest of the call. */
static const int64_t QWK_TIME_RESERVE_SECONDS = 60;

static void Say(TextColor colour, int newlines, const std::string &text) {
  SetColor(colour);
  PrintBlankingControls(newlines, text);
}

/* The bytes that can be sent in the caller's time left. */
static int64_t BytesInTimeLeft() {
  int64_t seconds = static_cast<int64_t>(MinutesLeftQuietly()) * 60 - QWK_TIME_RESERVE_SECONDS;
  if (seconds <= 0) return 0;
  return seconds * TransferBitsPerSecond() / 10;
}

/* The files of a finished transfer; an XMODEM transfer names none, so the
** one file is there when it ran to its end. */
static std::vector<std::string> ArrivedFiles(const TransferResult &r, const TransferProtocol &p,
                                             const std::string &onlyFile) {
  if (!p.batch) return TransferCompleted(r) ? std::vector<std::string>{onlyFile} : std::vector<std::string>{};
  return CompletedFiles(r);
}

static std::vector<std::string> ProgramArgs(const char *const *program) {
  std::vector<std::string> argv;
  for (const char *const *a = program; *a; a++) argv.push_back(*a);
  return argv;
}

/* ----------------------------------------------------------- QWK D */

static void TellPacket(const QwkPacket &p, int64_t bytes) {
  Say(COLOR_CYAN, 1,
      std::to_string(p.Messages) + " Message(s) from " + std::to_string(p.Conferences) + " Conference(s), " +
          std::to_string(bytes) + " Bytes.");
  if (p.Full) Say(COLOR_YELLOW, 1, "Your Packet is Full: the rest waits for your next Packet.");
}

void DownloadQwkPacket() {
  TransferStatus status;
  PrintNewlines(1);
  TransferDirectory dir(".", "qwk");
  if (dir.path.empty()) {
    Say(COLOR_RED, 2, "Sorry, the Packet cannot be Written!");
    return;
  }
  Say(COLOR_CYAN, 1, "Packing your Mail ...");
  QwkPacket p;
  std::string why = BuildQwkPacket(dir.path, BytesInTimeLeft(), &p);
  if (!why.empty()) {
    Say(COLOR_RED, 2, why);
    return;
  }
  if (p.Messages == 0) {
    Say(COLOR_WHITE, 2, p.Full ? "Sorry, not Enough Time Left for a Packet!" : "No New Messages for a Packet.");
    return;
  }
  struct stat st;
  int64_t bytes = stat(p.Path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  TellPacket(p, bytes);
  std::string refusal = DownloadRefusal(1, bytes, 0, 0);
  if (!refusal.empty()) {
    Say(COLOR_RED, 2, refusal);
    return;
  }
  const TransferProtocol *proto = ProtocolForTransfer();
  if (!proto) return;
  std::string name = BoardPacketId() + ".QWK";
  PrintNewlines(1);
  Say(COLOR_YELLOW, 1, "Sending " + name + " with " + proto->name + ".");
  Say(COLOR_YELLOW, 1, "Start your download now (Ctrl-X several times aborts).");
  std::vector<std::string> argv = ProgramArgs(proto->send);
  argv.push_back(name); /* the program runs in dir */
  TransferResult r = RunTransfer(argv, dir.path);
  std::vector<std::string> done = ArrivedFiles(r, *proto, name);
  bool arrived = done.size() == 1 && done[0] == name;
  ReportTransfer(r, arrived ? 1 : 0, 1);
  if (arrived) {
    SetColor(COLOR_GREEN);
    AskYesNo("Did the Packet Arrive Whole", "Y");
    arrived = !Term.AnsweredNo;
  }
  if (!arrived) {
    Say(COLOR_RED, 2, "Your Last-Read Pointers are Unchanged.");
    return;
  }
  ConfirmQwkPacket(p);
  LogCaller(0, "QWK Packet Downloaded: " + std::to_string(p.Messages) + " Message(s) (" +
                   std::string(1, proto->letter) + ")");
  Say(COLOR_GREEN, 2, "Your Last-Read Pointers are Updated.");
}

/* ----------------------------------------------------------- QWK U */

void UploadRepPacket() {
  TransferStatus status;
  PrintNewlines(1);
  const TransferProtocol *proto = ProtocolForTransfer();
  if (!proto) return;
  TransferDirectory dir(".", "rep");
  if (dir.path.empty()) {
    Say(COLOR_RED, 2, "Sorry, the Packet cannot be Received!");
    return;
  }
  std::string name = BoardPacketId() + ".REP";
  PrintNewlines(1);
  Say(COLOR_YELLOW, 1, "Receiving " + name + " with " + proto->name + ".");
  Say(COLOR_YELLOW, 1, "Start your upload now (Ctrl-X several times aborts).");
  std::vector<std::string> argv = ProgramArgs(proto->receive);
  if (proto->receiveNeedsName) {
    argv.push_back("--");
    argv.push_back(name);
  }
  TransferResult r = RunTransfer(argv, dir.path);
  std::vector<std::string> done = ArrivedFiles(r, *proto, name);
  if (r.carrierLost) done.clear();
  ReportTransfer(r, done.size() == 1 ? 1 : 0, 1);
  if (done.size() != 1) {
    if (done.size() > 1) Say(COLOR_RED, 1, "Send One Packet at a Time.");
    Say(COLOR_RED, 2, "Nothing was Entered.");
    return;
  }
  std::vector<RepMessage> messages;
  std::string why = done[0].find('/') != std::string::npos || done[0] == ".."
                        ? "The Packet has no File Name."
                        : ReadRepPacket(dir.path + "/" + done[0], &messages);
  RepEntry entry;
  if (why.empty()) why = EnterRepMessages(messages, &entry);
  if (!why.empty()) {
    Say(COLOR_RED, 1, "Packet Refused: " + why);
    Say(COLOR_RED, 2, "Nothing was Entered.");
    LogCaller(0, "REP Packet Refused: " + why);
    return;
  }
  std::string skipped = entry.Skipped > 0 ? ", " + std::to_string(entry.Skipped) + " Skipped" : std::string();
  Say(COLOR_GREEN, 2,
      std::to_string(entry.Entered) + " of " + std::to_string(messages.size()) + " Message(s) Entered" + skipped +
          (entry.Skipped > 0 ? " as Already Entered." : "."));
  /* The log's line is short: each skipped message has a line of its own. */
  LogCaller(0, "REP Packet Uploaded: " + std::to_string(entry.Entered) + " Message(s) Entered" + skipped);
}

/* -------------------------------------------------------------- QWK */

int CommandOfflineMail() {
  std::string choice;
  if (Term.WordCount > 1) {
    choice = Term.InputWords[1];
  } else {
    PrintNewlines(1);
    SetColor(COLOR_GREEN);
    InputLine(1, 1, 0, "(D)ownload a Packet, (U)pload Replies, (Enter)=none", nullptr);
    choice = Term.InputBuffer;
  }
  char c = choice.empty() ? 0 : AsciiUpper(choice[0]);
  if (c == 'D')
    DownloadQwkPacket();
  else if (c == 'U')
    UploadRepPacket();
  return 1;
}

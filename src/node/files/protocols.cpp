/*
** protocols.cpp -- the protocol table, the menu and ChooseTransferProtocol
** of the logon and settings questions.  See protocols.h.
*/
#include "files/protocols.h"

#include "call/state.h"
#include "platform/program.h"
#include "platform/text.h"
#include "terminal/lineinput.h"
#include "terminal/output.h"
#include "terminal/termstate.h"
#include "users/settings.h"

/* -b: binary, no line-end conversion.  -vv: the progress lines the
** sysop's screen shows.  rz -R: restricted, so that a file name sent by
** the caller can never reach outside the receiving directory; -p: nothing
** there is replaced; -u: names are kept as sent (the node makes them
** safe itself). */
static const TransferProtocol PROTOCOLS[] = {
    {'Z', "Zmodem (crash recovery)", true, false, {"sz", "-b", "-vv"}, {"rz", "-b", "-vv", "-R", "-p", "-u"}, false},
    {'Y',
     "Ymodem Batch",
     true,
     false,
     {"sz", "--ymodem", "-k", "-b", "-vv"},
     {"rz", "--ymodem", "-b", "-vv", "-R", "-u"},
     false},
    {'X', "Xmodem-CRC", false, false, {"sz", "--xmodem", "-b", "-vv"}, {"rz", "--xmodem", "-c", "-b", "-vv"}, true},
    {'O',
     "Xmodem-1K",
     false,
     false,
     {"sz", "--xmodem", "-k", "-b", "-vv"},
     {"rz", "--xmodem", "-c", "-b", "-vv"},
     true},
};

static bool Installed(const TransferProtocol &p) {
  return ProgramInstalled(p.send[0]) && ProgramInstalled(p.receive[0]);
}

std::vector<const TransferProtocol *> InstalledProtocols() {
  std::vector<const TransferProtocol *> list;
  for (const TransferProtocol &p : PROTOCOLS)
    if (Installed(p)) list.push_back(&p);
  return list;
}

const TransferProtocol *FindProtocol(char letter) {
  char up = AsciiUpper(letter);
  for (const TransferProtocol *p : InstalledProtocols())
    if (p->letter == up) return p;
  return nullptr;
}

char AskProtocol(const std::string &prompt) {
  std::vector<const TransferProtocol *> list = InstalledProtocols();
  PrintNewlines(1);
  for (const TransferProtocol *p : list) {
    SetColor(COLOR_GREEN);
    Print(0, std::string("  (") + p->letter + ") ");
    SetColor(COLOR_CYAN);
    Print(1, p->name);
  }
  SetColor(COLOR_GREEN);
  Print(0, "  (N) ");
  SetColor(COLOR_CYAN);
  Print(2, "None");
  SetColor(COLOR_YELLOW);
  InputLine(1, 1, 0, prompt, "");
  if (Term.InputBuffer.empty()) return 0;
  char c = AsciiUpper(Term.InputBuffer[0]);
  if (c == 'N') return 'N';
  return FindProtocol(c) ? c : '\0';
}

const TransferProtocol *ProtocolForTransfer() {
  const TransferProtocol *p = FindProtocol(static_cast<char>(Caller.User.DefaultProtocol));
  if (p) return p;
  char c = AskProtocol("Transfer Protocol, (Enter)=none");
  return c && c != 'N' ? FindProtocol(c) : nullptr;
}

char ChooseTransferProtocol(const std::string &prompt) { return AskProtocol(prompt); }

void DefaultProtocolCommand() {
  PrintNewlines(1);
  uint8_t &protocol = Caller.User.DefaultProtocol;
  if (Term.WordCount > 1 && !Term.InputWords[1].empty()) {
    protocol = static_cast<uint8_t>(AsciiUpper(Term.InputWords[1][0]));
  } else {
    char chosen = ChooseTransferProtocol("Default Transfer Protocol, (Enter)=no change");
    if (chosen) protocol = static_cast<uint8_t>(chosen); /* Enter keeps the letter */
  }
  SetColor(COLOR_RED);
  Print(2, DefaultProtocolText(protocol));
}

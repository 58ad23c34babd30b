/*
** charset.cpp -- the caller's character set, decided per caller: the
** terminal type tells for the terminals that say it plainly (the BBS
** terminals use code page 437, the terminals of today's systems UTF-8);
** when it does not, the caller is shown one box drawn both ways and says
** which one looks right.
*/
#include "frontend/tarnd.h"
#include "platform/text.h"

/* Terminal types by the start of their name, upper-cased. */
static const struct {
  const char *prefix;
  const char *charset;
} KNOWN_TERMINALS[] = {
    {"ANSI", "cp437"},  {"SYNCTERM", "cp437"}, {"PCANSI", "cp437"}, {"NETRUNNER", "cp437"}, {"QMODEM", "cp437"},
    {"CTERM", "cp437"}, {"MUFFIN", "cp437"},   {"ICY", "cp437"},    {"XTERM", "utf8"},      {"SCREEN", "utf8"},
    {"TMUX", "utf8"},   {"RXVT", "utf8"},      {"LINUX", "utf8"},   {"ALACRITTY", "utf8"},  {"KITTY", "utf8"},
    {"FOOT", "utf8"},   {"WEZTERM", "utf8"},   {"GNOME", "utf8"},   {"KONSOLE", "utf8"},    {"ST-", "utf8"},
};

std::string CharsetOfTerminal(const std::string &terminalType) {
  std::string t = UpperText(terminalType);
  for (const auto &k : KNOWN_TERMINALS)
    if (t.rfind(k.prefix, 0) == 0) return k.charset;
  return "";
}

std::string CharsetQuestion() {
  /* A box corner and bar: U+250C U+2500 U+2510 in UTF-8, then the same
  ** three in code page 437 (DA C4 BF). */
  return "\r\nWhich line shows a box corner and a bar?\r\n"
         "  1  \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\r\n"
         "  2  \xDA\xC4\xC4\xBF\r\n"
         "Press 1 or 2: ";
}

std::string CharsetAnswer(const std::string &typed) {
  for (char c : typed) {
    if (c == '1') return "utf8";
    if (c == '2' || c == '\r') return "cp437";
  }
  return "";
}

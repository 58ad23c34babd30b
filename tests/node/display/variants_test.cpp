// Which member of a display file's family is shown.
#include "display/variants.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "call/state.h"
#include "displayfixture.h"
#include "terminal/termstate.h"

class Variants : public DisplayTest {};

TEST_F(Variants, TheOrderOfTheFamily) {
  struct Case {
    std::vector<const char *> present;
    int terminal, noSecurity, noGraphics;
    const char *shown;  // "" for none
  } cases[] = {
      {{"MENU", "MENUG", "MENU.20"}, 0, 0, 0, "MENU.20"},  // non-ANSI: no G
      {{"MENUG", "MENU.20"}, 2, 0, 0, "MENU.20"},          // level beats graphics
      {{"MENUG", "MENU.20", "MENUG.20"}, 2, 0, 0, "MENUG.20"},
      {{"MENUG", "MENU.20", "MENUG.20"}, 1, 0, 0, "MENUG.20"},  // B&W ANSI too
      {{"MENU", "MENUG", "MENUG.20"}, 2, 1, 0, "MENUG"},        // no level variants
      {{"MENU", "MENUG", "MENUG.20"}, 2, 1, 1, "MENU"},
      {{"MENU", "MENUG.20"}, 2, 0, 1, "MENU"},                        // no graphics variants
      {{"MENU", "MENUG", "MENU.10", "MENUG.100"}, 2, 0, 0, "MENUG"},  // other levels only
      {{"MENU", "MENUG"}, 0, 0, 0, "MENU"},
      {{}, 2, 0, 0, ""},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string d = "set" + std::to_string(n++);
    mkdir(d.c_str(), 0777);
    for (const char *f : c.present) dir->Write(d + "/" + f, f);
    Caller.TerminalType = static_cast<TerminalKind>(c.terminal);
    Term.NoSecurityVariant = c.noSecurity;
    Term.NoGraphicsVariant = c.noGraphics;
    std::string expect = *c.shown ? d + "/" + c.shown : "";
    EXPECT_EQ(expect, ResolveDisplayFile(d + "/MENU")) << d;
  }
}

TEST_F(Variants, NamesAreFoundWithoutRegardToCase) {
  mkdir("txt", 0777);
  dir->Write("txt/menug.20", "x");
  dir->Write("txt/Menu", "x");
  Caller.TerminalType = TerminalKind::AnsiColour;
  EXPECT_EQ("txt/menug.20", ResolveDisplayFile("C:\\TXT\\MENU"));
  Term.NoSecurityVariant = 1;
  EXPECT_EQ("txt/Menu", ResolveDisplayFile("TXT/MENU"));
}

TEST_F(Variants, OnlyRegularFilesCountAndAnEmptyNameIsNone) {
  mkdir("MENU.20", 0777);  // a directory of that name is no file
  dir->Write("MENU", "x");
  EXPECT_EQ("MENU", ResolveDisplayFile("MENU"));
  // An unset menu name must not find files named after the suffixes.
  dir->Write("G", "x");
  dir->Write(".20", "x");
  Caller.TerminalType = TerminalKind::AnsiColour;
  EXPECT_EQ("", ResolveDisplayFile(""));
}

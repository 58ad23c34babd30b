/*
** variants.h -- which member of a display file's family to show.
**
** One base name (given without an extension) stands for up to four files,
** tried in this order:
**
**   "%sG.%d"  graphics, for the caller's security level
**   "%s.%d"   plain, for the caller's security level
**   "%sG"     graphics
**   "%s"      the base itself
**
** Graphics variants are tried only for ANSI callers (TerminalType 1 or 2)
** and not while NoGraphicsVariant is set; the level variants not while
** NoSecurityVariant is set.  Names are matched on the disk without regard
** to case, so "MENUG" finds menug or MenuG as DOS would.
*/
#ifndef TARN_NODE_DISPLAY_VARIANTS_H
#define TARN_NODE_DISPLAY_VARIANTS_H

#include <string>

/* The path of the first existing regular file of base's family, or the
** empty string when none exists (or base is empty). */
std::string ResolveDisplayFile(const std::string &base);

#endif
